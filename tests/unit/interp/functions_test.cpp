// User functions: the table and its header errors, argument binding, Return,
// @NumParams, @error across calls, the recursion limit, and what a call
// keeps apart from its caller (open blocks, the With object).
#include <gtest/gtest.h>

#include "value/payloads.h"
#include "tests/unit/interp/script_fixture.h"

using namespace korvex;
using namespace korvex::test;

namespace {

// Runs whole scripts through the ScriptTest helpers: RunScript, Output and FirstError.
class FunctionsTest : public ScriptTest {};

// An Object for the With tests; COM automation makes the real ones.
class FakeObject : public ObjectPayload {
public:
    // A clone is a new, distinct object.
    std::unique_ptr<ObjectPayload> Clone() const override { return std::make_unique<FakeObject>(); }
    // Only the same instance is identical, because IdenticalTo compares addresses.
    bool IdenticalTo(const ObjectPayload& other) const override { return &other == this; }
    uint64_t PointerWord() const override { return 1; }
    // Accepts any member and leaves the result as it was; the With tests only need an Object to
    // exist.
    bool Invoke(Interpreter&, MemberCall, std::u16string_view, std::span<Variant>, Variant&) override { return true; }
};

// OBJCREATE() stands in for COM: it returns a fresh Object.
int ObjCreateBuiltin(Interpreter&, ArgumentList&, Variant& result) {
    // Every call makes a new Object, so two ObjCreate calls never give the same instance.
    result.SetObject(std::make_unique<FakeObject>());
    return 0;
}

}  // namespace

TEST_F(FunctionsTest, HeaderErrors) {
    struct Case {
        std::u16string header;
        int32_t id;
    };
    const Case cases[] = {
        {u"Func F($a, $a)", 171},     {u"Func F($a, ByRef $b, $A)", 171}, {u"Func F($a = 1 + 1)", 105},
        {u"Func F($a = $b)", 105},    {u"Func F(ByRef $a = 1)", 105},     {u"Func F($a = 1, $b)", 105},
        {u"Func F(Local $a)", 105},   {u"Func F(5)", 145},                {u"Func F($a,)", 145},
        {u"Func F($a $b)", 105},      {u"Func 5()", 105},                    {u"Func F() 1", 114},
        {u"Func StringLen()", 105},   {u"Func F(,)", 145},
    };
    for (const Case& c : cases) {
        // Each case must see only its own errors.
        ResetErrors();
        RunScript({c.header, u"EndFunc"});
        // FirstError gives (id, line), with lines counted from 1.
        EXPECT_EQ(FirstError(), std::make_pair(c.id, int64_t{1})) << Utf8(c.header);
    }
    ResetErrors();
    RunScript({u"Func F()", u"EndFunc", u"Func f()", u"EndFunc"});
    EXPECT_EQ(FirstError(), std::make_pair(132, int64_t{3}));
}

