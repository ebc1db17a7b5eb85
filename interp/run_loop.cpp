// RunLoop, the adlib pass, the exit sequence and SLEEP.
#include "interp/run_loop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "interp/builtin_table.h"
#include "interp/compiled_statements.h"
#include "interp/functions.h"
#include "interp/interpreter.h"
#include "platform/platform.h"
#include "source/message_ids.h"

namespace korvex {

void RunLoopHost::Sleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

uint32_t RunLoopHost::Now() { return platform::TickCount(); }

RunLoopHost& RunState::LoopHost() {
    static RunLoopHost servesNothing;
    return host ? *host : servesNothing;
}

void RunState::AddEventSource(EventRank rank, EventSource& source) {
    auto after = std::find_if(eventSources.begin(), eventSources.end(),
                              [rank](const auto& entry) { return entry.first > rank; });
    eventSources.insert(after, {rank, &source});
}

namespace {

// Calls the user function `name` for the host; a name that is no function
// (any more) is passed over. True when the function ran.
bool CallByName(Interpreter& interp, const Text& name, CallKind kind) {
    const FunctionRecord* function = interp.Functions().FindAnyCase(name.view());
    if (!function) return false;
    CallEventFunction(interp, *function, nullptr, kind);
    return true;
}

void CallStartFunctions(Interpreter& interp) {
    // Copied: a start function may change the list it is on.
    const std::vector<Text> names = interp.Run().startFunctions;
    for (const Text& name : names) {
        if (interp.Stopping()) return;
        CallByName(interp, name, CallKind::StartOrExit);
    }
}

// Runs every adlib function whose period has passed since its last run. The
// list is walked by index, since a function may register more entries, and
// elapsed times are unsigned, so they stay right when the clock wraps.
bool RunDueAdlibs(Interpreter& interp) {
    RunState& run = interp.Run();
    if (run.adlibs.empty() || run.adlibsRunning) return false;
    run.adlibsRunning = true;
    bool ran = false;
    for (size_t i = 0; i < run.adlibs.size() && !interp.Stopping(); ++i) {
        AdlibEntry& entry = run.adlibs[i];
        uint32_t now = run.LoopHost().Now();
        if (entry.removed || entry.running || now - entry.lastRun < entry.period) continue;
        entry.lastRun = now;
        entry.running = true;
        Text name = entry.function;  // the entry may move while the function runs
        ran |= CallByName(interp, name, CallKind::Event);
        run.adlibs[i].running = false;
    }
    std::erase_if(run.adlibs, [](const AdlibEntry& entry) { return entry.removed; });
    run.adlibsRunning = false;
    return ran;
}

// The adlib functions, served as an event source of the core's own.
class AdlibPass : public EventSource {
public:
    bool Serve(Interpreter& interp) override { return RunDueAdlibs(interp); }
};
AdlibPass adlibPass;  // holds nothing: the list is the RunState's

bool Paused(const RunState& run) { return run.paused && !run.inNativeCallback; }

// Serves the first source, in rank order, that has an event; while the
// script is paused only the hot keys. Walked by index: a function served may
// register another source.
bool ServeOneEvent(Interpreter& interp) {
    RunState& run = interp.Run();
    for (size_t i = 0; i < run.eventSources.size(); ++i) {
        auto [rank, source] = run.eventSources[i];
        if (rank != EventRank::HotKey && Paused(run)) return false;
        if (source->Serve(interp)) return true;
    }
    return false;
}

// One step of the wait in progress; its end (the condition met, or the
// time-out passed) ends the waiting loop.
void StepWait(Interpreter& interp, ActiveWait& active) {
    RunState& run = interp.Run();
    RunLoopHost& host = run.LoopHost();
    bool met = active.wait->Step(interp);
    host.AfterWaitStep();
    active.lastStep = host.Now();
    if (!met && (active.timeout == 0 || host.Now() - active.start < active.timeout)) return;
    active.met = met;
    active.wait = nullptr;
    run.returnFlag = true;
}

// Executes the line `next` and moves `next` on. False when the statement
// failed without stopping the run, which abandons this loop.
bool ExecuteNextLine(Interpreter& interp, size_t& next) {
    const TokenCache* lines = interp.TokenLines();
    if (!lines || next > lines->LineCount()) {
        interp.Run().stopRequested = true;  // the end of the script
        return true;
    }
    size_t line = next;
    interp.SetCurrentLine(line);
    next = line + 1;
    return ExecuteCacheLine(interp, line, next) || interp.Stopping();
}

// Whether this turn may take messages off the queue: not from inside a
// Windows callback, where the system is waiting for the script to answer.
bool MayPump(Interpreter& interp) {
    const RunState& run = interp.Run();
    return !run.inNativeCallback && (!run.inMessageHandler || interp.Stopping());
}

// The pump step of a turn. False when the run is stopping.
bool PumpStep(Interpreter& interp) {
    RunState& run = interp.Run();
    if (MayPump(interp) && !run.LoopHost().PumpMessages(interp)) {
        run.quitSeen = true;
        run.stopRequested = true;
    }
    if (run.exitRequested) {
        run.exitRequested = false;
        run.paused = false;
        run.stopRequested = true;
    }
    return !interp.Stopping();
}

}  // namespace

RunState::RunState() { AddEventSource(EventRank::Adlib, adlibPass); }

bool ServeQueueOnce(Interpreter& interp) {
    bool going = PumpStep(interp);
    // Inside a Windows callback nothing could end the pause.
    while (going && Paused(interp.Run()) && MayPump(interp)) {
        interp.Run().LoopHost().Sleep(10);
        going = PumpStep(interp);
    }
    return going;
}

void ReportNestingTooDeep(Interpreter& interp, int64_t column) {
    // Code built at run time cannot swallow this one: going on would only
    // run into the same limit again, or into the end of the stack.
    interp.RaiseUnsuppressedError(kMsgNestingTooDeep, column);
}

bool NestingLimitReached(Interpreter& interp, int64_t column) {
    if (interp.Run().depth < kMaxRunLoops) return false;
    ReportNestingTooDeep(interp, column);
    return true;
}

bool RunLoop(Interpreter& interp, size_t startLine) {
    RunState& run = interp.Run();
    if (NestingLimitReached(interp, -1)) return false;
    ++run.depth;
    if (!run.started) {
        run.started = true;
        CallStartFunctions(interp);
    }
    RunLoopHost& host = run.LoopHost();
    run.linesPerTurn = std::max<uint32_t>(1, host.LinesPerTurn());
    size_t next = startLine;
    bool abandoned = false;
    run.returnFlag = false;
    while (!run.quitSeen && !run.returnFlag) {
        // A wait, a pause, an exit request and the stop are served at once;
        // plain lines take a turn only every linesPerTurn lines.
        ActiveWait& wait = interp.Level().wait;
        if (run.linesUntilTurn == 0 || wait.wait || run.paused || run.exitRequested || run.stopRequested) {
            run.linesUntilTurn = 0;
            if (!PumpStep(interp)) break;
            if (ServeOneEvent(interp)) {
                if (wait.wait && !interp.Stopping() && host.Now() - wait.lastStep >= kWaitStarvationMs)
                    StepWait(interp, wait);
                continue;
            }
            if (Paused(run)) {
                host.Sleep(10);
                continue;
            }
            // Still this level's record: whatever the turn served has returned.
            if (wait.wait) {
                StepWait(interp, wait);
                continue;
            }
            // Only a turn that lets a line run starts the count again.
            run.linesUntilTurn = run.linesPerTurn;
        }
        if (next == 0) break;  // a waiting loop whose wait is already over
        if (!ExecuteNextLine(interp, next)) {
            abandoned = true;
            break;
        }
        // Counted after the line: the loops the line ran (a call, a wait)
        // leave their own count behind.
        if (run.linesUntilTurn > 0) --run.linesUntilTurn;
    }
    run.returnFlag = false;  // it ended this loop only
    if (run.depth == 1) {
        host.StopTransfers(interp);
        if (!run.quitSeen) RunExitSequence(interp);
        host.EndRun(interp);
    }
    --run.depth;
    return !abandoned;
}

WaitOutcome WaitInRunLoop(Interpreter& interp, Wait& wait, uint32_t timeout) {
    ActiveWait& active = interp.Level().wait;
    uint32_t now = interp.Run().LoopHost().Now();
    active = {&wait, now, timeout, now};
    bool waited = RunLoop(interp, 0);
    WaitOutcome outcome{active.met, waited && !interp.Stopping() ? 0 : 1};
    active = ActiveWait{};
    return outcome;
}

void RequestExit(Interpreter& interp, int32_t method) {
    interp.Run().exitMethod = method;
    interp.Run().exitRequested = true;
    interp.Run().RequestTurn();
}

void EndSession(Interpreter& interp, int32_t method) {
    RunState& run = interp.Run();
    run.exitRequested = false;
    run.exitMethod = method;
    run.LoopHost().StopTransfers(interp);
    RunExitSequence(interp);
}

void RunExitSequence(Interpreter& interp) {
    RunState& run = interp.Run();
    if (run.exitSequenceDone) return;
    run.exitSequenceDone = true;
    Variant code;
    code.SetInt32(run.exitCode);
    interp.PublishEventMacro(u"EXITCODE", code);
    code.SetInt32(run.exitMethod);
    interp.PublishEventMacro(u"EXITMETHOD", code);
    run.paused = false;
    run.stopRequested = false;
    // Copied: an exit function may unregister itself or others. Names that
    // differ only in case are separate entries of one function, which runs
    // once.
    const std::vector<Text> names = run.exitFunctions;
    std::vector<const FunctionRecord*> called;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        const FunctionRecord* function = interp.Functions().FindAnyCase(name->view());
        if (!function || std::find(called.begin(), called.end(), function) != called.end()) continue;
        called.push_back(function);
        CallEventFunction(interp, *function, nullptr, CallKind::StartOrExit);
    }
    run.stopRequested = true;
}

