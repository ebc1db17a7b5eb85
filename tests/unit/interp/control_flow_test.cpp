// Block statements run as whole scripts: If, While, Do, For, For ... In,
// Select, Switch, ContinueCase, ExitLoop, ContinueLoop, Exit, and the errors
// they raise at run time.
#include <gtest/gtest.h>

#include "tests/unit/interp/script_fixture.h"

using namespace korvex;
using namespace korvex::test;

namespace {

class ControlFlowTest : public ScriptTest {};

}  // namespace

// Each case gives a label, the script's lines and the console text the whole run must write; the
// label names the failing case. Some traces: with Step -3 the values are 10, 7, 4, 1, and the next
// one, -2, is below the limit. In the ExitLoop 2 case, $i = 1, $j = 1 writes '11 ' and $j = 2
// leaves both loops, so only 'out' follows. In ContinueLoop 2, each $i writes its $j = 1 pair
// before $j = 2 steps the For, giving '11 21 '.
TEST_F(ControlFlowTest, Statements) {
    // The first case expects 'a0': the trailing @error of 0 shows that the ElseIf condition after
    // the chosen branch left nothing behind. The two-dimensional For ... In case expects no pass
    // through the body and '[]', so the loop variable ends up empty rather than keeping 5.
    const ScriptCase cases[] = {
        {"chosen If branch skips later conditions",
         {u"$a = 1", u"If $a Then", u"ConsoleWrite('a')", u"ElseIf Beep() Then", u"ConsoleWrite('b')", u"Else",
          u"ConsoleWrite('c')", u"EndIf", u"ConsoleWrite(@error)"},
         "a0"},
        {"ElseIf and Else",
         {u"For $i = 1 To 3", u"If $i = 1 Then", u"ConsoleWrite('x')", u"ElseIf $i = 2 Then", u"ConsoleWrite('y')",
          u"Else", u"ConsoleWrite('z')", u"EndIf", u"Next"},
         "xyz"},
        {"no branch taken", {u"If 0 Then", u"ConsoleWrite('no')", u"EndIf", u"ConsoleWrite('end')"}, "end"},
        {"one-line If", {u"If 1 Then ConsoleWrite('y')", u"If 0 Then ConsoleWrite('n')"}, "y"},
        {"While 0 never runs", {u"While 0", u"ConsoleWrite('no')", u"WEnd", u"ConsoleWrite('done')"}, "done"},
        {"While", {u"$i = 0", u"While $i < 3", u"$i += 1", u"ConsoleWrite($i)", u"WEnd"}, "123"},
        {"Do runs at least once", {u"$i = 5", u"Do", u"ConsoleWrite($i)", u"$i += 1", u"Until $i > 3"}, "5"},
        {"For leaves the variable past the limit", {u"For $i = 1 To 3", u"Next", u"ConsoleWrite($i)"}, "4"},
        {"For that never runs", {u"For $i = 3 To 1", u"ConsoleWrite('no')", u"Next", u"ConsoleWrite($i)"}, "3"},
        {"negative Step", {u"For $i = 10 To 1 Step -3", u"ConsoleWrite($i & ' ')", u"Next"}, "10 7 4 1 "},
        {"String bounds make a Double", {u"For $i = '1' To '3'", u"Next", u"ConsoleWrite(VarGetType($i))"}, "Double"},
        {"the limit is read once",
         {u"$n = 2", u"For $i = 1 To $n", u"$n = 10", u"ConsoleWrite($i)", u"Next"},
         "12"},
        {"For over an array element",
         {u"Dim $a[2]", u"For $a[1] = 1 To 2", u"Next", u"ConsoleWrite($a[1])"},
         "3"},
        {"For ... In walks a copy",
         {u"Dim $a[3] = [1, 2, 3]", u"For $v In $a", u"$a[2] = 9", u"ConsoleWrite($v)", u"Next"},
         "123"},
        {"For ... In over a two-dimensional array",
         {u"Dim $m[2][2]", u"$v = 5", u"For $v In $m", u"ConsoleWrite('no')", u"Next", u"ConsoleWrite('[' & $v & ']')"},
         "[]"},
        {"Select takes the first true Case only",
         {u"Select", u"Case 1", u"ConsoleWrite('a')", u"Case 1", u"ConsoleWrite('b')", u"EndSelect"},
         "a"},
        {"Select without a match",
         {u"Select", u"Case 0", u"ConsoleWrite('a')", u"EndSelect", u"ConsoleWrite('z')"},
         "z"},
        {"Switch ranges and lists; later values unevaluated",
         {u"Switch 5", u"Case 1 To 4, 6", u"ConsoleWrite('a')", u"Case 5, Beep()", u"ConsoleWrite('b')", u"EndSwitch",
          u"ConsoleWrite(@error)"},
         "b0"},
        {"Switch compares text without case",
         {u"Switch 'a'", u"Case 'B'", u"ConsoleWrite('b')", u"Case 'A'", u"ConsoleWrite('a')", u"EndSwitch"},
         "a"},
        {"Case Else", {u"Switch 9", u"Case 1", u"Case Else", u"ConsoleWrite('else')", u"EndSwitch"}, "else"},
        {"ContinueCase runs the next body untested",
         {u"Switch 1", u"Case 1", u"ConsoleWrite('1')", u"ContinueCase", u"Case 2", u"ConsoleWrite('2')", u"Case 3",
          u"ConsoleWrite('3')", u"EndSwitch"},
         "12"},
        {"ContinueCase in the last Case",
         {u"Select", u"Case 1", u"ContinueCase", u"EndSelect", u"ConsoleWrite('end')"},
         "end"},
        {"ContinueCase from inside a loop in the Case",
         {u"Select", u"Case 1", u"While 1", u"ContinueCase", u"WEnd", u"Case 0", u"ConsoleWrite('next')", u"EndSelect"},
         "next"},
        {"ExitLoop 2 from a Select in two loops",
         {u"For $i = 1 To 3", u"For $j = 1 To 3", u"Select", u"Case $j = 2", u"ExitLoop 2", u"EndSelect",
          u"ConsoleWrite($i & $j & ' ')", u"Next", u"Next", u"ConsoleWrite('out')"},
         "11 out"},
        {"ExitLoop 0 does nothing",
         {u"For $i = 1 To 2", u"ExitLoop 0", u"ConsoleWrite($i)", u"Next"},
         "12"},
        {"ContinueLoop steps the For variable",
         {u"For $i = 1 To 4", u"If Mod($i, 2) Then ContinueLoop", u"ConsoleWrite($i)", u"Next"},
         "24"},
        {"ContinueLoop 2 continues the outer loop",
         {u"For $i = 1 To 2", u"$j = 0", u"While 1", u"$j += 1", u"If $j = 2 Then ContinueLoop 2",
          u"ConsoleWrite($i & $j & ' ')", u"WEnd", u"Next"},
         "11 21 "},
        {"ContinueLoop in Do tests Until",
         {u"$i = 0", u"Do", u"$i += 1", u"If $i = 2 Then ContinueLoop", u"ConsoleWrite($i)", u"Until $i = 3"},
         "13"},
        {"a Func line is passed over",
         {u"ConsoleWrite('a')", u"Func F()", u"ConsoleWrite('in')", u"EndFunc", u"ConsoleWrite('b')"},
         "ab"},
        {"Exit ends at once", {u"ConsoleWrite('a')", u"Exit", u"ConsoleWrite('b')"}, "a"},
    };
    // EXPECT_EQ does not stop the loop, so every case is checked even after one fails.
    for (const ScriptCase& c : cases) EXPECT_EQ(Output(c.code), c.output) << c.name;
}

