// The run loop: the queue served between lines, exit requests, the exit
// sequence, Sleep, adlib functions, pause and start functions; the event
// sources, waits and level slots that subsystems plug in.
#include <gtest/gtest.h>

#include <any>
#include <limits>
#include <string>

#include "tests/unit/interp/script_fixture.h"

using namespace korvex;
using namespace korvex::test;

namespace {

class RunLoopTest : public ScriptTest {
protected:
    // After `pumps` turns, `action` runs in place of reading the queue.
    void AtPump(size_t pumps, std::function<bool(Interpreter&)> action) {
        host.onPump = [this, pumps, action](Interpreter& i) {
            return host.pumpedAtLine.size() == pumps ? action(i) : true;
        };
    }

    const std::u16string onExit = u"Func OnExit()";
    const std::u16string showExit = u"ConsoleWrite('[' & @EXITMETHOD & ' ' & @EXITCODE & ']')";
};

// Stands in for hot keys, GUI and tray events: each pending event is logged
// as name@pump and, with a function, calls it as an event.
struct FakeSource : EventSource {
    FakeSource(std::string name, std::vector<std::string>& log, const FakeHost& host)
        : name(std::move(name)), log(log), host(host) {}
    bool Serve(Interpreter& interp) override {
        if (pending == 0) return false;
        --pending;
        log.push_back(name + "@" + std::to_string(host.pumpedAtLine.size()));
        if (!function.empty()) CallEventFunction(interp, *interp.Functions().FindAnyCase(function));
        return true;
    }
    std::string name;
    std::vector<std::string>& log;
    const FakeHost& host;
    std::u16string function;
    int pending = 0;
};

// Subsystems plug in through these; the tests reach them from built-ins,
// which are plain functions.
class PluggedInTest : public RunLoopTest {
protected:
    PluggedInTest() {
        current = this;
        AddStandIns({{u"WINWAIT", 1, 3, WaitBuiltin},
                     {u"WINACTIVATE", 1, 2, SetFoundBuiltin},
                     {u"WINGETHANDLE", 1, 2, GetFoundBuiltin}});
    }
    ~PluggedInTest() override { current = nullptr; }

    // Registers the sources out of rank order, before every run.
    void Plug() { eventSources = {{EventRank::TrayEvent, &tray}, {EventRank::HotKey, &hotKey}}; }
    // Makes hot-key events pending at the first pump that finds `line` current.
    void HotKeysAtLine(size_t line, int count) {
        host.onPump = [this, line, count, armed = false](Interpreter& i) mutable {
            if (!armed && i.CurrentLine() == line) hotKey.pending = count, armed = true;
            return true;
        };
    }

    // A wait met after a number of steps, each 10 ms of the fake clock; it
    // logs the number it was given at every step.
    struct StepsWait : Wait {
        int given, left;
        explicit StepsWait(int steps) : given(steps), left(steps) {}
        bool Step(Interpreter& interp) override {
            current->log.push_back("s" + std::to_string(given));
            interp.Run().LoopHost().Sleep(10);
            return --left == 0;
        }
    };
    // WinWait(steps [, timeout in ms]): 1 when the wait was met, else 0.
    static int WaitBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
        StepsWait wait(arguments[0].ToInt32());
        uint32_t timeout = arguments.size() > 1 ? static_cast<uint32_t>(arguments[1].ToInt32()) : 0;
        WaitOutcome outcome = WaitInRunLoop(interp, wait, timeout);
        result.SetInt32(outcome.met ? 1 : 0);
        return outcome.status;
    }

    // The slot: a "last found window" that event calls keep for the code
    // they interrupt; WinActivate(n) sets it, WinGetHandle('') reads it.
    struct FoundSlot : LevelSlot {
        int32_t found = 0;
        int saves = 0;
        std::any Save(Interpreter&) override {
            ++saves;
            return found;
        }
        void Restore(Interpreter&, std::any saved) override { found = std::any_cast<int32_t>(saved); }
    };
    static int SetFoundBuiltin(Interpreter&, ArgumentList& arguments, Variant&) {
        current->slot.found = arguments[0].ToInt32();
        return 0;
    }
    static int GetFoundBuiltin(Interpreter&, ArgumentList&, Variant& result) {
        result.SetInt32(current->slot.found);
        return 0;
    }

