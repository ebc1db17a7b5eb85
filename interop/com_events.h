// The queue of COM events: what event sinks (on any thread) and the error
// handler ask the script to run, served by the run loop one entry per turn.
// The queue holds 64 entries; with more pending the oldest are dropped. The
// interpreter's thread alone turns an entry into a call of a script
// function.
#pragma once

#include <oaidl.h>

#include <atomic>
#include <string>
#include <vector>

#include "interp/interpreter.h"
#include "interp/process_tables.h"
#include "interp/run_loop.h"

namespace korvex {

// One queued call: the function's name, the object that raised it (for
// @COM_EVENTOBJ) and the arguments, still in their COM form.
struct QueuedEvent {
    std::u16string function;
    VARIANT source;
    std::vector<VARIANT> arguments;
    bool urgent = false;  // the error handler's call
};

class ComEventQueue {
public:
    static constexpr size_t kCapacity = 64;

    ComEventQueue();
    ~ComEventQueue();
    ComEventQueue(const ComEventQueue&) = delete;
    ComEventQueue& operator=(const ComEventQueue&) = delete;

    // Copies the values in. An urgent entry (the error handler's) goes
    // ahead of every other. False when the lock could not be had: the
    // event is dropped.
    bool Push(std::u16string function, const VARIANT& source, std::span<const VARIANT> arguments, bool urgent);
    // The oldest entry; false when none, or the lock was busy.
    bool Take(QueuedEvent& event);

private:
    // A spin lock made of one counter: whoever raises it from 0 holds it.
    bool Lock(int attempts);
    void Unlock() { lock_.fetch_sub(1); }

    std::atomic<int32_t> lock_{0};
    QueuedEvent ring_[kCapacity];
    size_t first_ = 0;
    size_t count_ = 0;
};

// The run's COM events: the queue, the object of the event being served
// (@COM_EVENTOBJ) and the event source the run loop serves.
class ComEvents : public ProcessTable, public EventSource {
public:
    static ComEvents& Of(Interpreter& interp) { return interp.Tables().Get<ComEvents>(); }

    ComEventQueue& Queue() { return queue_; }
    const Variant& EventObject() const { return eventObject_; }
    // While the error handler's function runs, failures do not call it again.
    bool HandlerRunning() const { return handlerRunning_; }
    bool Serve(Interpreter& interp) override;

private:
    ComEventQueue queue_;
    Variant eventObject_ = Variant(Text());
    bool running_ = false;
    bool handlerRunning_ = false;
};

// ObjEvent(object, prefix[, interface]).
int ObjEventSink(Interpreter& interp, ArgumentList& arguments, Variant& result);

// Registers the event source and @COM_EVENTOBJ with the run.
void InstallComEvents(Interpreter& interp);

}  // namespace korvex
