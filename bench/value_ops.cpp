// Value operations that allocate: appending with &= (text and numbers),
// growing an array one row per ReDim against doubling it, and a regular
// expression matched in a loop with the same pattern. Each line runs from
// cached tokens; compare the figures of one run, and the same figures before
// and after a change.
#include <cstdio>
#include <string>
#include <vector>

#include "host/error_report.h"
#include "interp/interpreter.h"
#include "interp/library/builtins_registry.h"
#include "platform/platform.h"
#include "source/lexer.h"

using namespace korvex;

namespace {

// Runs `setup` once, then `loop` `times` times; milliseconds for the loop,
// or -1 when a line failed.
double Measure(const std::vector<std::u16string>& setup, const std::u16string& loop, int times) {
    std::vector<std::u16string> code = setup;
    code.push_back(loop);
    LineStore lines;
    ErrorReporter reporter(lines);
    TokenCache cache;
    cache.Allocate(code.size());
    for (size_t i = 0; i < code.size(); ++i) {
        lines.AppendLine(Text(code[i]), static_cast<int32_t>(i + 1), LineStore::kNoFile);
        if (!TokenizeLine(i + 1, code[i], i + 1 == code.size(), cache.MutableLine(i + 1)).ok) return -1;
    }
    Interpreter interp(reporter);
    interp.SetBuiltins(CoreBuiltins());
    interp.SetTokenCache(&cache);
    for (size_t i = 0; i < setup.size(); ++i)
        if (!interp.ExecuteLine(i + 1)) return -1;
    int64_t start = platform::PerformanceCounter();
    for (int i = 0; i < times; ++i)
        if (!interp.ExecuteLine(code.size())) return -1;
    int64_t ticks = platform::PerformanceCounter() - start;
    return 1000.0 * static_cast<double>(ticks) / static_cast<double>(platform::PerformanceFrequency());
}

void Report(const char* what, double ms, int times) {
    std::printf("%-48s %9.2f ms  %7.3f us each\n", what, ms, 1000.0 * ms / times);
}

}  // namespace

int main() {
    const int appends = 200000;
    double text = Measure({u"$s = \"\""}, u"$s &= \"abc\"", appends);
    double textQuarter = Measure({u"$s = \"\""}, u"$s &= \"abc\"", appends / 4);
    double number = Measure({u"$s = \"\"", u"$i = 123456"}, u"$s &= $i", appends);
    double concat = Measure({u"$i = 123456"}, u"$t = \"n\" & $i", appends);

    // 10,000 rows one ReDim at a time, against doubling to 16,384 rows.
    double byOne = Measure({u"Dim $a[1]"}, u"ReDim $a[UBound($a) + 1]", 9999);
    double doubling = Measure({u"Dim $a[1]"}, u"ReDim $a[UBound($a) * 2]", 14);

    const int matches = 100000;
    double regex = Measure({u"$s = \"order 2031-0457 sent\""}, u"$r = StringRegExp($s, \"(\\d+)-(\\d+)\", 1)", matches);

    if (text < 0 || textQuarter < 0 || number < 0 || concat < 0 || byOne < 0 || doubling < 0 || regex < 0) {
        std::puts("value ops bench: a line failed");
        return 1;
    }
    Report("$s &= \"abc\" (200,000 times)", text, appends);
    std::printf("  against 50,000 times: ratio %.1f (4 when appending is linear)\n", text / textQuarter);
    Report("$s &= $i, an Int32 (200,000 times)", number, appends);
    Report("$t = \"n\" & $i, an Int32 (200,000 times)", concat, appends);
    Report("ReDim one row more, 10,000 rows", byOne, 9999);
    Report("ReDim doubling, 16,384 rows", doubling, 14);
    std::printf("  one row at a time against doubling: ratio %.1f\n", byOne / doubling);
    Report("StringRegExp, same pattern (100,000 times)", regex, matches);
    return 0;
}