// The exit code follows Exit's argument. A number is passed on, text that is not a number gives 0,
// and a script that ends on a runtime error (here an undeclared variable) gives 1.
TEST_F(ControlFlowTest, ExitCode) {
    EXPECT_EQ(RunScript({u"Exit 3"}).exitCode, 3);
    EXPECT_EQ(RunScript({u"Exit"}).exitCode, 0);
    EXPECT_EQ(RunScript({u"Exit 'x'"}).exitCode, 0);
    EXPECT_EQ(RunScript({u"$x = $nosuch"}).exitCode, 1);
    // With SetExitCode on, the codes of runtime errors are reserved.
    interp.Options().setExitCode = true;
    // With setExitCode on, 2147479551 still passes through unchanged, while 2147479552, one
    // higher, is refused below.
    EXPECT_EQ(RunScript({u"Exit 2147479551"}).exitCode, 2147479551);
    RunScript({u"Exit 2147479552"});
    EXPECT_EQ(FirstError(), std::make_pair(185, int64_t{1}));
}

TEST_F(ControlFlowTest, RuntimeErrors) {
    struct ErrorCase {
        std::vector<std::u16string> code;
        int32_t id;
        int64_t line;
    };
    const ErrorCase cases[] = {
        {{u"If 1 Then", u"Else", u"Else", u"EndIf"}, 118, 3},
        {{u"If 0 Then", u"ElseIf 1", u"EndIf"}, 161, 2},
        {{u"If 0 Then", u"ElseIf 1 Then 2", u"EndIf"}, 114, 2},
        {{u"If 1 Else"}, 161, 1},
        {{u"While 1 2", u"WEnd"}, 110, 1},
        {{u"While 1", u"ExitLoop 1 Then", u"WEnd"}, 114, 2},
        {{u"Select", u"EndSelect"}, 160, 1},
        {{u"Switch 1", u"EndSwitch"}, 180, 1},
        {{u"Switch", u"Case 1", u"EndSwitch"}, 110, 1},
        {{u"Switch 2", u"Case 1 Then", u"EndSwitch"}, 114, 2},
        {{u"Select", u"Case Else 1", u"EndSelect"}, 114, 2},
        {{u"For $i = 1 Step 2", u"Next"}, 148, 1},
        {{u"For $i Then 1 To 2", u"Next"}, 148, 1},
        {{u"Const $c = 1", u"For $c = 1 To 2", u"Next"}, 163, 2},
        {{u"For $v In 5", u"Next"}, 169, 1},
        {{u"While 1", u"ContinueCase", u"WEnd"}, 181, 2},
        {{u"With $x", u"EndWith"}, 121, 1},
        {{u"$x = 1", u"With $x", u"EndWith"}, 165, 2},
        {{u"Return 1"}, 129, 1},
        {{u"Then"}, 129, 1},
        {{u"Exit 1 Then"}, 114, 1},
    };
    for (const ErrorCase& c : cases) {
        // ResetErrors clears what the previous case raised, so FirstError sees only this script's
        // error. The failure message shows the script's first line to identify the case.
        ResetErrors();
        RunScript(c.code);
        EXPECT_EQ(FirstError(), std::make_pair(c.id, c.line)) << Utf8(c.code.front());
    }
}
