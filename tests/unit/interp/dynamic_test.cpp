// Execute, Eval, Assign, IsDeclared and Call: results and @error, the
// suppression of errors in code built at run time, the nesting limit, and
// errors inside user functions reached from there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/blocks.h"
#include "interp/functions.h"
#include "interp/run_loop.h"
#include "source/message_ids.h"
#include "tests/unit/interp/script_fixture.h"

using namespace korvex;
using namespace korvex::test;

namespace {

class DynamicTest : public InterpTest {
protected:
    // Runs `code` as a whole script, functions included, through the run loop.
    // False when it failed to load.
    bool RunScript(const std::vector<std::u16string>& code) {
        Load(code);
        interp.Run() = RunState{};
        if (!VerifyBlocks(cache, interp.Structure(), diagnostics)) return false;
        if (!BuildFunctionTable(cache, interp.Functions(), diagnostics)) return false;
        RunLoop(interp, 1);
        return true;
    }

    // "Type:text @error" of a global variable holding a result and its @error.
    std::string Result(std::u16string_view name, std::u16string_view errorName) {
        return Var(name) + " " + Var(errorName);
    }
};

}  // namespace

TEST_F(DynamicTest, ExecuteEvaluatesOneExpressionAndFailsQuietly) {
    ASSERT_TRUE(Run(u"$x = 3"));
    const struct {
        std::u16string text;
        std::string expected;
        int32_t error;
    } cases[] = {
        {u"1 + 2 * 3", "Int32:7", 0},
        {u"StringUpper('ab')", "String:AB", 0},
        {u"$x = 5", "Bool:False", 0},  // an expression, never an assignment
        {u"$x * 2 ; a comment is no expression", "String:", 1},
        {u"$x + 1, 'ignored')", "Int32:4", 0},  // tokens after the expression are ignored
        {u"Execute('Execute(\"$x & 1\")')", "String:31", 0},
        {u"SetError(4, 5, 'set')", "String:set", 4},  // the expression's own @error stays
        {u"1 +", "String:", 1},
        {u"", "String:", 1},
        {u"   ", "String:", 1},
        {u"'unclosed", "String:", 1},
        {u"$undeclared", "String:", 1},
        {u"StringLen()", "String:", 1},  // wrong argument count
        {u"NoSuchFunction(1)", "String:", 1},
        {u"@NoSuchMacro", "String:", 1},
        {u"Dim $a[2]", "String:", 1},  // a statement
        {u"((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1", "String:", 1},
    };
    for (const auto& c : cases) {
        ResetErrors();
        interp.Vars().DeclareVariable(Text(u"CODE"), Str(c.text), 0, LookupMode::Global);
        EXPECT_EQ(Eval(u"Execute($code)"), c.expected) << Utf8(c.text);
        EXPECT_EQ(interp.TopFrame().error, c.error) << Utf8(c.text);
        EXPECT_TRUE(errors.empty()) << Utf8(c.text) << ": " << ErrorText();
        EXPECT_FALSE(interp.Stopping()) << Utf8(c.text);
        EXPECT_EQ(interp.Run().suppressionDepth, 0) << Utf8(c.text);
    }
}

TEST_F(DynamicTest, NestedExecuteLeavesTheOuterOneSuppressed) {
    // The inner Execute succeeds; the error after it must still only make the
    // outer Execute fail, not reach the script.
    EXPECT_EQ(Eval(u"Execute(\"Execute('1') + $undeclared\")"), "String:");
    EXPECT_EQ(interp.TopFrame().error, 1);
    EXPECT_TRUE(errors.empty()) << ErrorText();
    // Outside Execute, errors are reported again.
    EXPECT_FALSE(Run(u"$y = Execute('1 +') + $undeclared"));
    EXPECT_EQ(Error(), (RaisedError{kMsgUndeclared, 22}));
}

