// Local variables in frame slots: layouts that grow while the script runs,
// resolutions kept across calls, aliases into the slots of outer frames.
#include <gtest/gtest.h>

#include "tests/unit/interp/script_fixture.h"

using namespace korvex;
using namespace korvex::test;

namespace {

class FramesTest : public ScriptTest {};

}  // namespace

TEST_F(FramesTest, LocalSlots) {
    const ScriptCase cases[] = {
        // The slot of $x exists in every call, but is a variable only in the
        // calls whose Local ran: the others read the global.
        {"a Local that runs in some calls only",
         {u"Global $x = 'g'", u"Func F($k)", u"If $k Then Local $x = 'l'", u"ConsoleWrite($x)", u"EndFunc",
          u"F(0)", u"F(1)", u"F(0)", u"ConsoleWrite($x)"},
         "glgg"},
        {"a local made by Assign after the name was read as a global",
         {u"$y = 'g'", u"Func G()", u"ConsoleWrite($y & IsDeclared('y'))", u"Assign('y', 'l', 1)",
          u"ConsoleWrite($y & Eval('y') & IsDeclared('y'))", u"EndFunc", u"G()", u"G()", u"ConsoleWrite($y)"},
         "g1ll-1g1ll-1g"},
        {"Assign and Eval on a local already read",
         {u"Func F()", u"Local $a = 1", u"ConsoleWrite($a)", u"Assign('a', 2)",
          u"ConsoleWrite($a & Eval('a') & IsDeclared('a'))", u"Assign('a', 3, 2)", u"ConsoleWrite($a)", u"EndFunc",
          u"F()", u"ConsoleWrite($a & IsDeclared('a'))"},
         "122-1231"},
        {"a local created by assignment in a later call",
         {u"Func F($k)", u"If $k Then $n = $k", u"ConsoleWrite(IsDeclared('n'))", u"EndFunc", u"F(0)", u"F(5)",
          u"F(0)"},
         "0-10"},
        {"a Global declared inside a function",
         {u"Func F()", u"Global $g = 5", u"EndFunc", u"Func G()", u"Return $g", u"EndFunc", u"F()",
          u"ConsoleWrite(G() & $g & IsDeclared('g'))"},
         "551"},
        // Each call's $here is a slot of its own frame; the callee writes it
        // through a ByRef alias while deeper frames push slots above it.
        {"recursion with ByRef into the caller's slot",
         {u"Func Down($n, ByRef $acc)", u"Local $here = 0", u"If $n > 0 Then Down($n - 1, $here)",
          u"$acc = $here + $n", u"EndFunc", u"$total = 0", u"Down(4, $total)", u"ConsoleWrite($total)"},
         "10"},
        {"Static in recursive calls",
         {u"Func S($n)", u"Static $count = 0", u"$count += 1", u"If $n > 0 Then S($n - 1)", u"Return $count",
          u"EndFunc", u"ConsoleWrite(S(3) & S(0))"},
         "45"},
        {"Call binds by name into a frame of its own",
         {u"Func Twice(ByRef $v)", u"$v *= 2", u"Return $v", u"EndFunc", u"$w = 4",
          u"ConsoleWrite(Call('Twice', $w) & $w)"},
         "84"},
    };
    for (const ScriptCase& c : cases) EXPECT_EQ(Output(c.code), c.output) << c.name;
}
