// The run loop: executes the script one line per turn and, between any two
// lines, serves the message queue, hot keys, adlib functions, GUI, COM and
// tray events and waits. Every user-function call and every waiting built-in
// runs in a nested RunLoop; the outermost one ends the run with the exit
// sequence.
//
// What the loop needs from the system comes through a RunLoopHost, so that
// the loop itself runs anywhere; the subsystems plug in their event sources
// (RunState::AddEventSource) and the waits of their built-ins (Wait).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "value/text.h"

namespace korvex {

class Interpreter;

// The nesting depth of run loops is limited so that deep recursion ends with
// message 154 rather than a stack overflow. The main script is loop 1.
inline constexpr int32_t kMaxRunLoops = 1900;

// How the run ended, as @EXITMETHOD shows it.
enum ExitMethod : int32_t {
    kExitByEnd = 0,       // the end of the script, or an error
    kExitByStatement = 1, // Exit
    kExitByTray = 2,      // the tray menu's exit item
    kExitByLogOff = 3,
    kExitByShutdown = 4,
};

// Lines between two turns of the run loop: at well under a microsecond a
// simple line, the queue and the events are still served within a fraction
// of a millisecond, while a turn no longer costs more than the line it
// follows.
inline constexpr uint32_t kLinesPerTurn = 64;

class RunLoopHost {
public:
    virtual ~RunLoopHost() = default;
    // Removes and dispatches every pending window message; false when
    // WM_QUIT was among them.
    virtual bool PumpMessages(Interpreter&) { return true; }
    // How many lines may run between two turns that serve the queue and the
    // event sources. A turn costs many simple lines, so by default one is
    // taken every kLinesPerTurn lines; the lines inside calls count too.
    virtual uint32_t LinesPerTurn() { return kLinesPerTurn; }
    // A step of a wait has just taken about 10 ms: the queue is due at the
    // next pump.
    virtual void AfterWaitStep() {}
    virtual void Sleep(uint32_t milliseconds);
    // Milliseconds of a clock that wraps after 49.7 days.
    virtual uint32_t Now();
    // Ends the background transfers before the exit functions run.
    virtual void StopTransfers(Interpreter&) {}
    // After the outermost loop: the main window goes and its messages end.
    virtual void EndRun(Interpreter&) {}
};

// What a waiting built-in waits for (Sleep's time, a window, a process). The
// built-in hands it to WaitInRunLoop, which makes it the wait of the current
// call level; the run loop then steps it once per turn, in between the
// messages and events it serves, until it is over.
class Wait {
public:
    virtual ~Wait() = default;
    // Takes about 10 ms (the wait sleeps or waits on something itself) and
    // tells whether the awaited condition now holds.
    virtual bool Step(Interpreter& interp) = 0;
};

// The wait in progress at a call level, with its time-out.
struct ActiveWait {
    Wait* wait = nullptr;  // none: the level executes lines
    uint32_t start = 0;
    uint32_t timeout = 0;  // milliseconds; 0: none
    uint32_t lastStep = 0; // when it last took a step (or began)
    bool met = false;      // the condition held before the time-out
};

// A wait that events have kept from its step for this long takes one after
// the next event: events due at every turn (an adlib function slower than
// its period) must not keep it from ever seeing its condition or its
// time-out, while a burst of quick events is still served back to back.
inline constexpr uint32_t kWaitStarvationMs = 50;

struct WaitOutcome {
    bool met = false;  // the condition held before the time-out
    int status = 0;    // the built-in's status: 1 when the run is stopping
};

// Waits in a nested run loop, which goes on serving messages and events,
// until the condition of `wait` holds, `timeout` milliseconds (0: none) have
// passed or the run stops.
WaitOutcome WaitInRunLoop(Interpreter& interp, Wait& wait, uint32_t timeout);

// Where an event source stands in the order a turn of the loop serves them.
// Hot keys are served while the script is paused, the others only when it is
// not (or inside a native callback, where the pause does not count).
enum class EventRank : uint8_t { HotKey, Adlib, GuiEvent, ComEvent, TrayEvent };

// Something that queues events for script functions: hot keys, the adlib
// functions, GUI, COM and tray events.
class EventSource {
public:
    virtual ~EventSource() = default;
    // Serves at most one pending event; true when it did, which ends the turn.
    virtual bool Serve(Interpreter& interp) = 0;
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
    RunState();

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
    // Lines still to run before the next full turn (the host's LinesPerTurn
    // when one was taken); 0 asks for a turn before the next line.
    uint32_t linesUntilTurn = 0;
    uint32_t linesPerTurn = 1;
    void RequestTurn() noexcept { linesUntilTurn = 0; }

    std::vector<Text> startFunctions;  // #OnKorvexStartRegister, in order
    std::vector<Text> exitFunctions;   // in order of registration
    std::vector<AdlibEntry> adlibs;
    bool adlibsRunning = false;

    // In rank order; sources of one rank in order of registration. The
    // adlib functions are the core's own source, there from the start.
    std::vector<std::pair<EventRank, EventSource*>> eventSources;
    void AddEventSource(EventRank rank, EventSource& source);

    RunLoopHost& LoopHost();
};

// Runs lines from `startLine` until the return flag or the stop flag ends
// this loop; with 0, serves the wait of the current call level until it is
// over. False when the nesting limit was reached (154, reported) or the loop
// was abandoned because a statement failed without stopping the run (an
// error while errors are suppressed).
bool RunLoop(Interpreter& interp, size_t startLine);

// Reports 154 when another run loop would pass the nesting limit.
bool NestingLimitReached(Interpreter& interp, int64_t column);
// Reports 154, even while errors are suppressed; the script stops.
void ReportNestingTooDeep(Interpreter& interp, int64_t column);

// One pump step of a turn for work that runs long without returning to the
// loop: takes the pending messages (not inside a Windows callback), turns
// WM_QUIT and an exit request into the stop, and while the script is paused
// waits, pumping, until it goes on. False when the run is stopping.
bool ServeQueueOnce(Interpreter& interp);

// The exit request of the tray menu and of closing the main window: the run
// ends through the exit sequence at the next turn.
void RequestExit(Interpreter& interp, int32_t method);
// The session ends: the exit functions run at once, with method 3 (log-off)
// or 4 (shutdown).
void EndSession(Interpreter& interp, int32_t method);
// Publishes @EXITCODE and @EXITMETHOD and calls the exit functions, the last
// registered first. Runs at most once per process.
void RunExitSequence(Interpreter& interp);

}  // namespace korvex
