// Statements: calls as statements, assignments to variables and elements,
// and the line entry the host uses.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/interp/interp_fixture.h"

using namespace korvex;
using namespace korvex::test;

namespace {

// Adds nothing to InterpTest; every test works on the one interpreter, so a variable left by one
// Run call is still there for the next.
class StatementsTest : public InterpTest {};

}  // namespace

// Both the glued and the spaced form of a call run as statements, and their output is captured
// together: 1 + 2 * 3 writes 7, then x follows it.
TEST_F(StatementsTest, CallStatementDiscardsTheResult) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Run(u"ConsoleWrite(1 + 2 * 3)"));
    EXPECT_TRUE(Run(u"ConsoleWrite ('x')"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "7x");
    EXPECT_TRUE(Run(u""));  // an empty line does nothing
}

// Each case loads its setup lines, runs the statement and expects a message id and a number that
// matches the zero-based offset in the statement, as 16 in 'ConsoleWrite(1) 2' is where the stray
// 2 starts and 3 in '$a[-1] = 1' is the minus sign.
TEST_F(StatementsTest, StatementErrors) {
    ExpectErrors({
        {{}, u"ConsoleWrite(1) 2", {114, 16}},
        {{}, u"Beep(1)(2)", {114, 7}},
        {{}, u"MyFunc()", {133, 0}},
        {{}, u"5", {5000, 0}},
        {{}, u"'text'", {5000, 0}},
        {{}, u"To", {129, 0}},
        {{}, u".Prop = 1", {167, 0}},
        {{u"$x = 5"}, u"$x", {128, 2}},
        {{u"$x = 5"}, u"$x 5", {128, 3}},
        {{u"$x = 5"}, u"$x == 5", {128, 3}},
        {{u"$x = 5"}, u"$x = 1 2", {110, 5}},
        {{u"$x = 5"}, u"$x = 1 Then", {114, 7}},
        {{u"$x = 5"}, u"$x.Prop = 1", {169, 2}},
        {{u"$x = 5"}, u"$x[0] = 1", {124, 2}},
        {{}, u"$nosuch[0] = 1", {121, 0}},
        {{}, u"$nosuch += 1", {121, 0}},
        {{u"Const $C = 1"}, u"$C = 2", {163, 0}},
        {{u"Const $K = 1"}, u"$K &= 2", {163, 0}},
        {{u"Dim $a[2]"}, u"$a[2] = 1", {122, 2}},
        {{u"Dim $a[2]"}, u"$a[-1] = 1", {123, 3}},
        {{u"Dim $a[2]"}, u"$a[0] = $nosuch", {121, 8}},
        // The right-hand side shrinks the array, so the element is gone when it is written.
        {{u"Dim $a[3]"}, u"$a[2] = BlockInput('Dim $a[1]')", {122, 2}},
    });
}

// The cases run in order on the same $v, each starting from the value the one before left: 24 /= 8
// gives Double 3, &= 'x' turns it into the String 3x, and 2147483647 += 1 no longer fits an Int32
// and becomes Int64 2147483648.
TEST_F(StatementsTest, AssignmentForms) {
    struct Case {
        std::u16string statement;
        std::string expected;  // $v afterwards
    };
    const Case cases[] = {
        {u"$v = 10", "Int32:10"},      {u"$v += 5", "Int32:15"},       {u"$v -= 3", "Int32:12"},
        {u"$v *= 2", "Int32:24"},      {u"$v /= 8", "Double:3"},       {u"$v &= 'x'", "String:3x"},
        {u"$v = $v & $v", "String:3x3x"}, {u"$v = 2147483647", "Int32:2147483647"}, {u"$v += 1", "Int64:2147483648"},
    };
    // ASSERT rather than EXPECT, since every later case depends on the value the failing one
    // should have left.
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(c.statement)) << Utf8(c.statement) << ": " << ErrorText();
        EXPECT_EQ(Var(u"V"), c.expected) << Utf8(c.statement);
    }
}

// Dim fills the elements with empty Strings, so += 2 turns element 1 into Double 2 and *= 10 then
// gives Double 20.
TEST_F(StatementsTest, ElementAssignment) {
    ASSERT_TRUE(RunAll({u"Dim $a[3]", u"$a[0] = 'x'", u"$a[1] += 2", u"$a[2] &= 'y'", u"$a[1] *= 10"})) << ErrorText();
    EXPECT_EQ(Element(u"A", {0}), "String:x");
    EXPECT_EQ(Element(u"A", {1}), "Double:20");  // the empty String plus 2 is a Double
    EXPECT_EQ(Element(u"A", {2}), "String:y");
}

