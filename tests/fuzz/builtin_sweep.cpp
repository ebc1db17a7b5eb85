// Hostile-argument sweep of the built-ins the native core has: every
// built-in of the table, every argument position, every value of
// tools/sweep_values.txt (empty and 10 MB texts, NUL and lone surrogates,
// 0, -1, 2^31, 2^63, +-1e308, NaN, Default, arrays for scalars, device names,
// wildcards, 40,000-unit paths). The other positions hold the benign 1.
// The values are made once; each call runs in a forked child with a
// processor-time limit (--timeout, 20 s) and an alarm at six times that, while
// the parent watches the child's resident memory. A call ends as ok, a script
// error (a reported run-time error), a crash (a signal, or a report of
// ASan/UBSan), a hang (a limit passed; waited for the built-ins the values
// file says wait by design) or memory (over 2 GB: the child is killed).
// Built-ins without a handler in the native core count as not built.
// tools/sweep.py runs the same values against korvex.exe.
//
// Built natively with the unit tests (ASan/UBSan), not run by ./test:
//   ninja -C build/native korvex_fuzz_builtin_sweep
//   build/native/korvex_fuzz_builtin_sweep [--quick] [--timeout S] [--values FILE] [NAME...]
// NAME selects built-ins whose name contains it (any case). It prints a line
// per finding with the script that reproduces it, and a summary table; the
// exit code is 1 when anything crashed, hung or ran out of memory.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/error_report.h"
#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "interp/library/builtins_registry.h"
#include "interp/statements.h"
#include "source/lexer.h"

using namespace korvex;

namespace {

constexpr int64_t kMemoryLimit = int64_t{2} << 30;
// The positions that take the hostile value, and the argument count a call
// needs for it, go up to this; a built-in with more arguments gets one more
// call that fills all of them.
constexpr int32_t kMaxSweptPosition = 8;
// The wall-clock limit of a call, in processor-time limits.
constexpr int kWallFactor = 6;

// How a child ends: its exit codes, chosen clear of the sanitizers' 1.
enum ChildExit { kExitOk = 10, kExitScriptError = 11 };

enum class Outcome { Ok, ScriptError, Crash, Hang, Waited, Memory, NotBuilt, Count };
const char* const kOutcomeNames[] = {"ok", "script errors", "crashes", "hangs", "waited", "memory", "not built"};

struct HostileValue {
    std::string label;
    bool quick = false;
    std::string statement;  // defines $v
};

struct SweepFile {
    std::vector<HostileValue> values;
    std::set<std::string> waits;  // built-ins that wait by design
    std::set<std::string> skips;  // never called
};

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "label | q | statement" rows, and "@waits NAME..." / "@skip NAME..." /
// "@reset NAME..." lists (the last only matters under Wine).
SweepFile ReadSweepFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(2);
    }
    SweepFile file;
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '@') {
            std::istringstream words(line);
            std::string list, name;
            words >> list;
            while (words >> name) {
                if (list == "@waits") file.waits.insert(Upper(name));
                if (list == "@skip") file.skips.insert(Upper(name));
            }
            continue;
        }
        size_t bar1 = line.find('|'), bar2 = line.find('|', bar1 + 1);
        if (bar1 == std::string::npos || bar2 == std::string::npos) continue;
        file.values.push_back({Trim(line.substr(0, bar1)), Trim(line.substr(bar1 + 1, bar2 - bar1 - 1)) == "q",
                               Trim(line.substr(bar2 + 1))});
    }
    return file;
}

std::string Utf8Name(std::u16string_view name) { return Text(name).ToUtf8(); }

// "$r = NAME(1, $v, 1)": `count` arguments, the hostile one at `position` (1-based).
std::string CallLine(const std::string& name, int32_t count, int32_t position) {
    std::string line = "$r = " + name + "(";
    for (int32_t i = 1; i <= count; ++i) {
        if (i > 1) line += ", ";
        line += i == position ? "$v" : "1";
    }
    return line + ")";
}

