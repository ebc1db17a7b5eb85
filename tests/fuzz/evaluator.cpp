// Generated-input fuzzer for the expression evaluator and the statements it
// serves, and the differential check of the expression compiler against the
// token walker. Each input is a line built from a vocabulary of fragments
// (operators, brackets, literals, variables, calls, keywords, declarations),
// tokenised and, half of the time, mutated as a token run: tokens deleted,
// duplicated, swapped, given another kind or payload, the end-of-line token
// dropped. The run is evaluated as an expression (from a random start, with a
// random end position) or executed as a statement, twice: by an interpreter
// that walks the tokens and by one that compiles every expression it can.
// Every input must end in a value or a reported error, and both interpreters
// must agree on the outcome, the value, where the expression stopped and the
// error report; the sanitizers catch everything else.
//
// Built natively with the unit tests (ASan/UBSan), not run by ./test:
//   cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Debug
//   ninja -C build/native korvex_fuzz_evaluator
//   build/native/korvex_fuzz_evaluator [inputs=3000000] [seed=1]
// It prints how many inputs ran, how many ended in a reported error, and the
// time; at the first disagreement it prints the input and both outcomes and
// aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/error_report.h"
#include "interp/evaluator.h"
#include "interp/interpreter.h"
#include "interp/statements.h"
#include "platform/platform.h"
#include "source/lexer.h"
#include "tests/fuzz/quiet_builtins.h"

using namespace korvex;

namespace {

const char* const kFragments[] = {
    "$a", "$b", "$arr", "$m", "$s", "$undeclared", "[", "]", "(", ")", ",", "+", "-", "*", "/", "^", "&", "=", "==",
    "<>", "<", ">", "<=", ">=", "And", "Or", "Not", "True", "False", "Null", "Default", "0", "1", "2", "3", "-1",
    "2.5", "1e300", "0x7FFFFFFF", "4294967297", "9223372036854775807", "'s'", "\"t\"", "'$a$ %PATH% @error@'",
    "@error", "@extended", "@nosuch", "SetError(", "SetExtended(", "UBound(", "DummySpeedTest(", "f(", ".x", "Then",
    "To", "Step", "+=", "-=", "&=", "*=", "/=", "Dim", "Local", "Global", "Const", "Static", "Enum", "ReDim",
};

const char* const kStarts[] = {
    "", "", "", "$a = ", "$b &= ", "$arr[1] = ", "$m[1][0] += ", "Dim ", "Local ", "Global ", "ReDim ", "Const ",
    "Static ", "Enum ", "Enum Step ", "Dim $n[", "Local $l[] = [", "DummySpeedTest(", "$undeclared = ",
};

// Kinds a mutation may give a token, valid or not.
const int16_t kKinds[] = {0, 1, 5, 16, 32, 48, 49, 50, 51, 52, 53, 54, 55, 64, 65, 66, 67, 68, 69, 70, 71, 72,
                          73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 127, 2, 99, -1};
const int64_t kPayloads[] = {0, 1, 2, 3, -1, 5, 39, 40, 41, 42, 43, 16, 26, 30, 398, 100000,
                             2147483647, -2147483648LL, 4294967297LL, INT64_MIN, INT64_MAX};
const char16_t* const kNames[] = {u"A", u"B", u"ARR", u"M", u"S", u"", u"NOSUCH", u"ERROR", u"X"};

const char* const kSetup[] = {"$a = 1", "$b = 'text'", "Dim $arr[3] = [1, 'two', 3.5]", "Dim $m[2][2]",
                              "$s = '$a$'"};

// One interpreter with what it reported for the current input.
struct Side {
    explicit Side(CompiledCode::Mode mode) {
        reporter.SetPresenter([this](const ErrorReporter::Output& output) {
            ++reported;
            report += output.text.ToUtf8() + "\n";
        });
        interp.SetBuiltins(QuietCoreBuiltins());
        interp.Compiled().SetMode(mode);
    }

    LineStore lines;
    ErrorReporter reporter{lines};
    Interpreter interp{reporter};
    uint64_t reported = 0;
    std::string report;
    std::string outcome;
};

class Fuzzer {
public:
    explicit Fuzzer(uint32_t seed) : random_(seed) {}