// Assigning an array copies it: the write to $c[0] does not reach $a, and $a[1], written after the
// copy, leaves $c[1] the empty String.
TEST_F(StatementsTest, CopiesOfArraysAreIndependent) {
    ASSERT_TRUE(RunAll({u"Dim $a[3]", u"$a[0] = 1", u"$c = $a", u"$c[0] = 2", u"$a[1] = 3"})) << ErrorText();
    EXPECT_EQ(Element(u"A", {0}), "Int32:1");
    EXPECT_EQ(Element(u"C", {0}), "Int32:2");
    EXPECT_EQ(Element(u"C", {1}), "String:");
}

// Each right-hand side below runs a line of code before the write and yields Int32 1, so each case
// shows which target the write found afterwards.
TEST_F(StatementsTest, TheTargetIsFoundAgainAfterTheRightHandSide) {
    // The subscript is read again after the right-hand side changed it.
    ASSERT_TRUE(RunAll({u"Dim $a[3]", u"$i = 0", u"$a[$i] = BlockInput('$i = 2')"})) << ErrorText();
    // $i was 2 by the time of the write, so element 0 stays empty.
    EXPECT_EQ(Element(u"A", {0}), "String:");
    EXPECT_EQ(Element(u"A", {2}), "Int32:1");

    // The right-hand side replaces the array: the write goes to the new one.
    ASSERT_TRUE(RunAll({u"Dim $b[3]", u"$b[0] = BlockInput('ReDim $b[1]')"})) << ErrorText();
    // The ReDim left one element, and the value went into it.
    EXPECT_EQ(Eval(u"UBound($b)"), "Int32:1");
    EXPECT_EQ(Element(u"B", {0}), "Int32:1");

    // The right-hand side declares the variable it is assigned to.
    ASSERT_TRUE(Run(u"$new = BlockInput('Dim $new = 5') + 1")) << ErrorText();
    // $new gets the 1 plus 1, not the 5 the Dim gave it.
    EXPECT_EQ(Var(u"NEW"), "Int32:2");
}

// $a = $a[1] replaces $a with the inner array [7, 8]; then $a[0] = $a stores $a in its own
// element, and ($a[0])[0] reads 7 from that stored array.
TEST_F(StatementsTest, ValueComesFromInsideItsTarget) {
    ASSERT_TRUE(RunAll({u"Dim $inner[2] = [7, 8]", u"Dim $a[2]", u"$a[1] = $inner", u"$a = $a[1]"})) << ErrorText();
    EXPECT_EQ(Element(u"A", {1}), "Int32:8");
    ASSERT_TRUE(RunAll({u"$a[0] = $a", u"$a[0] = ($a[0])[0]"})) << ErrorText();
    EXPECT_EQ(Element(u"A", {0}), "Int32:7");
}

TEST_F(StatementsTest, AssignmentCreatesVariablesOnlyWhenAllowed) {
    ASSERT_TRUE(Run(u"$fresh = 1"));
    EXPECT_EQ(Var(u"FRESH"), "Int32:1");

    interp.Vars().PushScope();  // inside a function the new variable is local
    ASSERT_TRUE(Run(u"$inside = 2"));
    EXPECT_EQ(interp.Vars().IsDeclaredValue(u"inside"), -1);
    interp.Vars().PopScope();
    // Gone after PopScope, so the assignment made it in the pushed scope, not at the top level.
    EXPECT_EQ(Var(u"INSIDE"), "undeclared");

    // With mustDeclareVars a new variable fails with 121, while a variable that already exists can
    // still be assigned.
    interp.Options().mustDeclareVars = true;
    EXPECT_FALSE(Run(u"$other = 1"));
    EXPECT_EQ(Error(), (RaisedError{121, 0}));
    EXPECT_TRUE(Run(u"$fresh = 3"));
}

// The line number counts from 1: 2 runs only the second line and makes it current; 0 and 3,
// outside the two loaded lines, fail.
TEST_F(StatementsTest, ExecuteLineRunsTheRequestedLineOnly) {
    Load({u"$first = 1", u"$second = 2"});
    EXPECT_TRUE(interp.ExecuteLine(2));
    EXPECT_EQ(Var(u"FIRST"), "undeclared");
    EXPECT_EQ(Var(u"SECOND"), "Int32:2");
    EXPECT_EQ(interp.CurrentLine(), 2u);
    EXPECT_FALSE(interp.ExecuteLine(3));
    EXPECT_FALSE(interp.ExecuteLine(0));
}