// Every Execute evaluates its text one level deeper in the current
// expression. Text nested too deep, or executing itself, ends at the limit
// of those levels with 154, which Execute cannot suppress: the script stops.
TEST_F(DynamicTest, NestingTooDeepInsideExecuteStopsTheScript) {
    auto nested = [](int depth) {
        std::u16string text;
        for (int i = 0; i < depth; ++i) text += u"Abs(";
        text += u"-1";
        for (int i = 0; i < depth; ++i) text += u")";
        return Str(text);
    };
    const int limit = Interpreter::kMaxExpressionNesting;
    interp.Vars().DeclareVariable(Text(u"CODE"), Str(u"Execute($code)"), 0, LookupMode::Global);
    interp.Vars().DeclareVariable(Text(u"DEEP"), nested(limit), 0, LookupMode::Global);
    interp.Vars().DeclareVariable(Text(u"FITS"), nested(limit - 5), 0, LookupMode::Global);
    OnBigStack(size_t{1} << 28, [&] {
        EXPECT_TRUE(Run(u"$r = Execute($fits)")) << ErrorText();
        EXPECT_EQ(Var(u"R"), "Double:1");
        for (std::u16string line : {u"$r = Execute($deep)", u"$r = Execute($code)"}) {
            ResetErrors();
            interp.Vars().DeclareVariable(Text(u"R"), Str(u"before"), 0, LookupMode::Global);
            EXPECT_FALSE(Run(line)) << Utf8(line);
            EXPECT_EQ(Error(), (RaisedError{kMsgNestingTooDeep, -1})) << Utf8(line);  // no marker: not the line's text
            EXPECT_TRUE(interp.Stopping()) << Utf8(line);
            EXPECT_EQ(interp.Run().suppressionDepth, 0) << Utf8(line);
            EXPECT_EQ(interp.ExpressionNesting(), 0) << Utf8(line);
            EXPECT_EQ(Var(u"R"), "String:before") << Utf8(line);
        }
    });
}

TEST_F(DynamicTest, AnErrorInAFunctionCalledByExecuteEndsTheFunction) {
    ASSERT_TRUE(RunScript({
        u"Global $reached = ''",
        u"Func f($n)",
        u"    $reached &= 'a'",
        u"    If $n > $undeclared Then",
        u"        $reached &= 'b'",
        u"    EndIf",
        u"    $reached &= 'c'",
        u"    Return 5",
        u"EndFunc",
        u"Func g()",
        u"    Return f(1) + 1",
        u"EndFunc",
        u"$r1 = Execute('f(1)')",
        u"$e1 = @error",
        u"$r2 = Execute('g()')",
        u"$e2 = @error",
        u"$after = 'ran on'",
    })) << ErrorText();
    EXPECT_TRUE(errors.empty()) << ErrorText();
    EXPECT_EQ(Result(u"R1", u"E1"), "String: Int32:1");
    EXPECT_EQ(Result(u"R2", u"E2"), "String: Int32:1");
    EXPECT_EQ(Var(u"REACHED"), "String:aa");  // neither the body of If nor the rest of f ran
    EXPECT_EQ(Var(u"AFTER"), "String:ran on");
}

TEST_F(DynamicTest, EvalAssignAndIsDeclared) {
    ASSERT_TRUE(RunScript({
        u"Const $c = 1",
        u"Global $g = 'global'",
        u"$a1 = Assign('x', 5) & Eval('X') & @error",
        u"$a2 = Eval('$x') & '|' & @error",
        u"$a3 = Assign('y', 1, 4) & @error & IsDeclared('y')",
        u"$a4 = Assign('c', 2) & @error & $c",
        u"$a5 = Assign('a[1]', 1) & @error & Assign('@x', 1) & @error",
        u"$a6 = Assign('x', 'again', 4) & @error & $x",
        u"$a7 = IsDeclared('G') & IsDeclared('nothing')",
        u"f()",
        u"Func f()",
        u"    Local $l = 1",
        u"    $f1 = Assign('z', 'local') & IsDeclared('z') & IsDeclared('l') & IsDeclared('g')",
        u"    Assign('g', 'set', 1)",
        u"    $f2 = IsDeclared('g') & Eval('g')",
        u"    Assign('g2', 'new', 2)",
        u"    Assign('f', 'made here', 4)",
        u"    Global $fromF = $f1 & '|' & $f2 & '|' & @error",
        u"EndFunc",
    })) << ErrorText();
    EXPECT_TRUE(errors.empty()) << ErrorText();
    EXPECT_EQ(Var(u"A1"), "String:150");
    EXPECT_EQ(Var(u"A2"), "String:|1");
    EXPECT_EQ(Var(u"A3"), "String:020");
    EXPECT_EQ(Var(u"A4"), "String:011");
    EXPECT_EQ(Var(u"A5"), "String:0101");
    EXPECT_EQ(Var(u"A6"), "String:10again");
    EXPECT_EQ(Var(u"A7"), "String:10");
    // Inside f: z is made local, g (global) is shadowed by a new local with
    // flag 1, g2 is made global, and f cannot be made with flag 4.
    EXPECT_EQ(Var(u"FROMF"), "String:1-1-11|-1set|2");
    EXPECT_EQ(Var(u"Z"), "undeclared");
    EXPECT_EQ(Var(u"G"), "String:global");
    EXPECT_EQ(Var(u"G2"), "String:new");
}

