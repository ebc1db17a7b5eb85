// Differential fuzzer of compiled statements against the token walker. Each
// input is a small generated script: assignments to variables and elements,
// If/ElseIf/Else blocks and one-line Ifs, While, Do/Until, For with and
// without Step, Switch and Select with value lists and ranges, ExitLoop,
// ContinueLoop, calls of user functions with Return (with a default
// parameter, by reference, with wrong argument lists), Dim/Local/Global
// with initializers, and now and then a
// stray token that makes a line malformed. The script runs twice, by an
// interpreter that walks every line's tokens and by one that compiles the
// lines it can; both must write the same output, report the same error (its
// message, line and column) and leave the same variables behind. A run is cut
// off, the same way on both sides, after a fixed number of lines.
//
// Built natively with the unit tests (ASan/UBSan), not run by ./test:
//   build/native/korvex_fuzz_statements [inputs=1000000] [seed=1]
// It prints how many inputs ran, how many ended in a reported error, and the
// time; at the first disagreement it prints the script and both outcomes and
// aborts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "host/error_report.h"
#include "interp/blocks.h"
#include "interp/functions.h"
#include "interp/interpreter.h"
#include "interp/library/builtins_registry.h"
#include "interp/run_loop.h"
#include "platform/platform.h"
#include "source/lexer.h"

using namespace korvex;

namespace {

std::string* output = nullptr;  // where ConsoleWrite writes for the side running

const BuiltinTable& RecordingBuiltins() {
    static const BuiltinTable table = [] {
        std::vector<BuiltinRow> rows;
        for (BuiltinFamily family : CoreBuiltinFamilies())
            for (const BuiltinRow& row : family)
                if (row.name != u"CONSOLEWRITE") rows.push_back(row);
        rows.push_back({u"CONSOLEWRITE", 1, 1, [](Interpreter&, ArgumentList& arguments, Variant&) {
                            if (output) *output += arguments[0].ToText().ToUtf8() + "|";
                            return 0;
                        }});
        const BuiltinFamily families[] = {rows};
        return BuiltinTable(families);
    }();
    return table;
}

// Ends a run after a fixed number of turns (one per line): loops need not end.
struct CountingHost : RunLoopHost {
    uint64_t turns = 0;
    bool PumpMessages(Interpreter&) override { return ++turns < 400; }
    uint32_t LinesPerTurn() override { return 1; }
};

const char* const kOperands[] = {"$x", "$y", "$i", "$s", "$a[BitAnd($k, 3)]", "$a[1]", "$m[BitAnd($k, 1)][1]",
                                 "$a[BitAnd($x, 3)]", "0", "1", "2", "3", "-1", "2.5", "'a'", "\"B\"", "2147483647",
                                 "9223372036854775807", "1e300", "Mod($i, 3)", "UBound($a)", "True", "$k",
                                 "$m[BitAnd($i, 2)][BitAnd($k, 1)]", "@error", "$a[0]"};
// Operands that fail, kept rare so that most scripts run on.
const char* const kFailing[] = {"$undeclared", "$a[-1]", "$a[9]", "$m[1]", "$a[2147483648]", "@nosuch",
                                "$a[$k][0]", "$s[0]", "$a[$x]", "$m[$k][$i]"};
const char* const kOperators[] = {"+", "-", "*", "/", "&", "=", "<>", "<", ">", "<=", ">=", "==", "And", "Or"};
const char* const kStray[] = {"", "", "", "", "", "", "", "", "", "", ")", "]", "[", ",", "Then", "+", "="};

class Generator {
public:
    explicit Generator(uint32_t seed) : random_(seed) {}

    std::vector<std::string> Script() {
        lines_ = {"Global $x = 1, $y = 2, $i = 0, $k = 1, $s = 'z', $a[4] = [1, 2, 3, 4], $m[3][2]"};
        Block(0, false, false);
        lines_.push_back("Exit");
        lines_.push_back("Func F($p, $q)");
        inFunction_ = true;
        Block(1, false, true);
        inFunction_ = false;
        lines_.push_back("Return $p + $q");
        lines_.push_back("EndFunc");
        lines_.push_back("Func G($p, $q = 5)");
        lines_.push_back("Return $p * 2 - $q");
        lines_.push_back("EndFunc");
        lines_.push_back("Func H(ByRef $r)");
        lines_.push_back("$r += 1");
        lines_.push_back("Return $r");
        lines_.push_back("EndFunc");
        return lines_;
    }

private:
    size_t Pick(size_t n) { return static_cast<size_t>(random_() % n); }
    std::string Stray() { return kStray[Pick(std::size(kStray))]; }

    std::string Operand() {
        if (Pick(60) == 0) return kFailing[Pick(std::size(kFailing))];
        // The function calls no function: recursion would only meet the nesting limit.
        if (!inFunction_ && Pick(12) == 0) return "F($x, " + std::string(kOperands[Pick(std::size(kOperands))]) + ")";
        if (!inFunction_ && Pick(30) == 0) return Call();
        return kOperands[Pick(std::size(kOperands))];
    }

