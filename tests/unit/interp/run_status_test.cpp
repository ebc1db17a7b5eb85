// The run's status: how an error stops the run and sets the exit code, what
// suppression swallows, and Exit.
#include <gtest/gtest.h>

#include "source/message_ids.h"
#include "tests/unit/interp/interp_fixture.h"

using namespace korvex;
using namespace korvex::test;

namespace {

class RunStatusTest : public InterpTest {
protected:
    RunStatusTest() {
        Load({u"MsgBox(0, $x)"});
        interp.SetCurrentLine(1);
    }
    RunState& run = interp.Run();
};

}  // namespace

TEST_F(RunStatusTest, AnErrorStopsTheRunWithItsExitCode) {
    interp.RaiseError(kMsgUndeclared, 10);
    EXPECT_EQ(Error(), (RaisedError{kMsgUndeclared, 10}));
    EXPECT_TRUE(interp.Stopping());
    EXPECT_EQ(run.exitCode, 1);

    // While stopping, a second error is not reported.
    interp.RaiseError(kMsgBadSubscript, -1);
    interp.RaiseUnsuppressedError(kMsgNestingTooDeep, -1);
    EXPECT_EQ(errors.size(), 1u);

    // An error inside an exit function (the stop flag cleared) is reported;
    // with SetExitCode on, its id is in the exit code.
    run.stopRequested = false;
    interp.Options().setExitCode = true;
    interp.RaiseError(kMsgUndeclared, -1);
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(run.exitCode, 2147479673);

    run.stopRequested = false;
    interp.RaiseErrorText(Text(u"bad member"));
    EXPECT_EQ(Error(), (RaisedError{kMsgUndeclared, 10}));
    EXPECT_EQ(errors.back(), (RaisedError{kMsgExtraText, 0}));
    EXPECT_EQ(run.exitCode, 2147479666);

    // The exit code is 32 bits: a lexer id wraps past the top.
    run.stopRequested = false;
    interp.RaiseError(kMsgCannotParse, 0);
    EXPECT_EQ(static_cast<uint32_t>(run.exitCode), 0x80000388u);
}

TEST_F(RunStatusTest, SuppressedErrorsAreNotReportedButNestingTooDeepIs) {
    run.suppressionDepth = 2;
    interp.RaiseError(kMsgUndeclared, 0);
    interp.RaiseErrorText(Text(u"bad member"));
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(interp.Stopping());
    EXPECT_EQ(run.exitCode, 0);

    interp.RaiseUnsuppressedError(kMsgNestingTooDeep, -1);
    EXPECT_EQ(Error(), (RaisedError{kMsgNestingTooDeep, -1}));
    EXPECT_TRUE(interp.Stopping());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.suppressionDepth, 2);  // the Execute calls unwinding put it back
}

// Exit succeeds as a statement; it is the stop request that ends the run.
TEST_F(RunStatusTest, ExitStopsTheRunAndSucceeds) {
    struct Case {
        std::u16string statement;
        int32_t exitCode;
    };
    const Case cases[] = {{u"Exit", 0}, {u"Exit 7", 7}, {u"Exit -1", -1}};
    for (const Case& c : cases) {
        Load({c.statement});
        run = RunState{};
        size_t next = 2;
        EXPECT_TRUE(ExecuteStatement(interp, cache.Line(1), next)) << Utf8(c.statement);
        EXPECT_TRUE(interp.Stopping()) << Utf8(c.statement);
        EXPECT_EQ(run.exitCode, c.exitCode) << Utf8(c.statement);
        EXPECT_EQ(run.exitMethod, kExitByStatement) << Utf8(c.statement);
        EXPECT_TRUE(errors.empty()) << ErrorText();
    }
}
