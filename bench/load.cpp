// Load benchmark: reads a 100,000-line source script from disk into the line
// store and tokenises it. Prints the milliseconds of each phase.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "host/error_report.h"
#include "platform/platform.h"
#include "source/lexer.h"
#include "source/script_reader.h"

using namespace korvex;

int main() {
    auto path = std::filesystem::temp_directory_path() / "korvex_load_bench.kvx";
    {
        // Binary mode keeps the "\r\n" breaks exactly as written.
        std::ofstream out(path, std::ios::binary);
        const char* lines[] = {
            "Local $result = StringReplace($text, \"a\", 'b', 0, 1) & @CRLF ; a comment\r\n",
            "If $i >= 10 And Not IsArray($list) Then $total += -2147483648 * 1.5e3\r\n",
            "$items[$i - 1] = MyHelper($obj.Property, 0xFF00FF, _\r\n    \"continued\")\r\n",
        };
        // Cycles through the three entries; the third is two physical lines joined by the "_"
        // continuation and comes 33,333 times, so the file holds 133,333 physical lines.
        for (int i = 0; i < 100000; ++i) out << lines[i % 3];
    }
    // The same tick-to-millisecond conversion the other benchmarks use.
    auto ms = [](int64_t from) {
        return 1000.0 * static_cast<double>(platform::PerformanceCounter() - from) /
               static_cast<double>(platform::PerformanceFrequency());
    };
    LineStore lines;
    ErrorReporter reporter(lines);
    ScriptReader reader(lines, reporter);
    RunMode mode = RunMode::ScriptFile;
    int64_t start = platform::PerformanceCounter();
    bool loaded = reader.LoadMainScript(Text::FromUtf8(path.string()), mode);
    double loadMs = ms(start);
    start = platform::PerformanceCounter();
    TokenCache tokens;
    // Tokenising runs only after a successful load, so `tokenised` false covers a failure of
    // either phase.
    bool tokenised = loaded && TokenizeScript(lines, tokens).ok;
    double tokenMs = ms(start);
    // Removed before the check, so the temporary script is gone on failure too.
    std::filesystem::remove(path);
    if (!tokenised) {
        std::puts("load bench: the script did not load");
        return 1;
    }
    std::printf("load %zu lines: read %.1f ms, tokenise %.1f ms, total %.1f ms\n", lines.LineCount(), loadMs,
                tokenMs, loadMs + tokenMs);
    return 0;
}
