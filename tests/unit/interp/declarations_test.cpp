// Declarations: Dim, Local, Global, ReDim, Const, Static, Enum, array
// literals and the predefined command-line variables.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/interp/interp_fixture.h"

using namespace korvex;
using namespace korvex::test;

namespace {

// Adds Flags, which reads back the kind of a declared variable; in the tests below constants show
// 256 and statics show 1024.
class DeclarationsTest : public InterpTest {
protected:
    // Finds the variable in any scope and returns its flags masked with kVisible as decimal text,
    // or 'undeclared' when no record exists.
    std::string Flags(std::u16string_view name) {
        VariableRecord* record = interp.Vars().FindVariable(name, LookupMode::Any);
        return record ? std::to_string(record->flags & VariableFlag::kVisible) : "undeclared";
    }
};

// Concatenates `unit` `times` times; a zero or negative count gives an empty string. Errors uses
// it to build a Dim with 65 subscripts.
std::u16string Repeat(std::u16string_view unit, int times) {
    std::u16string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}

}  // namespace

// A name with no initializer is declared as an empty string, shown as 'String:'. The checks read
// the lower-case declarations back through upper-case names.
TEST_F(DeclarationsTest, ListsAndInitializers) {
    ASSERT_TRUE(Run(u"Local $a, $b = 5, $c")) << ErrorText();
    EXPECT_EQ(Var(u"A"), "String:");
    EXPECT_EQ(Var(u"B"), "Int32:5");
    EXPECT_EQ(Var(u"C"), "String:");

    // Redeclaring with Dim and no initializer keeps the earlier value; with an initializer, the
    // new value overwrites it.
    ASSERT_TRUE(RunAll({u"Dim $x = 1", u"Dim $x"}));
    EXPECT_EQ(Var(u"X"), "Int32:1");  // no initializer: the value stays
    ASSERT_TRUE(Run(u"Dim $x = 2"));
    EXPECT_EQ(Var(u"X"), "Int32:2");

    // Initializers in one list run left to right, so $h already sees $g = 'a'.
    ASSERT_TRUE(Run(u"Global $g = 'a', $h = $g & 'b'"));
    EXPECT_EQ(Var(u"H"), "String:ab");

    // The variable exists before its initializer runs.
    ASSERT_TRUE(Run(u"Local $s = $s & 'x'"));
    // $s already exists as an empty string when its initializer is read, so the result is '' &
    // 'x'.
    EXPECT_EQ(Var(u"S"), "String:x");
}

// Each entry lists setup lines run first, then the statement, then the expected message id with
// the 0-based character offset of the reported token. In 'Dim Static $x', offset 4 points at
// Static; in 'Static Dim $x', offset 7 points at Dim.
TEST_F(DeclarationsTest, Errors) {
    // 'Dim $a' is 6 characters and each '[1]' is 3, so the 65th subscript starts at 6 + 64 * 3 =
    // 198, which is where error 125 is expected.
    const std::u16string dims65 = u"Dim $a" + Repeat(u"[1]", 65);
    ExpectErrors({
        {{}, u"Dim Static $x", {110, 4}},
        {{}, u"Static Dim $x", {110, 7}},
        {{}, u"Static Const $x", {127, 7}},
        {{}, u"Local Local $x", {127, 6}},
        {{}, u"ReDim Const $x", {127, 6}},
        {{}, u"Dim 5", {127, 4}},
        {{}, u"Dim", {127, 3}},
        {{}, u"Dim $a $b", {127, 7}},
        {{}, u"Dim $a,", {127, 7}},
        {{}, u"Dim $a = 1 Then", {127, 11}},
        {{}, u"ReDim $nosuch[2]", {121, 6}},
        {{u"$x = 1"}, u"ReDim $x[2]", {113, 6}},
        {{}, u"Dim $a[0]", {123, 7}},
        {{}, u"Dim $a[2", {123, 7}},
        {{}, u"Dim $a[]", {123, 6}},
        {{}, u"Dim $a[] = 5", {123, 6}},
        {{}, u"Dim $a[] = []", {123, 6}},
        {{}, u"Dim $a[16777217]", {130, 6}},
        {{}, u"Dim $a[4096][4097]", {130, 6}},
        {{}, u"Dim $a[70000][70000]", {130, 6}},
        {{}, u"Dim $a[4294967297]", {130, 7}},  // an Int64 does not wrap to 1
        {{}, dims65, {125, 6 + 64 * 3}},
        {{}, u"Dim $a[2] = 5", {126, 12}},
        {{}, u"Dim $x = [1]", {124, 9}},
        {{u"Dim $a[2]"}, u"ReDim $a[3] = [1]", {172, 14}},
        {{}, u"Dim $f[2] = [1, 2, 3]", {122, 19}},
        {{}, u"Dim $g[2] = [[1]]", {125, 13}},
        {{}, u"Dim $m[2][2] = [1, 2]", {126, 16}},
        {{}, u"Dim $a[2] = [1 Then]", {107, 15}},
        {{}, u"Dim $a[2] = [1, 2", {107, 17}},
        {{u"Const $C = 1"}, u"Const $C = 2", {174, 6}},
        {{u"Const $C = 1"}, u"Global $C", {174, 7}},
        {{u"Const $C = 1"}, u"Dim $C = 3", {174, 4}},
        {{u"Dim $v"}, u"Const $v = 1", {164, 6}},
        {{}, u"Const $C", {128, 8}},
        {{}, u"Const $C 5", {128, 9}},
        {{}, u"Const $C = [1]", {124, 11}},
        {{}, u"Const $C[2] = 5", {126, 14}},
        {{}, u"Const $K = $K + 1", {177, 11}},  // always checked for constants
        {{}, u"Dim $a[2] = [1, 2], $b = 1 2", {110, 25}},
        {{}, u"Enum Step $A", {157, 10}},
        {{}, u"Enum Step * $A", {157, 12}},
        {{}, u"Enum Step 1.5 $A", {157, 10}},
        {{}, u"Enum $A $B", {157, 8}},  // a separator error inside Enum
        {{}, u"Enum 5", {157, 5}},
        {{}, u"Enum", {157, 4}},
        {{}, u"Enum $A,", {157, 8}},
        {{}, u"Enum $A, 5", {157, 9}},
        {{}, u"Enum $A[2]", {157, 7}},
        // A name right after a complete initializer is the next name with its
        // comma missing, declared or not; anything else there is the
        // expression's own error.
        {{}, u"Enum $A = 1 $B", {157, 12}},
        {{u"Dim $B"}, u"Enum $A = 1 $B", {157, 12}},
        {{}, u"Enum $A = Abs(-1) $B, $C", {157, 18}},
        {{}, u"Enum $A = 1 2", {110, 10}},
        {{}, u"Enum $A = (1 $B)", {121, 13}},
        {{}, u"Enum $A =", {110, 9}},
        {{u"Dim $A"}, u"Enum $A", {163, 5}},
    });
}

