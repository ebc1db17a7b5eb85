// Array copy benchmark: assigns an array to another variable 1,000 times and
// passes it to a built-in 1,000 times, for a 10-element and a
// 1,000,000-element array. Copies share the elements until one side writes,
// so both sizes should take about the same time; the ratio is printed.
#include <cstdio>
#include <string>

#include "host/error_report.h"
#include "interp/interpreter.h"
#include "interp/library/builtins_registry.h"
#include "platform/platform.h"
#include "source/lexer.h"

using namespace korvex;

namespace {

double Milliseconds(int64_t from) {
    return 1000.0 * static_cast<double>(platform::PerformanceCounter() - from) /
           static_cast<double>(platform::PerformanceFrequency());
}

// Milliseconds for 1,000 runs of each copying line after `Dim $a[size]`.
bool Measure(int size, double& assignMs, double& argumentMs) {
    LineStore lines;
    ErrorReporter reporter(lines);
    const std::u16string code[] = {
        u"Dim $a[" + std::u16string(Text::FromUtf8(std::to_string(size)).view()) + u"]",
        u"$b = $a",
        u"$n = UBound($a)",
    };
    TokenCache cache;
    cache.Allocate(3);
    for (size_t i = 0; i < 3; ++i) {
        lines.AppendLine(Text(code[i]), static_cast<int32_t>(i + 1), LineStore::kNoFile);
        if (!TokenizeLine(i + 1, code[i], i == 2, cache.MutableLine(i + 1)).ok) return false;
    }
    Interpreter interp(reporter);
    interp.SetBuiltins(CoreBuiltins());
    interp.SetTokenCache(&cache);
    if (!interp.ExecuteLine(1)) return false;
    int64_t start = platform::PerformanceCounter();
    for (int i = 0; i < 1000; ++i) interp.ExecuteLine(2);
    assignMs = Milliseconds(start);
    start = platform::PerformanceCounter();
    for (int i = 0; i < 1000; ++i) interp.ExecuteLine(3);
    argumentMs = Milliseconds(start);
    return !interp.Stopping();
}

}  // namespace

int main() {
    double smallAssign = 0, smallArgument = 0, largeAssign = 0, largeArgument = 0;
    if (!Measure(10, smallAssign, smallArgument) || !Measure(1000000, largeAssign, largeArgument)) {
        std::puts("array copy bench: a line failed");
        return 1;
    }
    std::printf("1,000 assignments: 10 elements %.3f ms, 1,000,000 elements %.3f ms (ratio %.2f)\n", smallAssign,
                largeAssign, largeAssign / smallAssign);
    std::printf("1,000 argument passes: 10 elements %.3f ms, 1,000,000 elements %.3f ms (ratio %.2f)\n", smallArgument,
                largeArgument, largeArgument / smallArgument);
    return 0;
}