TEST_F(FunctionsTest, Calls) {
    // Worked example for the first case: F(1) prints @NumParams 1, then 1, 2, -1.5, x, True and 1,
    // giving "112-1.5xTrue1". F(1, 5) prints "215-1.5xTrue1". For ByRef, G($v) makes $v 2,
    // G($arr[2]) makes the element 4, and G(5) is accepted but changes nothing.
    const ScriptCase cases[] = {
        {"defaults and @NumParams",
         {u"Func F($a, $b = 2, $c = -1.5, $d = 'x', $e = True, $f = Default)",
          u"ConsoleWrite(@NumParams & $a & $b & $c & $d & $e & IsKeyword($f))", u"EndFunc", u"F(1)", u"F(1, 5)"},
         "112-1.5xTrue1215-1.5xTrue1"},
        {"a function defined after its call", {u"ConsoleWrite(G())", u"Func G()", u"Return 7", u"EndFunc"}, "7"},
        {"no Return gives 0", {u"Func F()", u"EndFunc", u"ConsoleWrite(F() & VarGetType(F()))"}, "0Int32"},
        {"Return without a value", {u"Func F()", u"Return", u"EndFunc", u"ConsoleWrite(F())"}, "0"},
        {"ByRef on a variable and an element",
         {u"Func G(ByRef $x)", u"$x += 1", u"EndFunc", u"$v = 1", u"Dim $arr[3] = [1, 2, 3]", u"G($v)", u"G($arr[2])",
          u"G(5)", u"ConsoleWrite($v & $arr[2])"},
         "24"},
        {"arrays go by value",
         {u"Func G($a)", u"$a[0] = 9", u"EndFunc", u"Dim $arr[1] = [1]", u"G($arr)", u"ConsoleWrite($arr[0])"},
         "1"},
        {"a Const ByRef parameter takes a constant",
         {u"Func H(Const ByRef $x)", u"Return $x * 2", u"EndFunc", u"Const $K = 4", u"ConsoleWrite(H($K))"},
         "8"},
        {"locals are gone after the call",
         {u"Func F()", u"Local $inner = 1", u"EndFunc", u"F()", u"ConsoleWrite(IsDeclared('inner'))"},
         "0"},
        {"@error and @extended set by SetError reach the caller",
         {u"Func F()", u"SetError(2, 3)", u"Return 5", u"EndFunc", u"$r = F()", u"ConsoleWrite($r & @error & @extended)"},
         "523"},
        {"a later built-in call clears them",
         {u"Func F()", u"SetError(2)", u"StringLen('x')", u"EndFunc", u"F()", u"ConsoleWrite(@error)"},
         "0"},
        {"failures of built-ins stay inside",
         {u"Func F()", u"Dec('xyz')", u"Return @error", u"EndFunc", u"ConsoleWrite(F() & @error)"},
         "10"},
        {"Return inside loops leaves the caller's loop alone",
         {u"Func F()", u"While 1", u"For $i = 1 To 3", u"Return $i", u"Next", u"WEnd", u"EndFunc",
          u"For $j = 1 To 2", u"ConsoleWrite(F() & $j)", u"Next"},
         "1112"},
        {"Static keeps its value between calls",
         {u"Func F()", u"Static $n = 0", u"$n += 1", u"Return $n", u"EndFunc", u"ConsoleWrite(F() & F() & F())"},
         "123"},
    };
    for (const ScriptCase& c : cases) EXPECT_EQ(Output(c.code), c.output) << c.name;
}

TEST_F(FunctionsTest, CallErrors) {
    struct Case {
        std::u16string call;
        int32_t id;
    };
    // F takes one or two arguments. G binds ByRef and H binds Const ByRef, and H's body writes to
    // $x.
    const std::u16string header = u"Func F($a, $b = 2)";
    // '$v + 0' is not a variable, so it cannot go to ByRef. A Const cannot go to G's plain ByRef
    // parameter. H accepts $K, and its '$x = 2' then fails with 163.
    const Case cases[] = {
        {u"F()", 112},       {u"F(1, 2, 3)", 112}, {u"G($v + 0)", 111}, {u"G($nosuch)", 121},
        {u"G($K)", 176},     {u"H($K)", 163},      {u"F(1,)", 111},     {u"F(, 1)", 111},
        {u"F 1", 111},       {u"Nowhere()", 133},  {u"F(1) 2", 114},    {u"G($arr[5])", 122},
    };
    for (const Case& c : cases) {
        ResetErrors();
        // The call under test is always the last line, after the three functions and the setup
        // lines.
        RunScript({header, u"EndFunc", u"Func G(ByRef $x)", u"EndFunc", u"Func H(Const ByRef $x)", u"$x = 2",
                   u"EndFunc", u"Const $K = 1", u"$v = 1", u"Dim $arr[2]", c.call});
        // Only the id is compared, not the line.
        EXPECT_EQ(FirstError().first, c.id) << Utf8(c.call);
    }
}

// A function sees only the blocks it opened: it cannot leave or continue
// its caller's loop, whether it was called or runs as an event.
TEST_F(FunctionsTest, BlocksOfTheCallerAreOutOfReach) {
    struct Case {
        std::vector<std::u16string> code;
        int32_t id;
        // The script line, counting from 1, that FirstError must name.
        int64_t line;
    };
    const Case cases[] = {
        {{u"Func F()", u"While 1", u"ExitLoop 2", u"WEnd", u"EndFunc", u"While 1", u"F()", u"WEnd"}, 150, 3},
        {{u"Func F()", u"While 1", u"ContinueLoop 2", u"WEnd", u"EndFunc", u"While 1", u"F()", u"WEnd"}, 150, 3},
        {{u"Func F()", u"ContinueCase", u"EndFunc", u"Switch 1", u"Case 1", u"F()", u"Case 2", u"EndSwitch"}, 181, 2},
        {{u"Func F()", u"While 1", u"ExitLoop 2", u"WEnd", u"EndFunc", u"While 1", u"AdlibRegister('F', 10)",
          u"Sleep(100)", u"WEnd"},
         150,
         3},
    };
    for (const Case& c : cases) {
        ResetErrors();
        RunScript(c.code);
        EXPECT_EQ(FirstError(), std::make_pair(c.id, c.line)) << Utf8(c.code[2]);
    }
}