// Without mustDeclareVars, a variable may read itself in its own initializer. $v is '' at that
// point, and '' + 1 gives Double 1.
TEST_F(DeclarationsTest, SelfReferenceNeedsMustDeclareVarsForVariables) {
    ASSERT_TRUE(Run(u"Local $v = $v + 1"));
    EXPECT_EQ(Var(u"V"), "Double:1");

    interp.Options().mustDeclareVars = true;
    // With mustDeclareVars on, the same kind of read fails with 177 at offset 20, the $u inside
    // the parentheses. Reading an earlier variable of the same list is still allowed.
    EXPECT_FALSE(Run(u"Local $w = 1, $u = ($u + 1)"));
    EXPECT_EQ(Error(), (RaisedError{177, 20}));
    EXPECT_TRUE(Run(u"Local $p = 1, $q = $p"));  // another variable is fine
}

// Const sets flag 256 and makes both the whole variable and its elements read-only; each
// assignment fails with 163 at offset 0.
TEST_F(DeclarationsTest, Constants) {
    ASSERT_TRUE(Run(u"Const $C = 1, $D[2] = [3, 4]")) << ErrorText();
    EXPECT_EQ(Var(u"C"), "Int32:1");
    EXPECT_EQ(Element(u"D", {1}), "Int32:4");
    EXPECT_EQ(Flags(u"C"), "256");
    EXPECT_FALSE(Run(u"$C = 2"));
    EXPECT_EQ(Error(), (RaisedError{163, 0}));
    EXPECT_FALSE(Run(u"$D[0] = 2"));
    EXPECT_EQ(Error(), (RaisedError{163, 0}));
    // Global Const gets the same flag as a plain Const.
    ASSERT_TRUE(Run(u"Global Const $G = 'g'"));
    EXPECT_EQ(Flags(u"G"), "256");
}

