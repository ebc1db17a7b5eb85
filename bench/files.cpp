// File benchmark: a text file of 50 MB written line by line (as FileWriteLine
// writes: each line with its break handed to the system in one write, nothing
// kept back in a buffer, so its floor is as many bare system writes, measured
// first) and read back line by line (as FileReadLine reads), in ANSI and in
// UTF-8, through TextFile; then a file of 100 MB read whole into
// one text and written whole from it, with the growth of the peak resident
// memory, which must stay near the size of that text (the file is never held
// a second time). bench/files.py does the same in Python, whose writes wait in
// a buffer; its figures are printed alongside when python3 is found.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench/python_figures.h"
#include "platform/platform.h"
#include "source/text_file.h"

using namespace korvex;

namespace {

constexpr int kLines = 1000000;  // of 52 bytes: 50 MB
constexpr int64_t kWholeBytes = 100 * 1024 * 1024;

double Milliseconds(int64_t from) {
    return 1000.0 * static_cast<double>(platform::PerformanceCounter() - from) /
           static_cast<double>(platform::PerformanceFrequency());
}

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

bool WriteLines(const Text& path, uint32_t encoding) {
    TextFile file;
    if (!file.Open(path, kTextWrite | encoding)) return false;
    char16_t line[64];
    for (int i = 0; i < kLines; ++i) {
        // 50 units, one of them beyond ASCII, then the break FileWriteLine adds.
        std::string ascii = std::to_string(1000000 + i) + ": the quick brown fox jumps over the lazy dog";
        size_t n = 0;
        for (char c : ascii.substr(0, 49)) line[n++] = static_cast<char16_t>(c);
        line[n++] = u'\u00E9';
        if (!file.WriteText(std::u16string_view(line, n), u"\r\n")) return false;
    }
    return true;
}

// The floor of writing line by line when every line reaches the system in
// its call: as many bare system writes of as many bytes, nothing encoded.
bool SystemWrites(const Text& path) {
    platform::File file;
    if (!file.Open(path.view(), platform::FileAccess::Write)) return false;
    std::string line(50, 'x');
    line += "\r\n";
    for (int i = 0; i < kLines; ++i) {
        if (!file.Write(line.data(), line.size())) return false;
    }
    return true;
}

int64_t ReadLines(const Text& path) {
    TextFile file;
    if (!file.Open(path)) return -1;
    Text line;
    int64_t units = 0;
    while (file.ReadLine(line) == TextFile::ReadResult::Line) units += static_cast<int64_t>(line.size());
    return units;
}

}  // namespace

int main() {
    std::string folder = (std::filesystem::temp_directory_path() / "korvex-bench-files-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    std::map<std::string, double> python = bench::PythonFigures(__FILE__, "'" + folder + "'");
    std::printf("%-18s %10s %10s\n", "step", "korvex ms", "python ms");
    auto report = [&](const char* name, double ms) {
        auto found = python.find(name);
        if (found != python.end()) std::printf("%-18s %10.1f %10.1f\n", name, ms, found->second);
        else std::printf("%-18s %10.1f %10s\n", name, ms, "-");
    };

    struct Encoding {
        const char* write;
        const char* read;
        uint32_t flag;
    };
    int64_t start = platform::PerformanceCounter();
    if (!SystemWrites(Text::FromUtf8(folder + "/system_writes"))) return 1;
    double floor = Milliseconds(start);
    report("system_writes", floor);
    for (Encoding e : {Encoding{"write_lines_ansi", "read_lines_ansi", 0}, Encoding{"write_lines_utf8", "read_lines_utf8", kTextUtf8NoBom}}) {
        Text path = Text::FromUtf8(folder + "/" + e.write);
        start = platform::PerformanceCounter();
        if (!WriteLines(path, e.flag)) return 1;
        double ms = Milliseconds(start);
        report(e.write, ms);
        std::printf("  %s / system_writes: %.2f\n", e.write, ms / floor);
        start = platform::PerformanceCounter();
        if (ReadLines(path) != int64_t{kLines} * 50) return 1;
        report(e.read, Milliseconds(start));
    }

    // One text of 100 MB read whole, then written whole.
    Text whole = Text::FromUtf8(folder + "/whole");
    {
        std::string block(1024 * 1024, 'x');
        std::FILE* f = std::fopen((folder + "/whole").c_str(), "wb");
        for (int64_t i = 0; i < kWholeBytes / static_cast<int64_t>(block.size()); ++i) std::fwrite(block.data(), 1, block.size(), f);
        std::fclose(f);
    }
    double before = PeakMegabytes();
    start = platform::PerformanceCounter();
    TextFile file;
    Text text;
    if (!file.Open(whole) || file.ReadText(INT64_MAX, text) != kWholeBytes) return 1;
    file.Close();
    report("read_whole_100mb", Milliseconds(start));
    double afterRead = PeakMegabytes();
    start = platform::PerformanceCounter();
    if (!file.Open(whole, kTextWrite | kTextUtf8NoBom) || !file.WriteText(text.view())) return 1;
    file.Close();
    report("write_whole_100mb", Milliseconds(start));
    std::printf("peak memory growth: reading %.0f MB, writing %.0f MB, for a text of %.0f MB\n", afterRead - before,
                PeakMegabytes() - afterRead, static_cast<double>(text.size() * 2) / 1048576.0);

    std::filesystem::remove_all(folder);
    return 0;
}