    // G takes one or two arguments (the second has a default), H one by
    // reference; some lists are wrong in count or form.
    std::string Call() {
        switch (Pick(8)) {
            case 0: return "G()";
            case 1: return "G(" + Expression(2) + ")";
            case 2: return "G(" + Expression(2) + ", " + Expression(2) + ", 1)";
            case 3: return "G(F($y, 1), " + Expression(2) + ")";
            case 4: return "H($y)";
            case 5: return "H($a[1])";
            case 6: return Pick(4) ? "G($x, )" : "G(, $x)";
            default: return "G(" + Expression(2) + ", " + Expression(2) + ")";
        }
    }

    // Dim, Local or Global of one or two variables; now and then one reads
    // itself in its initializer, or has none.
    std::string Declaration() {
        const char* const keywords[] = {"Local ", "Dim ", "Global "};
        std::string text = std::string(keywords[Pick(std::size(keywords))]) + (Pick(2) ? "$d" : "$x");
        if (Pick(6)) text += " = " + (Pick(15) ? Expression() : "$d + 1");
        if (Pick(3) == 0) text += ", $e" + (Pick(2) ? " = " + Expression() : std::string());
        return text;
    }

    std::string Expression(int depth = 0) {
        std::string text = Pick(8) == 0 && depth < 2 ? "(" + Expression(depth + 1) + ")" : Operand();
        if (Pick(8) == 0) text = (Pick(2) ? "-" : "Not ") + text;
        size_t more = Pick(3);
        for (size_t i = 0; i < more; ++i) {
            std::string op = kOperators[Pick(std::size(kOperators))];
            // Texts grow by a unit at a time: doubling them in a loop would exhaust the memory.
            text += " " + op + " " + (op == "&" ? "'c'" : Operand());
        }
        if (Pick(40) == 0) text += " " + Stray();
        return text;
    }

    std::string Target() {
        switch (Pick(8)) {
            case 0: return "$a[BitAnd(" + Expression() + ", 3)]";
            case 1: return "$m[BitAnd(" + Expression() + ", 2)][BitAnd(" + Expression() + ", 1)]";
            case 2: return Pick(10) ? "$a[BitAnd($k, 3)]" : "$a[" + Expression() + "]";
            case 3: return "$new";
            case 4: return "$s";
            case 5: return "$y";
            default: return "$x";
        }
    }

    std::string Simple(bool inLoop) {
        const char* const ops[] = {" = ", " += ", " -= ", " *= ", " /= ", " &= "};
        switch (Pick(inLoop ? 8 : 6)) {
            case 0:
                if (!inFunction_) return "F(" + Expression() + ", " + Expression() + ")";
                [[fallthrough]];
            case 1: return "ConsoleWrite(" + Expression() + ")";
            case 2:
                if (inFunction_) return "Return " + Expression();
                [[fallthrough]];
            case 6: return inLoop ? (Pick(2) ? "ExitLoop" : "ContinueLoop") + std::string(Pick(20) ? "" : " 2") : "$y = 1";
            case 7: return Pick(2) ? "ExitLoop" : "ContinueLoop";
            case 3:
                if (Pick(2)) return Declaration();
                [[fallthrough]];
            default: {
                std::string target = Target(), op = ops[Pick(std::size(ops))];
                if (target == "$new" && Pick(10)) op = " = ";
                std::string value = op == " &= " ? "'c'" : Expression();
                return target + op + value + (Pick(30) == 0 ? " " + Stray() : "");
            }
        }
    }

    void Block(int depth, bool inLoop, bool /*function*/) {
        size_t count = 1 + Pick(4);
        for (size_t n = 0; n < count; ++n) {
            if (depth >= 3 || Pick(3) != 0) {
                lines_.push_back(Simple(inLoop));
                continue;
            }
            switch (Pick(7)) {
                case 0:
                    lines_.push_back("If " + Expression() + " Then " + Simple(inLoop));
                    break;
                case 1:
                    lines_.push_back("If " + Expression() + " Then");
                    Block(depth + 1, inLoop, false);
                    if (Pick(2)) {
                        lines_.push_back("ElseIf " + Expression() + " Then");
                        Block(depth + 1, inLoop, false);
                    }
                    if (Pick(2)) {
                        lines_.push_back("Else");
                        Block(depth + 1, inLoop, false);
                    }
                    lines_.push_back("EndIf");
                    break;
                case 2:
                    lines_.push_back("While " + Expression());
                    Block(depth + 1, true, false);
                    lines_.push_back("WEnd");
                    break;
                case 3:
                    lines_.push_back("Do");
                    Block(depth + 1, true, false);
                    lines_.push_back("Until " + Expression());
                    break;
                case 4:
                    lines_.push_back("For " + std::string(Pick(2) ? "$i" : "$k") + " = " + Expression() + " To " +
                                     Expression() + (Pick(2) ? " Step " + Expression() : ""));
                    Block(depth + 1, true, false);
                    lines_.push_back("Next");
                    break;
                case 5:
                    lines_.push_back("Switch " + Expression());
                    for (size_t c = Pick(3) + 1; c > 0; --c) {
                        std::string values = Expression();
                        if (Pick(3) == 0) values += " To " + Expression();
                        if (Pick(3) == 0) values += ", " + Expression();
                        lines_.push_back("Case " + values);
                        Block(depth + 1, inLoop, false);
                    }
                    if (Pick(2)) {
                        lines_.push_back("Case Else");
                        Block(depth + 1, inLoop, false);
                    }
                    lines_.push_back("EndSwitch");
                    break;
                default:
                    lines_.push_back("Select");
                    lines_.push_back("Case " + Expression());
                    Block(depth + 1, inLoop, false);
                    lines_.push_back("EndSelect");
                    break;
            }
        }
    }

