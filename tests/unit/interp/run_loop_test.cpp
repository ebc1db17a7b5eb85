// The run loop: the queue served between lines, exit requests, the exit
// sequence, Sleep, adlib functions, pause and start functions.
#include <gtest/gtest.h>

#include <limits>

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

TEST_F(RunLoopTest, StartFunctionsRunBeforeLineOne) {
    startFunctions = {Text(u"init"), Text(u"Missing")};
    EXPECT_EQ(Output({u"ConsoleWrite('main')", u"Func Init()", u"ConsoleWrite('init ')", u"EndFunc"}), "init main");
}