TEST_F(FunctionsTest, WithObjectPerCall) {
    // Registers OBJCREATE with 1 to 4 arguments beside BEEP and BLOCKINPUT.
    AddStandIns({{u"OBJCREATE", 1, 4, ObjCreateBuiltin}});
    const ScriptCase cases[] = {
        {"a function starts without one",
         {u"Func F()", u"With $o", u"EndWith", u"EndFunc", u"$o = ObjCreate('x')", u"With $o", u"F()", u"EndWith",
          u"With $o", u"EndWith", u"ConsoleWrite('ok')"},
         "ok"},
        {"ExitLoop out of the With block ends it",
         {u"$o = ObjCreate('x')", u"While 1", u"With $o", u"ExitLoop", u"EndWith", u"WEnd", u"With $o", u"EndWith",
          u"ConsoleWrite('ok')"},
         "ok"},
        {"ContinueLoop out of the With block ends it",
         {u"$o = ObjCreate('x')", u"For $i = 1 To 2", u"With $o", u"ContinueLoop", u"EndWith", u"Next",
          u"ConsoleWrite('ok')"},
         "ok"},
        {"a loop inside the With block keeps it",
         {u"$o = ObjCreate('x')", u"With $o", u"While 1", u"ExitLoop", u"WEnd", u"ConsoleWrite('ok')", u"EndWith"},
         "ok"},
    };
    for (const ScriptCase& c : cases) EXPECT_EQ(Output(c.code), c.output) << c.name;
    // The caller's With block is back after the call, whatever the function did.
    ResetErrors();
    RunScript({u"Func F()", u"With $o", u"EndWith", u"EndFunc", u"$o = ObjCreate('x')", u"With $o", u"F()",
               u"With $o"});
    EXPECT_EQ(FirstError(), std::make_pair(168, int64_t{8}));
}

// The main script is run loop 1, so 1899 calls can be nested; the 1900th is
// refused with 154 and the script ends, without overflowing the stack. Code
// built at run time adds no level of its own, and its suppression of errors
// does not hide the 154 (no marker when the refused call is in such code).
TEST_F(FunctionsTest, RecursionLimit) {
    struct Case {
        const char* name;
        std::u16string start, recurse;
        // Where the marker sits on the refused line, or -1 for no marker. Column 7 is where R(
        // starts in 'Return R($n + 1)'.
        int64_t column;
    };
    const Case cases[] = {
        {"direct", u"R(1)", u"Return R($n + 1)", 7},
        {"begun inside Execute", u"Execute('R(1)')", u"Return R($n + 1)", 7},
        {"through Execute", u"R(1)", u"Return Execute('R(' & $n + 1 & ')')", -1},
        {"through Call, begun inside Execute", u"Execute('Call(\"R\", 1)')", u"Return Call('R', $n + 1)", -1},
    };
    // The cases run through OnBigStack with 1 << 30 bytes.
    OnBigStack(size_t{1} << 30, [&] {
        for (const Case& c : cases) {
            ResetErrors();
            Outcome outcome = RunScript({u"Func R($n)", u"If $n = 1899 Then ConsoleWrite('deepest ')", c.recurse,
                                         u"EndFunc", c.start, u"ConsoleWrite('not reached')"});
            EXPECT_EQ(outcome.output, "deepest ") << c.name;
            EXPECT_EQ(FirstError(), std::make_pair(154, int64_t{3})) << c.name;
            ASSERT_FALSE(errors.empty());
            EXPECT_EQ(errors[0].column, c.column) << c.name;
            EXPECT_EQ(outcome.exitCode, 1) << c.name;
            // After the refusal, the call depth and the suppression depth left by Execute have
            // both unwound to 0.
            EXPECT_EQ(interp.Run().depth, 0) << c.name;
            EXPECT_EQ(interp.Run().suppressionDepth, 0) << c.name;
        }
    });
}
