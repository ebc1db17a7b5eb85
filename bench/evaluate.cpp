// Evaluator benchmark: the statements of a counting loop run 10,000,000
// times ("$i += 1" and the condition "$i < 10000000"), and 1,000,000
// built-in calls as statements. The loop statement itself is not there yet,
// so this measures what one turn of such a loop costs the evaluator.
#include <cstdio>
#include <string>

#include "host/error_report.h"
#include "interp/evaluator.h"
#include "interp/interpreter.h"
#include "interp/library/builtins_registry.h"
#include "platform/platform.h"
#include "source/lexer.h"

using namespace korvex;

namespace {

// Divides the counter ticks since `from` by the ticks per second, then scales to milliseconds.
double Milliseconds(int64_t from) {
    return 1000.0 * static_cast<double>(platform::PerformanceCounter() - from) /
           static_cast<double>(platform::PerformanceFrequency());
}

}  // namespace

int main() {
    // Each entry becomes the line numbered by its index plus one, so ExecuteLine(n) and
    // cache.Line(n) below refer to these by 1 to 5.
    const std::u16string code[] = {u"$i = 0", u"$i += 1", u"$i < 10000000", u"DummySpeedTest($i, 'text', 1.5)",
                                   u"$s = $i * 2 + ($i - 1) / 3 & 'x'"};
    constexpr size_t kLines = std::size(code);
    LineStore lines;
    ErrorReporter reporter(lines);
    TokenCache cache;
    cache.Allocate(kLines);
    for (size_t i = 0; i < kLines; ++i) {
        lines.AppendLine(Text(code[i]), static_cast<int32_t>(i + 1), LineStore::kNoFile);
        // Only the fifth line is tokenised as the last one of the script.
        if (!TokenizeLine(i + 1, code[i], i + 1 == kLines, cache.MutableLine(i + 1)).ok) return 1;
    }
    Interpreter interp(reporter);
    interp.SetBuiltins(CoreBuiltins());
    interp.SetTokenCache(&cache);
    // Sets $i to 0 before timing, so the loop below runs exactly 10,000,000 turns.
    interp.ExecuteLine(1);

    int64_t start = platform::PerformanceCounter();
    bool running = true;
    while (running) {
        interp.ExecuteLine(2);
        size_t position = 0;
        if (!EvaluateCondition(interp, cache.Line(3), position, running)) return 1;
    }
    double loopMs = Milliseconds(start);

    start = platform::PerformanceCounter();
    for (int i = 0; i < 1000000; ++i) interp.ExecuteLine(4);
    double callMs = Milliseconds(start);

    start = platform::PerformanceCounter();
    for (int i = 0; i < 1000000; ++i) interp.ExecuteLine(5);
    double mixedMs = Milliseconds(start);

    // Checked once after all three phases, so a failure in any of them is reported only here.
    if (interp.Stopping()) {
        std::puts("evaluate bench: a line failed");
        return 1;
    }
    // 1e6 ns per ms over 1e7 turns: 500 ms prints 50.0 ns per turn.
    std::printf("counting loop body x 10,000,000: %.0f ms (%.1f ns per turn)\n", loopMs, loopMs * 1e6 / 1e7);
    std::printf("built-in call statement x 1,000,000: %.0f ms\n", callMs);
    std::printf("arithmetic and concatenation x 1,000,000: %.0f ms\n", mixedMs);
    return 0;
}
