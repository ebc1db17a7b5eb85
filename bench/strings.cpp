// String benchmark: building a text by appending (100,000 x 10 units), then
// on that 1,000,000-unit text StringReplace (exact and case-insensitive) and
// StringSplit 100 times each, StringRegExp on a short text and StringFormat
// 100,000 times each, all as script statements. bench/strings.py does the
// same in Python; its figures are printed alongside when python3 is found.
#include <cstdio>
#include <map>
#include <string>

#include "host/error_report.h"
#include "interp/interpreter.h"
#include "interp/library/builtins_registry.h"
#include "platform/platform.h"
#include "source/lexer.h"

using namespace korvex;

namespace {

struct Step {
    const char* name;
    const char16_t* line;
    int times;
};

constexpr Step kSteps[] = {
    {"build", u"$s &= 'abcdefghij'", 100000},
    {"replace_exact", u"$t = StringReplace($s, 'cde', 'XY', 0, 1)", 100},
    {"replace_nocase", u"$t = StringReplace($s, 'cde', 'XY')", 100},
    {"split", u"$a = StringSplit($s, 'j')", 100},
    {"regexp", u"$m = StringRegExp('key=value; other=thing', '(\\w+)=(\\w+)', 3)", 100000},
    {"format", u"$f = StringFormat('%05d|%-8s|%.3f', 42, 'name', 3.14159)", 100000},
};

double Milliseconds(int64_t from) {
    return 1000.0 * static_cast<double>(platform::PerformanceCounter() - from) /
           static_cast<double>(platform::PerformanceFrequency());
}

// "name milliseconds" lines from bench/strings.py, or nothing without python3.
std::map<std::string, double> PythonFigures() {
    std::string script = __FILE__;
    script.replace(script.size() - 3, 3, "py");
    std::map<std::string, double> figures;
    FILE* pipe = popen(("python3 '" + script + "' 2>/dev/null").c_str(), "r");
    if (!pipe) return figures;
    char name[64];
    double ms = 0;
    while (std::fscanf(pipe, "%63s %lf", name, &ms) == 2) figures[name] = ms;
    pclose(pipe);
    return figures;
}

}  // namespace

int main() {
    constexpr size_t kLines = std::size(kSteps) + 1;
    LineStore lines;
    ErrorReporter reporter(lines);
    TokenCache cache;
    cache.Allocate(kLines);
    for (size_t i = 0; i < kLines; ++i) {
        std::u16string code = i == 0 ? u"$s = ''" : kSteps[i - 1].line;
        lines.AppendLine(Text(code), static_cast<int32_t>(i + 1), LineStore::kNoFile);
        if (!TokenizeLine(i + 1, code, i + 1 == kLines, cache.MutableLine(i + 1)).ok) return 1;
    }
    Interpreter interp(reporter);
    interp.SetBuiltins(CoreBuiltins());
    interp.SetTokenCache(&cache);
    interp.ExecuteLine(1);

    std::map<std::string, double> python = PythonFigures();
    std::printf("%-16s %8s %9s %10s\n", "step", "times", "korvex ms", "python ms");
    for (size_t i = 0; i < std::size(kSteps); ++i) {
        int64_t start = platform::PerformanceCounter();
        for (int n = 0; n < kSteps[i].times; ++n) interp.ExecuteLine(i + 2);
        double ms = Milliseconds(start);
        if (interp.Stopping()) {
            std::printf("strings bench: step %s failed\n", kSteps[i].name);
            return 1;
        }
        auto found = python.find(kSteps[i].name);
        if (found != python.end())
            std::printf("%-16s %8d %9.1f %10.1f\n", kSteps[i].name, kSteps[i].times, ms, found->second);
        else
            std::printf("%-16s %8d %9.1f %10s\n", kSteps[i].name, kSteps[i].times, ms, "-");
    }
    return 0;
}