TEST_F(DynamicTest, CallPassesArgumentsByValue) {
    ASSERT_TRUE(RunScript({
        u"Func f($a, $b = 'b')",
        u"    Return $a & $b & @NumParams",
        u"EndFunc",
        u"Func g($a, $b = 'b')",
        u"    Return VarGetType($a) & $b & @NumParams",
        u"EndFunc",
        u"Func inc(ByRef $v)",
        u"    $v += 1",
        u"    SetError(7, 8)",
        u"    Return $v",
        u"EndFunc",
        u"$c1 = Call('f', 1, 2) & @error",
        u"$c2 = Call('F', 'x')",
        u"Dim $args[3] = ['callargarray', 'p', 'q']",
        u"$c3 = Call('f', $args)",
        u"Dim $plain[2] = ['p', 'q']",
        u"$c4 = Call('g', $plain)",
        u"$v = 10",
        u"$c5 = Call('inc', $v) & ' ' & @error & ' ' & @extended & ' ' & $v",
    })) << ErrorText();
    EXPECT_TRUE(errors.empty()) << ErrorText();
    EXPECT_EQ(Var(u"C1"), "String:1220");
    EXPECT_EQ(Var(u"C2"), "String:xb1");
    EXPECT_EQ(Var(u"C3"), "String:pq2");
    EXPECT_EQ(Var(u"C4"), "String:Arrayb1");  // not an argument array: the array itself is $a
    EXPECT_EQ(Var(u"C5"), "String:11 7 8 10");
}

TEST_F(DynamicTest, CallFailsWith0xDEAD) {
    ASSERT_TRUE(RunScript({
        u"Func f($a)",
        u"    Return $a",
        u"EndFunc",
        u"Func broken()",
        u"    Return $undeclared",
        u"EndFunc",
        u"Dim $tooMany[4] = ['CallArgArray', 1, 2, 3]",
        u"$c1 = Call('StringLen', 'x') & ' ' & @error & ' ' & @extended",
        u"$c2 = Call('nosuch') & ' ' & @error",
        u"$c3 = Call('f') & ' ' & @error",
        u"$c4 = Call('f', 1, 2) & ' ' & @error",
        u"$c5 = Call('f', $tooMany) & ' ' & @error",
        u"$c6 = Execute('Call(\"broken\")') & ' ' & @error & ' ' & @extended",
        u"$c7 = Call('broken')",
        u"$after = 'not reached'",
    }));
    EXPECT_EQ(Var(u"C1"), "String:0 57005 48879");
    EXPECT_EQ(Var(u"C2"), "String:0 57005");
    EXPECT_EQ(Var(u"C3"), "String:0 57005");
    EXPECT_EQ(Var(u"C4"), "String:0 57005");
    EXPECT_EQ(Var(u"C5"), "String:0 57005");
    // Inside Execute the error in the function fails the Call, not Execute.
    EXPECT_EQ(Var(u"C6"), "String:0 57005 48879");
    // Outside, it is the script's error.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].id, kMsgUndeclared);
    EXPECT_EQ(Var(u"AFTER"), "undeclared");
}
