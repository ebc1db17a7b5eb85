// Generated-input fuzzer for code built at run time. Each input is a text
// made of expression fragments (calls of Execute, Eval, Assign, IsDeclared
// and Call with nested quotes, user functions that fail, recurse or take
// ByRef parameters, operators, brackets, literals, macros), then, half of the
// time, mutated character by character. It is run as Execute($code) by a
// small script whose functions call back into Execute. Whatever the text,
// Execute must come back with a value or a quiet failure: the only report
// allowed is 154 at the nesting limit, and everything Execute changes (the
// suppression of errors, the run-loop depth, scopes, frames, the
// evaluator's stacks) must be as it was. The sanitizers catch the rest.
//
// Built natively with the unit tests (ASan/UBSan), not run by ./test:
//   cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Debug
//   ninja -C build/native korvex_fuzz_execute
//   build/native/korvex_fuzz_execute [inputs=200000] [seed=1]
// It prints how many inputs ran, how many failed quietly, how many reached
// the nesting limit, and the time.
#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "host/error_report.h"
#include "host/message_catalogue.h"
#include "interp/interpreter.h"
#include "interp/run_loop.h"
#include "interp/script_preparation.h"
#include "interp/statements.h"
#include "platform/platform.h"
#include "source/lexer.h"
#include "source/message_ids.h"
#include "tests/fuzz/quiet_builtins.h"

using namespace korvex;

namespace {

const char* const kScript[] = {
    "Func f($a, $b = 1)",
    "    Return $a + $b",
    "EndFunc",
    "Func again($n)",
    "    Return Execute($code)",
    "EndFunc",
    "Func broken()",
    "    If $undeclared Then",
    "        Return 1",
    "    EndIf",
    "    Return 2",
    "EndFunc",
    "Func bump(ByRef $v)",
    "    $v &= 'x'",
    "    Return $v",
    "EndFunc",
    "Func set()",
    "    Assign('made', 1)",
    "    Return SetError(3, 4, IsDeclared('made'))",
    "EndFunc",
    "Global $code = '', $r = 0, $v = 'v', $c = 'f', $e = 0",
    "Const $k = 1",
    "Dim $args[3] = ['CallArgArray', 1, 2]",
    "$r = Execute($code)",
    "$e = @error",
};
constexpr size_t kExecuteLine = std::size(kScript) - 1;  // the line before "$e = @error"

const char* const kFragments[] = {
    "Execute(", "Execute('", "Execute(\"", "Eval(", "Eval('v')", "Eval('$v')", "Assign(", "Assign('v', ",
    "Assign('k', 2)", "Assign('a[1]', 1)", "Assign('new', 1, 4)", "Assign('g', 1, 2)", "IsDeclared('v')",
    "IsDeclared(", "Call(", "Call('f', 1)", "Call('F')", "Call('bump', $v)", "Call('f', $args)", "Call($c, 2, 3)",
    "Call('StringLen', 'x')", "Call('broken')", "Call('again', 1)", "f(", "f(1)", "again(1)", "broken()",
    "bump($v)", "bump(1)", "set()", "$v", "$k", "$code", "$args[1]", "$args[9]", "$undeclared", "@error",
    "@extended", "@NumParams", "@GUI_CTRLID", "@CRLF", "(", ")", "[", "]", ",", "+", "-", "*", "/", "^", "&", "=",
    "==", "<>", "<", ">", "And", "Or", "Not", "True", "False", "Default", "Null", "1", "0", "-1", "2.5", "1e308",
    "0x7FFFFFFF", "'", "\"", "''", "\"\"", "'text'", "\"q\"", "StringUpper('ab')", "StringLen(", "Dim $x",
    "$v = 1", "If", "Then", ";", "_", " ",
};

const char kNoise[] = "()[],'\"$@&+-*/^=<>;_ .0123456789abcXYZ\t\x01";

class Fuzzer {
public:
    explicit Fuzzer(uint32_t seed) : random_(seed) {
        reporter_.SetPresenter([this](const ErrorReporter::Output& output) { Reported(output); });
        interp_.SetBuiltins(QuietCoreBuiltins());
        for (size_t i = 0; i < std::size(kScript); ++i)
            lines_.AppendLine(Text::FromUtf8(kScript[i]), static_cast<int32_t>(i + 1), LineStore::kNoFile);
        if (!PrepareScript(lines_, cache_, interp_, reporter_)) {
            std::printf("the fuzz script does not load\n");
            std::abort();
        }
        interp_.SetTokenCache(&cache_);
        interp_.Run().depth = 1;  // as if the main script's loop were running
        DefineGlobals();
    }