// Each case lists the values of $E0, $E1 and $E2. Without Step, counting starts at 0 and adds 1.
// Step *2 starts at 1 and doubles. An explicit value restarts the count, as in Step - 2 from 10,
// which gives 10, 8, 6. In the last case Abs(-2) * 3 - 7 = -1 is a Double, and the Double type
// carries on to $E1 = 1 and $E2 = 2.
TEST_F(DeclarationsTest, Enums) {
    struct Case {
        std::u16string statement;
        std::vector<std::string> values;  // $E0, $E1, $E2
    };
    const Case cases[] = {
        {u"Enum $E0, $E1 = 10, $E2", {"Int32:0", "Int32:10", "Int32:11"}},
        {u"Enum Step *2 $E0, $E1, $E2", {"Int32:1", "Int32:2", "Int32:4"}},
        {u"Enum Step -1 $E0, $E1, $E2", {"Int32:0", "Int32:-1", "Int32:-2"}},
        {u"Enum Step 5 $E0, $E1, $E2", {"Int32:0", "Int32:5", "Int32:10"}},
        {u"Enum Step - 2 $E0 = 10, $E1, $E2", {"Int32:10", "Int32:8", "Int32:6"}},
        {u"Const Enum $E0, $E1, $E2", {"Int32:0", "Int32:1", "Int32:2"}},
        {u"Global Enum Step +3 $E0, $E1, $E2", {"Int32:0", "Int32:3", "Int32:6"}},
        {u"Enum $E0 = Abs(-2) * 3 - 7, $E1 = -$E0, $E2", {"Double:-1", "Double:1", "Double:2"}},
    };
    for (const Case& c : cases) {
        // The previous case's members are constants (flag 256, checked below), and declaring an
        // existing constant again fails with 174, so each case starts from empty variables.
        interp.Vars().Reset();
        ASSERT_TRUE(Run(c.statement)) << Utf8(c.statement) << ": " << ErrorText();
        EXPECT_EQ(Var(u"E0"), c.values[0]) << Utf8(c.statement);
        EXPECT_EQ(Var(u"E1"), c.values[1]) << Utf8(c.statement);
        EXPECT_EQ(Var(u"E2"), c.values[2]) << Utf8(c.statement);
        // Every member is a constant, even without the Const keyword.
        EXPECT_EQ(Flags(u"E2"), "256");
    }
}

// An array literal fills a declared shape; empty brackets take each size from the literal instead.
TEST_F(DeclarationsTest, ArrayLiterals) {
    ASSERT_TRUE(Run(u"Dim $e[2][2] = [[1, 2], [3, 4]]")) << ErrorText();
    EXPECT_EQ(Element(u"E", {1, 0}), "Int32:3");
    ASSERT_TRUE(Run(u"Dim $a[] = [1, 2, 3]")) << ErrorText();
    EXPECT_EQ(Eval(u"UBound($a)"), "Int32:3");
    // For $m[][], the outer list has 2 entries and the longest inner list has 3, so the UBound
    // check gives 2 * 10 + 3 = 23. The shorter first row leaves {0, 2} empty, and Beep(4, 0)
    // supplies the 4 in {1, 1}.
    ASSERT_TRUE(Run(u"Dim $m[][] = [[1, 2], [3, Beep(4, 0), 5]]")) << ErrorText();
    EXPECT_EQ(Eval(u"UBound($m, 1) * 10 + UBound($m, 2)"), "Int32:23");
    EXPECT_EQ(Element(u"M", {1, 1}), "Int32:4");
    EXPECT_EQ(Element(u"M", {0, 2}), "String:");
    ASSERT_TRUE(Run(u"Dim $p[3][2] = [[], [1]]")) << ErrorText();  // shorter lists leave the rest empty
    EXPECT_EQ(Element(u"P", {1, 0}), "Int32:1");
    EXPECT_EQ(Element(u"P", {2, 1}), "String:");
}

TEST_F(DeclarationsTest, ReDimKeepsWhatFits) {
    // ReDim keeps elements whose indices still fit. Growing to 5 keeps index 2 and leaves index 4
    // empty; shrinking to 2 keeps index 1.
    ASSERT_TRUE(Run(u"Dim $h[3] = [1, 2, 3]"));
    ASSERT_TRUE(Run(u"ReDim $h[5]"));
    EXPECT_EQ(Element(u"H", {2}), "Int32:3");
    EXPECT_EQ(Element(u"H", {4}), "String:");
    ASSERT_TRUE(Run(u"ReDim $h[2]"));
    EXPECT_EQ(Eval(u"UBound($h)"), "Int32:2");
    EXPECT_EQ(Element(u"H", {1}), "Int32:2");
    // Changing the number of dimensions keeps nothing: {0, 0} is empty.
    ASSERT_TRUE(Run(u"ReDim $h[2][2]"));
    EXPECT_EQ(Element(u"H", {0, 0}), "String:");
    ASSERT_TRUE(Run(u"ReDim $h[5] = 3"));  // the reset after ReDim leaves the scalar
    EXPECT_EQ(Var(u"H"), "Int32:3");
    // Dim of an existing array replaces it.
    ASSERT_TRUE(RunAll({u"Dim $k[2] = [1, 2]", u"Dim $k[2]"}));
    EXPECT_EQ(Element(u"K", {0}), "String:");
}

