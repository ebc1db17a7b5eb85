// The Windows side of the run loop: the message pump between lines with the
// filters it offers messages to first, the system's sleep and clock, the end
// of the outermost loop, the delay between simulated input steps and the
// clean-up of the process after the run.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "interp/process_tables.h"
#include "interp/run_loop.h"

namespace korvex {

// Offered every message the pump takes before it is translated and
// dispatched, for the keyboard accelerators and dialog navigation of the
// script's windows. True when the filter has handled the message.
class MessageFilter {
public:
    virtual ~MessageFilter() = default;
    virtual bool Take(MSG& message) = 0;
};

// The filters of the run, offered a message in order of registration. A
// subsystem adds its own with interp.Tables().Get<MessageFilters>().Add(...).
class MessageFilters : public ProcessTable {
public:
    void Add(MessageFilter& filter) { filters_.push_back(&filter); }
    // True when a filter has handled the message.
    bool Take(MSG& message);

private:
    std::vector<MessageFilter*> filters_;
};

// What stops the background transfers of the run when it ends (before the
// exit functions) or the main window is closed. A subsystem with transfers
// adds its stop with interp.Tables().Get<TransferStops>().Add(...).
class TransferStops : public ProcessTable {
public:
    using Stop = void (*)(Interpreter&);
    void Add(Stop stop) { stops_.push_back(stop); }
    void StopAll(Interpreter& interp) {
        for (Stop stop : stops_) stop(interp);
    }

private:
    std::vector<Stop> stops_;
};

class WindowsRunLoopHost : public RunLoopHost {
public:
    // Between lines the queue is read once per tick of the system clock
    // (about 16 ms): a look at the queue costs about a microsecond on Windows
    // and 50 under Wine, many times a simple line. After every sleep of a wait
    // it is read at once, so a wait serves it every 10 ms.
    bool PumpMessages(Interpreter& interp) override;
    void AfterWaitStep() override { pumpDue_ = true; }
    void Sleep(uint32_t milliseconds) override;
    uint32_t Now() override;
    void StopTransfers(Interpreter& interp) override;
    void EndRun(Interpreter& interp) override;

private:
    uint32_t lastPumpTick_ = 0;
    bool pumpDue_ = true;
};

// Waits `milliseconds`: below 15 by spinning on the performance counter,
// since Sleep cannot wait less than the scheduler's tick; nothing below 0.
void PreciseDelay(int32_t milliseconds);

// After the run: what the script left open is released, its values first,
// so that objects, structures and callbacks they hold go before the
// libraries and COM they need, then the run's tables, newest first.
void TearDownRun(Interpreter& interp);

}  // namespace korvex