namespace {

// Sleep's wait: nothing to wait for but its time-out.
class SleepWait : public Wait {
public:
    bool Step(Interpreter& interp) override {
        interp.Run().LoopHost().Sleep(10);
        return false;
    }
};

// Sleep(milliseconds): waits in a nested loop, so that everything else goes
// on being served; nothing at all for 0 or less.
int SleepBuiltin(Interpreter& interp, ArgumentList& arguments, Variant&) {
    int32_t milliseconds = arguments[0].ToInt32();
    if (milliseconds <= 0) {
        interp.Run().LoopHost().Sleep(0);
        return 0;
    }
    SleepWait wait;
    return WaitInRunLoop(interp, wait, static_cast<uint32_t>(milliseconds)).status;
}

// OnKorvexExitRegister(function): appends a user function to the exit
// functions; one already there (same text) stays where it is, @extended 1.
int OnExitRegisterBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    const Text& name = arguments[0].ToText();
    std::vector<Text>& exitFunctions = interp.Run().exitFunctions;
    if (!interp.Functions().FindAnyCase(name.view())) result.SetInt32(0);
    else if (std::find(exitFunctions.begin(), exitFunctions.end(), name) != exitFunctions.end())
        interp.SetExtendedValue(1);
    else
        exitFunctions.push_back(name);
    return 0;
}

// OnKorvexExitUnRegister(function): 1 when it was registered and is removed.
int OnExitUnRegisterBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    const Text& name = arguments[0].ToText();
    std::vector<Text>& exitFunctions = interp.Run().exitFunctions;
    auto found = std::find(exitFunctions.begin(), exitFunctions.end(), name);
    if (!interp.Functions().FindAnyCase(name.view()) || found == exitFunctions.end()) {
        result.SetInt32(0);
        return 0;
    }
    exitFunctions.erase(found);
    return 0;
}

}  // namespace

constexpr BuiltinRow kRunLoopBuiltins[] = {
    {u"SLEEP", 1, 1, SleepBuiltin},
    {u"ONKORVEXEXITREGISTER", 1, 1, OnExitRegisterBuiltin},
    {u"ONKORVEXEXITUNREGISTER", 1, 1, OnExitUnRegisterBuiltin},
};

BuiltinFamily RunLoopBuiltins() { return kRunLoopBuiltins; }

}  // namespace korvex
