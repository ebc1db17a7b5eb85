// The run loop: executes the script one line per turn and, between any two
// lines, serves the message queue, hot keys, adlib functions, GUI, COM and
// tray events and waits. Every user-function call and every waiting built-in
// runs in a nested RunLoop; the outermost one ends the run with the exit
// sequence.
//
// What the loop needs from the system and from the subsystems that serve
// events comes through a RunLoopHost, so that the loop itself runs anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "value/text.h"

namespace korvex {

class Interpreter;

// The nesting depth of run loops is limited so that deep recursion ends with
// message 154 rather than a stack overflow. The main script is loop 1.
inline constexpr int32_t kMaxRunLoops = 1900;

// What the innermost loop does when it is not executing lines.
enum WaitState : int32_t {
    kWaitNone = 0,    // execute lines
    kWaitSleep = 2,   // Sleep
    kWaitWindowFirst = 3,  // 3 ... 6: the window waits
    kWaitWindowLast = 6,
    kWaitProcessRun = 7,    // RunWait, ShellExecuteWait
    kWaitProcess = 8,       // ProcessWait
    kWaitProcessClose = 9,  // ProcessWaitClose
};

// How the run ended, as @EXITMETHOD shows it.
enum ExitMethod : int32_t {
    kExitByEnd = 0,       // the end of the script, or an error
    kExitByStatement = 1, // Exit
    kExitByTray = 2,      // the tray menu's exit item
    kExitByLogOff = 3,
    kExitByShutdown = 4,
};

class RunLoopHost {
public:
    virtual ~RunLoopHost() = default;
    // Removes and dispatches every pending window message; false when
    // WM_QUIT was among them.
    virtual bool PumpMessages(Interpreter&) { return true; }
    // Each serves at most one pending event and tells whether it did.
    virtual bool ServeHotKey(Interpreter&) { return false; }
    virtual bool ServeGuiEvent(Interpreter&) { return false; }
    virtual bool ServeComEvent(Interpreter&) { return false; }
    virtual bool ServeTrayEvent(Interpreter&) { return false; }
    // One 10 ms step of a window or process wait (states 3 to 9); true when
    // the wait is over (its result set by the waiting built-in's subsystem).
    virtual bool WaitStep(Interpreter&, int32_t /*state*/) { return true; }
    virtual void Sleep(uint32_t milliseconds);
    // Milliseconds of a clock that wraps after 49.7 days.
    virtual uint32_t Now();
    virtual void StopTransfers() {}
    // After the outermost loop: the main window goes and its messages end.
    virtual void EndRun(Interpreter&) {}
};

struct AdlibEntry {
    Text function;  // upper case
    uint32_t period = 250;
    uint32_t lastRun = 0;
    bool running = false;
    bool removed = false;
};

// The process-wide state of the run loops.
struct RunState {
    RunLoopHost* host = nullptr;  // none: a host that serves nothing
    int32_t depth = 0;            // active run loops
    bool returnFlag = false;      // leave the innermost loop
    bool quitSeen = false;
    bool started = false;         // the start functions have been called
    bool exitSequenceDone = false;
    bool paused = false;
    bool exitRequested = false;
    bool inNativeCallback = false;
    bool inMessageHandler = false;
    bool trayMenuEnabled = true;
    bool stopRequested = false;   // an error, Exit or the end of the script: every loop ends
    int32_t exitCode = 0;         // the process's, as @EXITCODE shows it
    int32_t exitMethod = kExitByEnd;
    // Execute calls that are evaluating code built at run time: while above
    // 0, a runtime error only fails the evaluation and nothing is reported.
    int32_t suppressionDepth = 0;
    struct Wait {
        int32_t state = kWaitNone;
        uint32_t start = 0;
        uint32_t timeout = 0;  // 0: none
    } wait;

    std::vector<Text> startFunctions;  // #OnKorvexStartRegister, in order
    std::vector<Text> exitFunctions;   // in order of registration
    std::vector<AdlibEntry> adlibs;
    bool adlibsRunning = false;

    RunLoopHost& LoopHost();
};

// Runs lines from `startLine` until the return flag or the stop flag ends
// this loop; with 0, serves the wait state set by the caller until it is
// over. False when the nesting limit was reached (154, reported) or the loop
// was abandoned because a statement failed without stopping the run (an
// error while errors are suppressed).
bool RunLoop(Interpreter& interp, size_t startLine);

// Reports 154 when another run loop would pass the nesting limit.
bool NestingLimitReached(Interpreter& interp, int64_t column);
// Reports 154, even while errors are suppressed; the script stops.
void ReportNestingTooDeep(Interpreter& interp, int64_t column);

// The exit request of the tray menu and of closing the main window: the run
// ends through the exit sequence at the next turn.
void RequestExit(Interpreter& interp, int32_t method);
// The session ends: the exit functions run at once, with method 3 (log-off)
// or 4 (shutdown).
void EndSession(Interpreter& interp, int32_t method);
// Publishes @EXITCODE and @EXITMETHOD and calls the exit functions, the last
// registered first. Runs at most once per process.
void RunExitSequence(Interpreter& interp);

// SLEEP, ONKORVEXEXITREGISTER, ONKORVEXEXITUNREGISTER.
void RegisterRunLoopBuiltins();

}  // namespace korvex
