// The expression compiler against the token walker: the same line gives the
// same value, stopping token, calls and error, on its first run (compiled)
// and on later ones (from the kept program).
#include <gtest/gtest.h>

#include <string>

#include "interp/evaluator.h"
#include "tests/unit/interp/interp_fixture.h"

using namespace korvex;
using namespace korvex::test;

namespace {

class CompilerTest : public InterpTest {
protected:
    CompilerTest() {
        EXPECT_TRUE(RunAll({u"$x = 2", u"$zero = 0", u"$one = 1", u"$s = 'Abc'"})) << ErrorText();
    }

    // Evaluates line 1 as it stands: the value and where it stopped, or the
    // error, and how many calls the counting built-in saw.
    std::string EvaluateLoaded() {
        ResetErrors();
        calls = 0;
        interp.SetCurrentLine(1);
        size_t position = 0;
        Variant result;
        // After a failure the statement is abandoned: where it stopped does not matter.
        std::string outcome = EvaluateExpression(interp, cache.Line(1), position, result)
                                  ? Show(result) + " at token " + std::to_string(position)
                                  : ErrorText();
        return outcome + ", calls " + std::to_string(calls);
    }
};

TEST_F(CompilerTest, CompiledRunsMatchTheWalker) {
    const char16_t* const cases[] = {
        u"1 + 2 * 3 - 4 / 8",
        u"(1 + 2) * 3 ^ 2 & 'x'",
        u"-$x ^ 2 + Not $zero",
        u"2147483647 + 1",
        u"-2147483647 - 2",
        u"65536 * 65536",
        u"$x < 3 And $one >= 1 And $x <> 2",
        u"$s = 'ABC' Or $s == 'ABC'",
        u"0 And Beep(5)",
        u"1 Or Beep() = 1 And Beep()",
        u"0 And Beep() Or Beep(7)",
        u"Beep(2) + Beep(3) * $x",
        u"Beep(Beep(4) - 1) > 2",
        u"1 + $x Then",
        u"$undeclared + Beep()",
        u"Beep() + $undeclared",
        u"Beep() & @nosuch",
        u"1 2",
        u"(1 + 2",
        u"0 And 1 += 2",
        u"Beep(1,",
    };
    for (const char16_t* expression : cases) {
        interp.Compiled().SetMode(CompiledCode::Mode::Off);
        Load({expression});
        std::string walked = EvaluateLoaded();
        interp.Compiled().SetMode(CompiledCode::Mode::CacheLines);
        Load({expression});
        EXPECT_EQ(EvaluateLoaded(), walked) << Utf8(expression) << " (first run)";
        EXPECT_EQ(EvaluateLoaded(), walked) << Utf8(expression) << " (kept program)";
    }
}

// A line the token cache replaces is compiled again, even where the new
// tokens sit at the old ones' address.
TEST_F(CompilerTest, ChangedLinesAreCompiledAgain) {
    Load({u"1 + 2"});
    CompiledExpression program;
    EXPECT_TRUE(CompileExpression(interp, cache.Line(1), 0, kNoEndPosition, program));
    EXPECT_EQ(EvaluateLoaded(), "Int32:3 at token 3, calls 0");
    cache.MutableLine(1).clear();
    TokenizeLine(1, u"$x * 10 - 1", true, cache.MutableLine(1));
    EXPECT_EQ(EvaluateLoaded(), "Int32:19 at token 5, calls 0");
}

}  // namespace
