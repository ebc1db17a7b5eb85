// The built-ins of dispatch, arrays and the console, and how @error and
// @extended flow through built-in calls.
#include <gtest/gtest.h>

#include <string>

#include "interp/builtin_table.h"
#include "tests/unit/interp/interp_fixture.h"

using namespace korvex;
using namespace korvex::test;

namespace {

// Adds a helper that reports the value together with the frame's error state.
class BuiltinsCoreTest : public InterpTest {
protected:
    // "value | @error | @extended" after evaluating `expression`.
    std::string WithErrorState(std::u16string_view expression) {
        // Evaluation runs first so that the frame read afterwards shows the state this call left.
        std::string value = Eval(expression);
        return value + " | " + std::to_string(interp.TopFrame().error) + " | " + Show(interp.TopFrame().extended);
    }
};

// This is file-global because the debugOutput hook takes a plain function. Each test clears it
// before use.
std::u16string mirrored;
void Mirror(std::u16string_view text) { mirrored += text; }

}  // namespace

// SetError sets @error and, optionally, @extended, and returns its third argument or else Int32 1.
// SetExtended returns its second argument or else Int32 1. The two script-set flags record which
// values the script chose. In the wrap rows, '2.9' becomes 2 and 4294967297 becomes 1.
TEST_F(BuiltinsCoreTest, SetErrorAndSetExtended) {
    struct Case {
        std::u16string expression;
        std::string expected;
        bool errorByScript, extendedByScript;
    };
    // The last row evaluates 1 + 4*10 + 5 = 46, so @error and @extended are readable within the
    // same expression.
    const Case cases[] = {
        {u"SetError(3)", "Int32:1 | 3 | Int32:0", true, false},
        {u"SetError(3, 7, 'x')", "String:x | 3 | Int32:7", true, true},
        {u"SetError('2.9', 4294967297)", "Int32:1 | 2 | Int32:1", true, true},
        {u"SetExtended(5)", "Int32:1 | 0 | Int32:5", false, true},
        {u"SetExtended(5, 1.5)", "Double:1.5 | 0 | Int32:5", false, true},
        {u"DummySpeedTest(1, 2, 3, 4, 5, 6, 7, 8)", "Int32:1 | 0 | Int32:0", false, false},
        // Every built-in call starts from @error 0: the second call clears the first one's.
        {u"SetError(9, 9) + UBound(1)", "Int32:1 | 1 | Int32:0", false, false},
        {u"UBound(1) + DummySpeedTest()", "Int32:1 | 0 | Int32:0", false, false},
        {u"SetError(4, 5) + @error * 10 + @extended", "Int32:46 | 4 | Int32:5", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithErrorState(c.expression), c.expected) << Utf8(c.expression);
        // The flags reflect the whole expression: in the UBound rows, the later built-in call
        // clears what SetError set.
        EXPECT_EQ(interp.TopFrame().errorSetByScript, c.errorByScript) << Utf8(c.expression);
        EXPECT_EQ(interp.TopFrame().extendedSetByScript, c.extendedByScript) << Utf8(c.expression);
    }
}

TEST_F(BuiltinsCoreTest, FrameHelpers) {
    // Passing true marks @extended as set by the script; replacing it through SetExtendedVariant
    // clears that mark.
    interp.SetExtendedValue(3, true);
    interp.SetExtendedVariant(I64(5000000000));
    EXPECT_EQ(Show(interp.TopFrame().extended), "Int64:5000000000");
    EXPECT_FALSE(interp.TopFrame().extendedSetByScript);

    interp.SetErrorValue(7, true);
    // Leaving the level must restore the outer frame's @error of 7.
    interp.EnterLevel(CallKind::Event, 0);  // a call level starts clean
    EXPECT_EQ(interp.TopFrame().error, 0);
    EXPECT_EQ(Eval(u"@error"), "Int32:0");
    interp.LeaveLevel();
    EXPECT_EQ(Eval(u"@error"), "Int32:7");
    interp.LeaveLevel();  // the main script's frame stays
    EXPECT_EQ(interp.LevelCount(), 1u);
}

// $b[2][3] has a first dimension of 2 and a second of 3. Dimension 0 acts like dimension 1. Any
// other out-of-range dimension gives 0 with @error 2, and a non-array gives @error 1.
TEST_F(BuiltinsCoreTest, UBound) {
    ASSERT_TRUE(RunAll({u"Dim $b[2][3]", u"Dim $a[4]"}));
    struct Case {
        std::u16string expression;
        std::string expected;
        int32_t error;
    };
    const Case cases[] = {
        {u"UBound($a)", "Int32:4", 0},          {u"UBound($b)", "Int32:2", 0},
        {u"UBound($b, 2)", "Int32:3", 0},       {u"UBound($b, 0)", "Int32:2", 0},
        {u"UBound($b, 3)", "Int32:0", 2},       {u"UBound($b, -1)", "Int32:0", 2},
        {u"UBound($b, 4294967297)", "Int32:0", 2},  // not dimension 1
        {u"UBound('abc')", "Int32:0", 1},       {u"UBound($a, '1')", "Int32:4", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(c.expression), c.expected) << Utf8(c.expression);
        EXPECT_EQ(interp.TopFrame().error, c.error) << Utf8(c.expression);
    }
}

TEST_F(BuiltinsCoreTest, ConsoleWriteGivesTheByteCount) {
    interp.Hooks().debugOutput = Mirror;
    mirrored.clear();
    testing::internal::CaptureStdout();
    // Stdout receives the converted byte 0xE9, while the debug hook receives the original UTF-16
    // text.
    EXPECT_EQ(Eval(u"ConsoleWrite('h\u00e9llo')"), "Int32:5");  // one byte per unit in the ANSI code page
    // A number is written as its text "12.5", which is four bytes.
    EXPECT_EQ(Eval(u"ConsoleWrite(12.5)"), "Int32:4");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "h\xe9llo12.5");
    EXPECT_EQ(Utf8(mirrored), "h\u00e9llo12.5");

    // ConsoleWriteError writes to stderr and also returns the byte count.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Eval(u"ConsoleWriteError('err')"), "Int32:3");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "err");
}

// The handler is called directly with the result preset to Int32 1, as CallBuiltin would do.
TEST_F(BuiltinsCoreTest, ConsoleWriteWritesBinaryAsBytes) {
    interp.Hooks().debugOutput = Mirror;
    mirrored.clear();
    ArgumentList arguments(1);
    arguments[0] = Bin({0x00, 0x41, 0xFF});
    Variant result = I32(1);
    testing::internal::CaptureStdout();
    int32_t index = LookupBuiltin(u"CONSOLEWRITE");
    EXPECT_EQ(interp.Builtins().At(index).handler(interp, arguments, result), 0);
    // The bytes are written raw, including the NUL, so the length must be given explicitly.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("\0A\xFF", 3));
    EXPECT_EQ(Show(result), "Int32:3");
    EXPECT_TRUE(mirrored.empty());  // a Binary is not mirrored
}