    void RunOne(uint64_t index) {
        if (index % 100 == 0) ResetVariables();  // keeps strings built by &= from growing without end
        bool expandVar = Pick(8) == 0, expandEnv = Pick(8) == 0, mustDeclare = Pick(4) == 0;
        std::string line = kStarts[Pick(std::size(kStarts))];
        size_t count = 1 + Pick(24);
        for (size_t i = 0; i < count; ++i) {
            line += kFragments[Pick(std::size(kFragments))];
            line += Pick(8) == 0 ? "" : " ";
        }
        TokenList tokens;
        if (!TokenizeLine(0, Text::FromUtf8(line).view(), false, tokens).ok) {
            ++unlexed_;
            return;
        }
        if (Pick(2) == 0) Mutate(tokens);
        bool asExpression = Pick(2) == 0;
        size_t position = tokens.empty() || Pick(4) != 0 ? 0 : Pick(tokens.size() + 1);
        size_t end = Pick(4) != 0 ? kNoEndPosition : Pick(tokens.size() + 2);
        for (Side* side : {&walked_, &compiled_}) {
            Interpreter& interp = side->interp;
            interp.Options().expandVarStrings = expandVar;
            interp.Options().expandEnvStrings = expandEnv;
            interp.Options().mustDeclareVars = mustDeclare;
            interp.Run().stopRequested = false;
            interp.SetCurrentLine(0);
            interp.Compiled().Forget();  // token runs of earlier inputs may share this one's address
            side->report.clear();
            if (asExpression) {
                size_t at = position;
                Variant result;
                bool ok = EvaluateExpression(interp, tokens, at, result, end);
                side->outcome = ok ? Describe(result) + " stopped at " + std::to_string(at) : "failed";
            } else {
                size_t nextLine = 0;
                bool ok = ExecuteStatement(interp, tokens, nextLine);
                side->outcome = ok ? "next line " + std::to_string(nextLine) : "failed";
            }
            if (interp.Scratch().values.size() != 0 || interp.Scratch().operators.size() != 0 ||
                interp.Scratch().argumentListsInUse != 0 || interp.ExpressionNesting() != 0) {
                std::printf("evaluator state not restored after input %llu: %s\n",
                            static_cast<unsigned long long>(index), line.c_str());
                std::abort();
            }
        }
        if (walked_.outcome != compiled_.outcome || walked_.report != compiled_.report) {
            std::printf("compiled and walked differ after input %llu: %s\n  walked:   %s\n%s  compiled: %s\n%s",
                        static_cast<unsigned long long>(index), line.c_str(), walked_.outcome.c_str(),
                        walked_.report.c_str(), compiled_.outcome.c_str(), compiled_.report.c_str());
            std::abort();
        }
    }

    uint64_t Reported() const { return walked_.reported; }
    uint64_t Unlexed() const { return unlexed_; }

private:
    size_t Pick(size_t n) { return n == 0 ? 0 : static_cast<size_t>(random_() % n); }

    static std::string Describe(const Variant& value) {
        return std::to_string(static_cast<int>(value.Type())) + ":" + value.ToText().ToUtf8();
    }

    void ResetVariables() {
        for (Side* side : {&walked_, &compiled_}) {
            side->interp.Vars().Reset();
            for (const char* code : kSetup) {
                TokenList tokens;
                TokenizeLine(0, Text::FromUtf8(code).view(), false, tokens);
                size_t nextLine = 0;
                ExecuteStatement(side->interp, tokens, nextLine);
            }
        }
    }

    void Mutate(TokenList& tokens) {
        size_t steps = 1 + Pick(4);
        for (size_t s = 0; s < steps && !tokens.empty(); ++s) {
            size_t at = Pick(tokens.size());
            switch (Pick(7)) {
                case 0: tokens.erase(tokens.begin() + static_cast<ptrdiff_t>(at)); break;
                case 1: tokens.insert(tokens.begin() + static_cast<ptrdiff_t>(at), tokens[at]); break;
                case 2: std::swap(tokens[at], tokens[Pick(tokens.size())]); break;
                case 3: tokens[at].kind = static_cast<TokenKind>(kKinds[Pick(std::size(kKinds))]); break;
                case 4: tokens[at].integer = kPayloads[Pick(std::size(kPayloads))]; break;
                case 5: tokens[at].text = Text(kNames[Pick(std::size(kNames))]); break;
                default: tokens.pop_back(); break;  // often the end-of-line token
            }
        }
    }

    std::mt19937 random_;
    Side walked_{CompiledCode::Mode::Off};
    Side compiled_{CompiledCode::Mode::Always};
    uint64_t unlexed_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    uint64_t inputs = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 3000000;
    uint32_t seed = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1;
    Fuzzer fuzzer(seed);
    int64_t start = platform::PerformanceCounter();
    for (uint64_t i = 0; i < inputs; ++i) fuzzer.RunOne(i);
    double seconds = static_cast<double>(platform::PerformanceCounter() - start) /
                     static_cast<double>(platform::PerformanceFrequency());
    std::printf("%llu inputs (%llu not lexable), %llu reported errors, %.1f s\n",
                static_cast<unsigned long long>(inputs), static_cast<unsigned long long>(fuzzer.Unlexed()),
                static_cast<unsigned long long>(fuzzer.Reported()), seconds);
    return 0;
}