// Runs one statement; false when it reported an error.
bool RunStatement(Interpreter& interp, const std::string& code, bool& reported) {
    TokenList tokens;
    if (!TokenizeLine(0, Text::FromUtf8(code).view(), false, tokens).ok) return false;
    reported = false;
    interp.Run().stopRequested = false;
    interp.SetCurrentLine(0);
    size_t nextLine = 0;
    ExecuteStatement(interp, tokens, nextLine);
    return !reported;
}

// The child runs the call on the parent's interpreter, where $v already
// holds the value: copies of the parent's texts cost nothing until written.
[[noreturn]] void RunChild(Interpreter& interp, bool& reported, const std::string& call, int timeoutSeconds,
                           const std::string& errorFile) {
    FILE* err = std::freopen(errorFile.c_str(), "w", stderr);
    (void)err;
    FILE* out = std::freopen("/dev/null", "w", stdout);
    (void)out;
    FILE* in = std::freopen("/dev/null", "r", stdin);
    (void)in;
    // A hang that spins ends at the processor-time limit; one that blocks,
    // at the alarm. The machine may be shared, so the wall-clock allowance
    // is wider than the processor one.
    rlimit cpu{static_cast<rlim_t>(timeoutSeconds), static_cast<rlim_t>(timeoutSeconds + 1)};
    setrlimit(RLIMIT_CPU, &cpu);
    alarm(static_cast<unsigned>(timeoutSeconds * kWallFactor));
    bool ok = RunStatement(interp, call, reported);
    std::fflush(stderr);
    std::_Exit(ok ? kExitOk : kExitScriptError);
}

int64_t ResidentBytes(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
    std::ifstream statm(path);
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

std::string FirstLines(const std::string& path, int count) {
    std::ifstream in(path);
    std::string line, text;
    while (count > 0 && std::getline(in, line)) {
        if (line.find("ERROR") != std::string::npos || line.find("runtime error") != std::string::npos ||
            line.find("#") != std::string::npos || line.find("SUMMARY") != std::string::npos) {
            text += "      " + line + "\n";
            --count;
        }
    }
    return text;
}

struct Finding {
    Outcome outcome;
    std::string detail;
    std::string script;
};

Outcome RunOne(Interpreter& interp, bool& reported, const std::string& call, bool waits, int timeoutSeconds,
               const std::string& errorFile, std::string& detail) {
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(2);
    }
    if (pid == 0) RunChild(interp, reported, call, timeoutSeconds, errorFile);
    int wallSeconds = timeoutSeconds * kWallFactor + 5;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wallSeconds);
    int64_t peak = 0;
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        peak = std::max(peak, ResidentBytes(pid));
        bool late = std::chrono::steady_clock::now() > deadline;
        if (peak > kMemoryLimit || late) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            if (peak > kMemoryLimit) {
                detail = "resident memory passed " + std::to_string(peak >> 20) + " MB";
                return Outcome::Memory;
            }
            detail = "still running after " + std::to_string(wallSeconds) + " s";
            return waits ? Outcome::Waited : Outcome::Hang;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFSIGNALED(status)) {
        if (WTERMSIG(status) == SIGALRM || WTERMSIG(status) == SIGXCPU) {
            detail = WTERMSIG(status) == SIGXCPU
                         ? "no end within " + std::to_string(timeoutSeconds) + " s of processor time"
                         : "no end within " + std::to_string(timeoutSeconds * kWallFactor) + " s";
            return waits ? Outcome::Waited : Outcome::Hang;
        }
        detail = std::string("signal ") + strsignal(WTERMSIG(status)) + "\n" + FirstLines(errorFile, 8);
        return Outcome::Crash;
    }
    int code = WEXITSTATUS(status);
    if (code == kExitOk) return Outcome::Ok;
    if (code == kExitScriptError) return Outcome::ScriptError;
    detail = "exit " + std::to_string(code) + "\n" + FirstLines(errorFile, 8);
    return Outcome::Crash;
}

}  // namespace