    static inline PluggedInTest* current = nullptr;
    std::vector<std::string> log;
    FakeSource hotKey{"hot", log, host};
    FakeSource tray{"tray", log, host};
    FoundSlot slot;
};

}  // namespace

TEST_F(RunLoopTest, ServesTheQueueBetweenEveryTwoLines) {
    Output({u"$n = 0", u"While $n < 2", u"$n += 1", u"WEnd"});
    // The current line at each pump: every line, jumps back included, is
    // followed by a turn of the queue. (WEnd tests the condition of the
    // While line, which thereby becomes the current one.)
    std::vector<size_t> expected{0, 1, 2, 3, 2, 3, 2};
    ASSERT_GE(host.pumpedAtLine.size(), expected.size());
    EXPECT_EQ(std::vector<size_t>(host.pumpedAtLine.begin(), host.pumpedAtLine.begin() + 7), expected);
}

TEST_F(RunLoopTest, ExitRequestEndsAnEndlessLoop) {
    exitFunctions = {Text(u"OnExit")};
    // Closing the main window while the loop runs, and the tray's exit item.
    AtPump(1000, [](Interpreter& i) {
        RequestExit(i, kExitByEnd);
        return true;
    });
    EXPECT_EQ(Output({u"While 1", u"WEnd", onExit, showExit, u"EndFunc"}), "[0 0]");
    AtPump(10, [](Interpreter& i) {
        RequestExit(i, kExitByTray);
        return true;
    });
    host.pumpedAtLine.clear();
    EXPECT_EQ(Output({u"Do", u"Sleep(10)", u"Until 0", onExit, showExit, u"EndFunc"}), "[2 0]");
}

TEST_F(RunLoopTest, QuitEndsWithoutExitFunctions) {
    exitFunctions = {Text(u"OnExit")};
    AtPump(50, [](Interpreter&) { return false; });
    EXPECT_EQ(Output({u"While 1", u"WEnd", onExit, showExit, u"EndFunc"}), "");
}

TEST_F(RunLoopTest, SessionEndRunsTheExitFunctionsOnce) {
    exitFunctions = {Text(u"OnExit")};
    AtPump(20, [](Interpreter& i) {
        EndSession(i, kExitByLogOff);
        return true;
    });
    EXPECT_EQ(Output({u"While 1", u"WEnd", onExit, showExit, u"EndFunc"}), "[3 0]");
}

TEST_F(RunLoopTest, ExitFunctionsRunLastRegisteredFirst) {
    exitFunctions = {Text(u"A"), Text(u"NoSuchFunction"), Text(u"b")};
    EXPECT_EQ(Output({u"ConsoleWrite('run ')", u"Exit 5", u"Func A()", u"ConsoleWrite('A' & @EXITMETHOD & @EXITCODE)",
                      u"EndFunc", u"Func B()", u"ConsoleWrite('B' & @EXITMETHOD & @EXITCODE & ' ')", u"EndFunc"}),
              "run B15 A15");
}

TEST_F(RunLoopTest, ErrorsInExitFunctionsAreReported) {
    exitFunctions = {Text(u"OnExit")};
    Outcome outcome = RunScript({u"$x = $nosuch", onExit, showExit, u"$y = $alsoMissing", u"EndFunc"});
    EXPECT_EQ(outcome.output, "[0 1]");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(FirstError(), std::make_pair(121, int64_t{1}));
    EXPECT_EQ(errorLines[1], 4);
}

TEST_F(RunLoopTest, SleepLetsAdlibFunctionsRun) {
    EXPECT_EQ(Output({u"AdlibRegister('Tick', 50)", u"Sleep(100)", u"ConsoleWrite('|')", u"Func Tick()",
                      u"ConsoleWrite('t')", u"EndFunc"}),
              "tt|");
    EXPECT_EQ(host.clock, 1100u);  // the sleep went on around the first call; the second came after it
}

TEST_F(RunLoopTest, AdlibFunctionIsNotReenteredWhileItSleeps) {
    // Tick stops sleeping after its second run, so that the script can go on.
    EXPECT_EQ(Output({u"$runs = 0", u"AdlibRegister('Tick', 10)", u"Sleep(150)", u"Func Tick()", u"$runs += 1",
                      u"If $runs > 2 Then Return", u"ConsoleWrite('<')", u"Sleep(100)", u"ConsoleWrite('>')",
                      u"EndFunc"}),
              "<><>");
}