// Inside a pushed scope, Dim assigns to the existing global (IsDeclaredValue 1), while Local makes
// a new local that hides it (-1). After PopScope, the global still holds the 5 that Dim gave it.
TEST_F(DeclarationsTest, ScopesOfDimLocalAndGlobal) {
    ASSERT_TRUE(Run(u"Global $g = 1"));
    interp.Vars().PushScope();
    ASSERT_TRUE(Run(u"Dim $g = 5"));  // finds the global
    EXPECT_EQ(interp.Vars().IsDeclaredValue(u"g"), 1);
    ASSERT_TRUE(Run(u"Local $g = 7"));  // a local that hides it
    EXPECT_EQ(interp.Vars().IsDeclaredValue(u"g"), -1);
    EXPECT_EQ(Var(u"G"), "Int32:7");

    // A parameter of the current scope cannot be redeclared. Local and Global both fail with 175
    // at the name's offset, 6 and 7.
    interp.Vars().DeclareVariable(Text(u"P"), Variant(Text(u"arg")), VariableFlag::Parameter, LookupMode::Current);
    EXPECT_FALSE(Run(u"Local $p"));
    EXPECT_EQ(Error(), (RaisedError{175, 6}));
    EXPECT_FALSE(Run(u"Global $p"));
    EXPECT_EQ(Error(), (RaisedError{175, 7}));
    interp.Vars().PopScope();
    EXPECT_EQ(Var(u"G"), "Int32:5");
}

TEST_F(DeclarationsTest, StaticsInitialiseOnceAndStayApartByLine) {
    // Lines 1-2 are one "function", lines 3-4 another.
    Load({u"Static $n = Beep(100)", u"$n += 1", u"Static $n = 50", u"$n += 1"});
    calls = 0;
    std::vector<std::string> first, second;
    for (int call = 0; call < 3; ++call) {
        interp.Vars().PushScope();
        ASSERT_TRUE(interp.ExecuteLine(1) && interp.ExecuteLine(2)) << ErrorText();
        first.push_back(Var(u"N"));
        interp.Vars().PopScope();
        interp.Vars().PushScope();
        ASSERT_TRUE(interp.ExecuteLine(3) && interp.ExecuteLine(4)) << ErrorText();
        second.push_back(Var(u"N"));
        interp.Vars().PopScope();
    }
    EXPECT_EQ(first, (std::vector<std::string>{"Int32:101", "Int32:102", "Int32:103"}));
    EXPECT_EQ(second, (std::vector<std::string>{"Int32:51", "Int32:52", "Int32:53"}));
    EXPECT_EQ(calls, 1);  // the initializer ran once

    // Twice in the same scope, or at top level once it exists: 155.
    interp.Vars().PushScope();
    // Executing the same Static line twice in one scope fails the second time with 155 at offset
    // 7, the name.
    ASSERT_TRUE(interp.ExecuteLine(1));
    EXPECT_FALSE(interp.ExecuteLine(1));
    EXPECT_EQ(Error(), (RaisedError{155, 7}));
    interp.Vars().PopScope();
}

// A top-level Static gets flag 1024. Dim cannot redeclare it (156), but ReDim can reshape it. A
// Static initializer that reads its own name fails with 177 at offset 12 even without
// mustDeclareVars.
TEST_F(DeclarationsTest, StaticVariablesAndRedeclaration) {
    ASSERT_TRUE(Run(u"Static $s[2] = [1, 2]")) << ErrorText();
    EXPECT_EQ(Element(u"S", {1}), "Int32:2");
    EXPECT_EQ(Flags(u"S"), "1024");
    EXPECT_FALSE(Run(u"Dim $s"));
    EXPECT_EQ(Error(), (RaisedError{156, 4}));
    ASSERT_TRUE(Run(u"ReDim $s[3]"));  // ReDim may reshape a static
    EXPECT_EQ(Eval(u"UBound($s)"), "Int32:3");
    ASSERT_TRUE(Run(u"Static Global $t = 1"));
    EXPECT_EQ(Flags(u"T"), "1024");
    EXPECT_FALSE(Run(u"Static $u = $u"));
    EXPECT_EQ(Error(), (RaisedError{177, 12}));
}

// The argument list becomes $CmdLine, with the count in element 0 and the arguments from index 1,
// and the raw text becomes $CmdLineRaw. $CmdLine is read-only (163), while $CmdLineRaw may be
// assigned.
TEST_F(DeclarationsTest, CommandLineVariables) {
    DefineCommandLineVariables(interp.Vars(), {Text(u"one"), Text(u"two words")}, Text(u"one \"two words\""));
    EXPECT_EQ(Eval(u"$CmdLine[0]"), "Int32:2");
    EXPECT_EQ(Eval(u"$CmdLine[2]"), "String:two words");
    EXPECT_EQ(Eval(u"$CmdLineRaw"), "String:one \"two words\"");
    EXPECT_FALSE(Run(u"$CmdLine = 1"));
    EXPECT_EQ(Error(), (RaisedError{163, 0}));
    EXPECT_TRUE(Run(u"$CmdLineRaw = 'x'"));
}