    void RunOne(uint64_t index) {
        if (index % 200 == 0) DefineGlobals();  // keeps strings built by bump() from growing without end
        std::string text;
        size_t count = 1 + Pick(12);
        for (size_t i = 0; i < count; ++i) {
            text += kFragments[Pick(std::size(kFragments))];
            if (Pick(3) == 0) text += ' ';
        }
        if (Pick(2) == 0) Mutate(text);
        Variant code;
        code.SetText(Text::FromUtf8(text));
        interp_.Vars().FindVariable(u"CODE", LookupMode::Global)->Value() = code;

        interp_.Run().stopRequested = false;
        limitReached_ = false;
        for (size_t line : {kExecuteLine, kExecuteLine + 1}) {
            size_t next = line + 1;
            interp_.SetCurrentLine(line);
            ExecuteStatement(interp_, cache_.Line(line), next);
        }
        quietFailures_ += interp_.Vars().FindVariable(u"E", LookupMode::Global)->Value().ToInt32() == 1;
        limits_ += limitReached_;
        CheckRestored(index, text);
    }

    uint64_t QuietFailures() const { return quietFailures_; }
    uint64_t Limits() const { return limits_; }

private:
    size_t Pick(size_t n) { return n == 0 ? 0 : static_cast<size_t>(random_() % n); }

    void DefineGlobals() {
        interp_.Run().stopRequested = false;
        interp_.Vars().Reset();
        for (size_t line = 21; line <= 23; ++line) {
            size_t next = line + 1;
            ExecuteStatement(interp_, cache_.Line(line), next);
        }
    }

    void Mutate(std::string& text) {
        size_t steps = 1 + Pick(6);
        for (size_t s = 0; s < steps; ++s) {
            size_t at = Pick(text.size() + 1);
            switch (Pick(4)) {
                case 0: if (at < text.size()) text.erase(at, 1 + Pick(4)); break;
                case 1: text.insert(at, 1, kNoise[Pick(sizeof kNoise - 1)]); break;
                case 2: text.insert(at, Pick(2) ? "\xE4\xB8\xAD" : std::string(1, '\0')); break;
                default: if (!text.empty()) text.insert(at, text.substr(Pick(text.size()), 1 + Pick(8))); break;
            }
        }
    }

    // Only the nesting limit may be reported; it stops the run.
    void Reported(const ErrorReporter::Output& report) {
        std::u16string_view limit = CatalogueMessage(kMsgNestingTooDeep);
        std::u16string_view text = report.text.view();
        if (text.find(limit) == std::u16string_view::npos) {
            std::printf("an error of code built at run time was reported: %s\n", report.text.ToUtf8().c_str());
            std::abort();
        }
        limitReached_ = true;
    }

    void CheckRestored(uint64_t index, const std::string& text) {
        const char* broken = nullptr;
        if (interp_.Run().suppressionDepth != 0) broken = "errors are still suppressed";
        if (interp_.Run().depth != 1) broken = "the run-loop depth changed";
        if (interp_.Vars().InCall() || interp_.LevelCount() != 1) broken = "a scope or frame was left behind";
        if (interp_.Scratch().values.size() != 0 || interp_.Scratch().operators.size() != 0 ||
            interp_.Scratch().argumentListsInUse != 0 || interp_.ExpressionNesting() != 0)
            broken = "the evaluator's state was not restored";
        if (!broken) return;
        std::printf("%s after input %llu: %s\n", broken, static_cast<unsigned long long>(index), text.c_str());
        std::abort();
    }

    std::mt19937 random_;
    LineStore lines_;
    TokenCache cache_;
    ErrorReporter reporter_{lines_};
    Interpreter interp_{reporter_};
    bool limitReached_ = false;
    uint64_t quietFailures_ = 0;
    uint64_t limits_ = 0;
};

struct Run {
    uint64_t inputs;
    uint32_t seed;
};

// Text that executes itself nests to the limit of 1900 levels, each with a
// call of Execute, of a function and of a run loop: more than the 8 MB of a
// main thread holds under the sanitizers.
void* RunFuzzer(void* argument) {
    const Run& run = *static_cast<const Run*>(argument);
    Fuzzer fuzzer(run.seed);
    int64_t start = platform::PerformanceCounter();
    for (uint64_t i = 0; i < run.inputs; ++i) fuzzer.RunOne(i);
    double seconds = static_cast<double>(platform::PerformanceCounter() - start) /
                     static_cast<double>(platform::PerformanceFrequency());
    std::printf("%llu inputs, %llu failed quietly, %llu reached the nesting limit, %.1f s\n",
                static_cast<unsigned long long>(run.inputs), static_cast<unsigned long long>(fuzzer.QuietFailures()),
                static_cast<unsigned long long>(fuzzer.Limits()), seconds);
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    Run run{argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200000,
            argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1u};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, size_t{1} << 30);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, RunFuzzer, &run) != 0) {
        std::printf("cannot start the fuzzing thread\n");
        return 1;
    }
    pthread_join(thread, nullptr);
    return 0;
}