// An adlib function that registers more entries grows the list under the
// pass that called it. (Tick runs during the sleep and again after it.)
TEST_F(RunLoopTest, AdlibFunctionMayRegisterMore) {
    EXPECT_EQ(Output({u"AdlibRegister('Tick', 10)", u"Sleep(15)", u"ConsoleWrite(' done')", u"Func Tick()",
                      u"For $i = 1 To 100", u"AdlibRegister('Other', 1000)", u"Next", u"ConsoleWrite('t')",
                      u"EndFunc", u"Func Other()", u"EndFunc"}),
              "tt done");
}

TEST_F(RunLoopTest, TimesSurviveTheClockWrap) {
    host.clock = std::numeric_limits<uint32_t>::max() - 15;
    AtPump(10000, [](Interpreter&) { return false; });  // a broken wait would never end
    EXPECT_EQ(Output({u"AdlibRegister('Tick', 30)", u"Sleep(50)", u"ConsoleWrite('|')", u"Func Tick()",
                      u"ConsoleWrite('t')", u"EndFunc"}),
              "t|");
}

TEST_F(RunLoopTest, NothingRunsWhilePaused) {
    AtPump(2, [](Interpreter& i) {
        i.Run().paused = true;
        return true;
    });
    ScriptTest::host.onPump = [this, previous = host.onPump](Interpreter& i) {
        if (host.pumpedAtLine.size() == 6) i.Run().paused = false;
        return previous(i);
    };
    Output({u"$a = 1", u"$b = 2", u"$c = 3"});
    // Pumps 2 to 5 found the script paused at line 1, each after a 10 ms rest.
    EXPECT_EQ(std::vector<size_t>(host.pumpedAtLine.begin(), host.pumpedAtLine.begin() + 7),
              (std::vector<size_t>{0, 1, 1, 1, 1, 1, 2}));
    EXPECT_EQ(host.clock, 1040u);
}

// The pump step of long work that does not return to the loop: it waits out
// a pause, pumping, and stops on WM_QUIT or an exit request, which also ends
// the pause.
TEST_F(RunLoopTest, ServeQueueOnce) {
    struct Case {
        const char* name;
        std::function<bool(Interpreter&, size_t pump)> atPump;  // false: WM_QUIT
        bool going;
        size_t pumps;
    };
    const Case cases[] = {
        {"nothing pending", [](Interpreter&, size_t) { return true; }, true, 1},
        {"paused until pump 4",
         [](Interpreter& i, size_t pump) {
             i.Run().paused = pump < 4;
             return true;
         },
         true, 4},
        {"exit requested while paused",
         [](Interpreter& i, size_t pump) {
             i.Run().paused = true;
             if (pump == 3) RequestExit(i, kExitByTray);
             return pump < 10;  // a pause the request did not end would never end
         },
         false, 3},
        {"quit while paused",
         [](Interpreter& i, size_t) {
             i.Run().paused = true;
             return false;
         },
         false, 1},
    };
    for (const Case& c : cases) {
        ResetErrors();
        interp.Run() = RunState{};
        interp.Run().host = &host;
        host.pumpedAtLine.clear();
        host.onPump = [&](Interpreter& i) { return c.atPump(i, host.pumpedAtLine.size()); };
        EXPECT_EQ(ServeQueueOnce(interp), c.going) << c.name;
        EXPECT_EQ(host.pumpedAtLine.size(), c.pumps) << c.name;
    }
}

TEST_F(RunLoopTest, StartFunctionsRunBeforeLineOne) {
    startFunctions = {Text(u"init"), Text(u"Missing")};
    EXPECT_EQ(Output({u"ConsoleWrite('main')", u"Func Init()", u"ConsoleWrite('init ')", u"EndFunc"}), "init main");
}

// One event per turn, hot keys before the tray whatever the order of
// registration; lines only when no event is pending.
TEST_F(PluggedInTest, EventSourcesAreServedInRankOrder) {
    Plug();
    hotKey.pending = 2;
    tray.pending = 1;
    Output({u"$a = 1"});
    EXPECT_EQ(log, (std::vector<std::string>{"hot@1", "hot@2", "tray@3"}));
    EXPECT_EQ(std::vector<size_t>(host.pumpedAtLine.begin(), host.pumpedAtLine.begin() + 5),
              (std::vector<size_t>{0, 0, 0, 0, 1}));
}