int main(int argc, char** argv) {
    std::string valuesPath = KORVEX_SWEEP_VALUES;
    bool quick = false;
    int timeoutSeconds = 20;
    std::vector<std::string> filters;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--quick") quick = true;
        else if (arg == "--timeout" && i + 1 < argc) timeoutSeconds = std::atoi(argv[++i]);
        else if (arg == "--values" && i + 1 < argc) valuesPath = argv[++i];
        else filters.push_back(Upper(arg));
    }
    SweepFile file = ReadSweepFile(valuesPath);
    std::vector<HostileValue> values;
    for (const HostileValue& v : file.values)
        if (!quick || v.quick) values.push_back(v);
    // Every value is made once, here; each call's child gets it in $v.
    LineStore lines;
    ErrorReporter reporter(lines);
    Interpreter interp(reporter);
    interp.SetBuiltins(CoreBuiltins());
    bool reported = false;
    reporter.SetPresenter([&](const ErrorReporter::Output& output) {
        reported = true;
        std::fprintf(stderr, "report: %s\n", output.text.ToUtf8().c_str());
    });
    std::vector<Variant> made;
    for (const HostileValue& value : values) {
        if (!RunStatement(interp, value.statement, reported)) {
            std::fprintf(stderr, "the value %s cannot be made: %s\n", value.label.c_str(), value.statement.c_str());
            return 2;
        }
        made.push_back(interp.Vars().FindVariable(u"V", LookupMode::Global)->Value());
        interp.Vars().Reset();
    }
    std::string errorFile = "/tmp/korvex_sweep." + std::to_string(getpid()) + ".err";

    uint64_t counts[static_cast<int>(Outcome::Count)] = {};
    uint64_t calls = 0;
    std::vector<Finding> findings;
    for (size_t index = 0; index < BuiltinCount(); ++index) {
        const BuiltinRow& row = CoreBuiltins().At(index);
        std::string name = Utf8Name(row.name);
        if (!filters.empty() && std::none_of(filters.begin(), filters.end(), [&](const std::string& f) {
                return name.find(f) != std::string::npos;
            }))
            continue;
        if (file.skips.count(name)) continue;
        if (!row.handler) {
            ++calls;
            ++counts[static_cast<int>(Outcome::NotBuilt)];
            continue;
        }
        // (position, argument count) pairs: each position up to the cap with
        // as few arguments as it needs, then the maximum count once.
        std::vector<std::pair<int32_t, int32_t>> shapes;
        int32_t last = std::min(row.maxArgs, kMaxSweptPosition);
        for (int32_t p = 1; p <= last; ++p) shapes.push_back({p, std::max(p, row.minArgs)});
        if (row.maxArgs > kMaxSweptPosition) shapes.push_back({row.maxArgs, row.maxArgs});
        bool waits = file.waits.count(name) > 0;
        std::fprintf(stderr, "%-24s %zu calls\n", name.c_str(), shapes.size() * values.size());
        for (auto [position, count] : shapes) {
            for (size_t v = 0; v < values.size(); ++v) {
                const HostileValue& value = values[v];
                std::string call = CallLine(name, count, position);
                std::string detail;
                interp.Vars().Reset();
                RunStatement(interp, "Global $v, $r", reported);
                interp.Vars().FindVariable(u"V", LookupMode::Global)->Value() = made[v];
                Outcome outcome = RunOne(interp, reported, call, waits, timeoutSeconds, errorFile, detail);
                ++calls;
                ++counts[static_cast<int>(outcome)];
                if (outcome == Outcome::Ok || outcome == Outcome::ScriptError) continue;
                std::string what = name + " argument " + std::to_string(position) + " of " + std::to_string(count) +
                                   " = " + value.label;
                std::printf("%s: %s: %s\n", kOutcomeNames[static_cast<int>(outcome)], what.c_str(), detail.c_str());
                std::printf("    %s\n    %s\n", value.statement.c_str(), call.c_str());
                std::fflush(stdout);
            }
        }
    }
    std::remove(errorFile.c_str());
    std::printf("\n%-14s %10s\n", "calls", std::to_string(calls).c_str());
    for (int i = 0; i < static_cast<int>(Outcome::Count); ++i)
        std::printf("%-14s %10llu\n", kOutcomeNames[i], static_cast<unsigned long long>(counts[i]));
    bool bad = counts[static_cast<int>(Outcome::Crash)] || counts[static_cast<int>(Outcome::Hang)] ||
               counts[static_cast<int>(Outcome::Memory)];
    return bad ? 1 : 0;
}