    std::mt19937 random_;
    std::vector<std::string> lines_;
    bool inFunction_ = false;
};

// One interpreter, and what it wrote and reported for the current script.
struct Side {
    explicit Side(CompiledCode::Mode mode) {
        reporter.SetPresenter([this](const ErrorReporter::Output& shown) { report += shown.text.ToUtf8() + "\n"; });
        interp.SetBuiltins(RecordingBuiltins());
        interp.Compiled().SetMode(mode);
    }

    // Runs the script; false when it did not get past the checks before the run.
    bool Run(const TokenCache& cache) {
        text.clear();
        report.clear();
        interp.ReleaseScriptValues();
        interp.Run() = RunState{};
        host = CountingHost{};
        interp.Run().host = &host;
        interp.Functions().Clear();
        interp.SetTokenCache(&cache);
        if (!VerifyBlocks(cache, interp.Structure(), reporter) || !BuildFunctionTable(cache, interp.Functions(), reporter))
            return false;
        output = &text;
        RunLoop(interp, 1);
        output = nullptr;
        for (const char16_t* name : {u"X", u"Y", u"I", u"K", u"S", u"A", u"M", u"NEW"}) {
            VariableRecord* record = interp.Vars().FindVariable(name, LookupMode::Any);
            text += record ? Describe(record->Value()) : std::string("-");
            text += ";";
        }
        text += "exit " + std::to_string(interp.Run().exitCode) + " turns " + std::to_string(host.turns);
        return true;
    }

    static std::string Describe(const Variant& value) {
        if (const ArrayValue* array = value.AsArray()) {
            std::string all = "[";
            int32_t rows = array->DimensionSize(1), columns = array->DimensionCount() > 1 ? array->DimensionSize(2) : 0;
            for (int32_t r = 0; r < rows; ++r) {
                for (int32_t c = 0; c < std::max(columns, 1); ++c) {
                    int32_t at[] = {r, c};
                    const Variant* item = array->ElementForRead(std::span<const int32_t>(at, columns ? 2 : 1));
                    all += item ? Describe(*item) + "," : "?,";
                }
            }
            return all + "]";
        }
        return std::to_string(static_cast<int>(value.Type())) + ":" + value.ToText().ToUtf8();
    }

    LineStore lines;
    ErrorReporter reporter{lines};
    Interpreter interp{reporter};
    CountingHost host;
    std::string text;
    std::string report;
};

}  // namespace

int main(int argc, char** argv) {
    uint64_t inputs = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    uint32_t seed = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1;
    Generator generator(seed);
    Side walked(CompiledCode::Mode::Off), compiled(CompiledCode::Mode::CacheLines);
    uint64_t reported = 0, unlexed = 0;
    int64_t start = platform::PerformanceCounter();
    for (uint64_t index = 0; index < inputs; ++index) {
        std::vector<std::string> script = generator.Script();
        TokenCache cache;
        cache.Allocate(script.size());
        bool lexed = true;
        for (size_t i = 1; i <= script.size() && lexed; ++i)
            lexed = TokenizeLine(i, Text::FromUtf8(script[i - 1]).view(), i == script.size(), cache.MutableLine(i)).ok;
        if (!lexed) {
            ++unlexed;
            continue;
        }
        for (Side* side : {&walked, &compiled}) {
            side->lines.Clear();
            for (size_t i = 0; i < script.size(); ++i)
                side->lines.AppendLine(Text::FromUtf8(script[i]), static_cast<int32_t>(i + 1), LineStore::kNoFile);
            side->Run(cache);
        }
        if (!walked.report.empty()) ++reported;
        if (walked.text != compiled.text || walked.report != compiled.report) {
            std::printf("compiled and walked differ after input %llu:\n", static_cast<unsigned long long>(index));
            for (size_t i = 0; i < script.size(); ++i) std::printf("%3zu  %s\n", i + 1, script[i].c_str());
            std::printf("  walked:   %s\n%s  compiled: %s\n%s", walked.text.c_str(), walked.report.c_str(),
                        compiled.text.c_str(), compiled.report.c_str());
            std::abort();
        }
    }
    double seconds = static_cast<double>(platform::PerformanceCounter() - start) /
                     static_cast<double>(platform::PerformanceFrequency());
    std::printf("%llu scripts (%llu not lexable), %llu reported errors, %.1f s\n",
                static_cast<unsigned long long>(inputs), static_cast<unsigned long long>(unlexed),
                static_cast<unsigned long long>(reported), seconds);
    return 0;
}