// While paused the hot keys are served and nothing else; the tray event
// waits for the end of the pause.
TEST_F(PluggedInTest, WhilePausedOnlyHotKeysAreServed) {
    Plug();
    hotKey.pending = 2;
    tray.pending = 1;
    host.onPump = [this](Interpreter& i) {
        i.Run().paused = host.pumpedAtLine.size() < 5;
        return true;
    };
    Output({u"$a = 1"});
    EXPECT_EQ(log, (std::vector<std::string>{"hot@1", "hot@2", "tray@5"}));
    EXPECT_EQ(host.clock, 1020u);  // pumps 3 and 4 found nothing to do but rest
    EXPECT_EQ(std::vector<size_t>(host.pumpedAtLine.begin(), host.pumpedAtLine.begin() + 7),
              (std::vector<size_t>{0, 0, 0, 0, 0, 0, 1}));
}

// Events come before the wait's step in a turn; a wait of an event function
// runs at that function's level, and the interrupted wait goes on where it
// was. The time-out ends a wait whose condition never holds.
TEST_F(PluggedInTest, WaitsAreSteppedUntilMetOrTimedOut) {
    Plug();
    HotKeysAtLine(1, 1);
    hotKey.function = u"Hot";
    EXPECT_EQ(Output({u"ConsoleWrite(WinWait(3))", u"Func Hot()", u"ConsoleWrite(WinWait(2) & ' ')", u"EndFunc"}),
              "1 1");
    EXPECT_EQ(log, (std::vector<std::string>{"hot@2", "s2", "s2", "s3", "s3", "s3"}));
    EXPECT_EQ(host.clock, 1050u);

    log.clear();
    host.clock = 1000;
    EXPECT_EQ(Output({u"ConsoleWrite(WinWait(100, 25))"}), "0");
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(host.clock, 1030u);
}

// An event call keeps the slot's state for the code it interrupts; a call
// from the script's code, a start and an exit function leave theirs behind.
TEST_F(PluggedInTest, LevelSlotsAreKeptAroundEventCallsOnly) {
    Plug();
    interp.AddLevelSlot(slot);
    HotKeysAtLine(4, 1);
    hotKey.function = u"Hot";
    startFunctions = {Text(u"Init")};
    exitFunctions = {Text(u"ShowOnExit"), Text(u"SetOnExit")};
    EXPECT_EQ(Output({u"ConsoleWrite(WinGetHandle('') & ' ')", u"F()", u"ConsoleWrite(WinGetHandle('') & ' ')",
                      u"Sleep(10)", u"ConsoleWrite(WinGetHandle('') & ' ')",
                      u"Func Init()", u"WinActivate(1)", u"EndFunc",
                      u"Func F()", u"WinActivate(2)", u"EndFunc",
                      u"Func Hot()", u"ConsoleWrite('[' & WinGetHandle('') & ']')", u"WinActivate(3)", u"EndFunc",
                      u"Func SetOnExit()", u"WinActivate(4)", u"EndFunc",
                      u"Func ShowOnExit()", u"ConsoleWrite('exit ' & WinGetHandle(''))", u"EndFunc"}),
              "1 2 [2]2 exit 4");
    EXPECT_EQ(slot.saves, 1);
}

// With several lines to a turn, the queue and the events are still served
// inside loops and inside the calls they make, a few lines apart.
TEST_F(PluggedInTest, TurnsEveryFewLinesReachIntoLoopsAndCalls) {
    Plug();
    host.linesPerTurn = 5;
    size_t insideCall = 0;
    host.onPump = [&](Interpreter& i) {
        if (host.pumpedAtLine.size() == 20) hotKey.pending = 1;
        if (i.LevelCount() > 1) ++insideCall;
        return true;
    };
    Output({u"For $i = 1 To 200", u"F()", u"Next", u"Func F()", u"$x = $i", u"EndFunc"});
    // Four lines a round (the call, the body, EndFunc, Next): 800 lines, a
    // turn after five of them (six when the count runs out as a call ends).
    EXPECT_GE(host.pumpedAtLine.size(), 800u / 6);
    EXPECT_LE(host.pumpedAtLine.size(), 800u / 5 + 2);
    EXPECT_GT(insideCall, 0u);
    EXPECT_EQ(log, std::vector<std::string>{"hot@20"});
}
