// The window waits: each step sleeps 10 ms, checks the time-out, then looks
// for the window again. They run in the run loop, so messages, hot keys and
// events go on while a script waits; an event function that searches for
// windows itself leaves the waiting search as it was (WindowSearch is a
// level slot), and the wait's own clock lives in its Wait object at the
// waiting call level.
#include "automation/window_waits.h"

#include <windows.h>

#include <cstdint>

#include "automation/window_search.h"
#include "interp/interpreter.h"
#include "interp/run_loop.h"

namespace korvex {

namespace {

enum class Awaited : uint8_t { Appears, Activates, Closes, Deactivates };

class WindowWait : public Wait {
public:
    // `timeout` in milliseconds, 0: none.
    WindowWait(Interpreter& interp, Awaited awaited, int64_t timeout)
        : search_(WindowSearch::Of(interp)), awaited_(awaited), timeout_(timeout),
          lastTick_(interp.Run().LoopHost().Now()) {}

    bool Step(Interpreter& interp) override {
        RunLoopHost& host = interp.Run().LoopHost();
        host.Sleep(10);
        // The clock wraps after 49.7 days; the elapsed time is kept in 64 bits
        // so that any time-out a script can give is reached.
        const uint32_t now = host.Now();
        elapsed_ += now - lastTick_;
        lastTick_ = now;
        if (timeout_ > 0 && elapsed_ >= timeout_) {
            timedOut_ = true;
            return true;
        }
        const bool active = awaited_ == Awaited::Activates || awaited_ == Awaited::Deactivates;
        found_ = active ? search_.FindActive(interp) : search_.Find(interp, true);
        if (found_ < 0) return true;
        const bool present = found_ > 0;
        return awaited_ == Awaited::Appears || awaited_ == Awaited::Activates ? present : !present;
    }

    bool TimedOut() const { return timedOut_; }
    int32_t Found() const { return found_; }

private:
    WindowSearch& search_;
    Awaited awaited_;
    int64_t timeout_;
    uint32_t lastTick_;
    int64_t elapsed_ = 0;
    bool timedOut_ = false;
    int32_t found_ = 0;
};

// Whole seconds (the argument as an Int32) in milliseconds; 0 (none) when
// absent or not positive.
int64_t TimeoutMs(const ArgumentList& arguments) {
    if (arguments.size() < 3) return 0;
    const int64_t seconds = arguments[2].ToInt32();
    return seconds > 0 ? seconds * 1000 : 0;
}

int WaitForWindow(Interpreter& interp, ArgumentList& arguments, Variant& result, Awaited awaited) {
    WindowSearch& search = WindowSearch::Of(interp);
    search.SetArguments(arguments);
    WindowWait wait(interp, awaited, TimeoutMs(arguments));
    const int status = WaitInRunLoop(interp, wait, 0).status;
    if (wait.TimedOut() || status != 0) {
        result.SetInt32(0);
        return status;
    }
    if (wait.Found() < 0) {
        // FindActive has set @error already.
        interp.SetErrorValue(-wait.Found());
        result.SetInt32(0);
    } else if (awaited == Awaited::Appears || awaited == Awaited::Activates) {
        result.SetPtr(reinterpret_cast<uintptr_t>(search.LastFound()));
    }
    WindowDelay(interp);
    return status;
}

}  // namespace

int WinWaitBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return WaitForWindow(interp, arguments, result, Awaited::Appears);
}

int WinWaitActiveBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return WaitForWindow(interp, arguments, result, Awaited::Activates);
}

int WinWaitCloseBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return WaitForWindow(interp, arguments, result, Awaited::Closes);
}

int WinWaitNotActiveBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return WaitForWindow(interp, arguments, result, Awaited::Deactivates);
}

}  // namespace korvex
