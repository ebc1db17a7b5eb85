// A fixture that runs script lines through a real Interpreter and captures
// the runtime error they raise as (message id, column).
//
// Two test built-ins stand in for code that does not exist yet: BEEP(x)
// counts its calls and returns x (1 without an argument), and
// BLOCKINPUT(code) runs `code` as a statement, so that a right-hand side or a
// subscript can change variables in the middle of a statement.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/error_report.h"
#include "host/message_catalogue.h"
#include "interp/builtin_table.h"
#include "interp/evaluator.h"
#include "interp/interpreter.h"
#include "interp/library/builtins_registry.h"
#include "interp/statements.h"
#include "source/diagnostics.h"
#include "source/lexer.h"
#include "tests/unit/value/variant_fixtures.h"

namespace korvex::test {

struct RaisedError {
    int32_t id = 0;
    int64_t column = -1;  // -1: no marker
    bool operator==(const RaisedError&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const RaisedError& e) {
    return out << "error " << e.id << " at " << e.column;
}

// A statement that must fail, after setup lines that must succeed.
struct StatementError {
    std::vector<std::u16string_view> setup;
    std::u16string statement;
    RaisedError expected;
};

class InterpTest : public ::testing::Test {
protected:
    InterpTest() {
        AddStandIns({{u"BEEP", 0, 2, CountingBuiltin}, {u"BLOCKINPUT", 1, 1, ExecuteBuiltin}});
        calls = 0;
        reporter.SetPresenter([this](const ErrorReporter::Output& output) { errors.push_back(Decode(output)); });
        interp.SetTokenCache(&cache);
    }

    // Serves `rows`, stand-ins for built-ins the core lacks, besides the
    // core's built-ins and the stand-ins added before.
    void AddStandIns(std::initializer_list<BuiltinRow> rows) {
        standIns_.insert(standIns_.end(), rows);
        std::vector<BuiltinFamily> families(CoreBuiltinFamilies().begin(), CoreBuiltinFamilies().end());
        families.push_back(standIns_);
        builtins_ = BuiltinTable(families);
        interp.SetBuiltins(builtins_);
    }

    // Makes `code` the script, one entry per line, and clears the last error.
    void Load(const std::vector<std::u16string>& code) {
        lines.Clear();
        for (size_t i = 0; i < code.size(); ++i) lines.AppendLine(Text(code[i]), static_cast<int32_t>(i + 1), LineStore::kNoFile);
        cache.Allocate(code.size());
        for (size_t i = 1; i <= code.size(); ++i) {
            TokenizeResult lexed = TokenizeLine(i, code[i - 1], i == code.size(), cache.MutableLine(i));
            EXPECT_TRUE(lexed.ok) << "cannot tokenise: " << Utf8(code[i - 1]);
        }
        ResetErrors();
    }

    void ResetErrors() {
        errors.clear();
        errorLines.clear();
        interp.Run().stopRequested = false;
    }

    // Runs one line as the whole script.
    bool Run(std::u16string_view line) {
        Load({std::u16string(line)});
        return interp.ExecuteLine(1);
    }

    // Runs lines one after another as separate scripts; stops at the first failure.
    bool RunAll(std::initializer_list<std::u16string_view> code) {
        for (std::u16string_view line : code) {
            if (!Run(line)) return false;
        }
        return true;
    }

    // Evaluates `expression` as a line of its own; it must use the whole line.
    // Gives "Type:text", or "error <id> at <column>".
    std::string Eval(std::u16string_view expression) {
        Load({std::u16string(expression)});
        interp.SetCurrentLine(1);
        size_t position = 0;
        Variant result;
        Tokens tokens = cache.Line(1);
        if (!EvaluateExpression(interp, tokens, position, result)) return ErrorText();
        if (TokenAt(tokens, position).kind != TokenKind::EndOfLine) return "stopped at token " + std::to_string(position);
        return Show(result);
    }

    // Each case starts from no variables at all.
    void ExpectErrors(std::initializer_list<StatementError> cases) {
        for (const StatementError& c : cases) {
            interp.Vars().Reset();
            for (std::u16string_view line : c.setup) ASSERT_TRUE(Run(line)) << Utf8(line) << ": " << ErrorText();
            EXPECT_FALSE(Run(c.statement)) << Utf8(c.statement);
            EXPECT_EQ(Error(), c.expected) << Utf8(c.statement);
        }
    }

    std::optional<RaisedError> Error() const {
        if (errors.empty()) return std::nullopt;
        return errors.front();
    }
    std::string ErrorText() const {
        if (errors.empty()) return "failed without a report";
        return "error " + std::to_string(errors.front().id) + " at " + std::to_string(errors.front().column);
    }

    // "Type:text" of a variable, "undeclared" when there is none.
    std::string Var(std::u16string_view name) {
        VariableRecord* record = interp.Vars().FindVariable(name, LookupMode::Any);
        return record ? Show(record->Value()) : "undeclared";
    }
    // "Type:text" of an element, "none" when the subscripts do not fit.
    std::string Element(std::u16string_view name, std::initializer_list<int32_t> subscripts) {
        VariableRecord* record = interp.Vars().FindVariable(name, LookupMode::Any);
        const ArrayValue* array = record ? record->Value().AsArray() : nullptr;
        const Variant* element =
            array ? array->ElementForRead(std::span<const int32_t>(subscripts.begin(), subscripts.size())) : nullptr;
        return element ? Show(*element) : "none";
    }

    static inline int calls = 0;

    std::vector<BuiltinRow> standIns_;
    BuiltinTable builtins_;  // before interp, which uses it

    // Shows each diagnostic through the real reporter, noting the line it names.
    struct LineRecorder : DiagnosticSink {
        ErrorReporter& reporter;
        std::vector<int64_t>& lines;
        LineRecorder(ErrorReporter& r, std::vector<int64_t>& l) : reporter(r), lines(l) {}
        void Report(const Diagnostic& diagnostic) override {
            lines.push_back(diagnostic.line);
            reporter.Report(diagnostic);
        }
    };

    LineStore lines;
    TokenCache cache;
    ErrorReporter reporter{lines};
    std::vector<int64_t> errorLines;  // the line each error was reported at
    LineRecorder diagnostics{reporter, errorLines};
    Interpreter interp{diagnostics};
    std::vector<RaisedError> errors;

private:
    static int CountingBuiltin(Interpreter&, ArgumentList& arguments, Variant& result) {
        ++calls;
        if (!arguments.empty()) result = arguments[0];
        return 0;
    }
    static int ExecuteBuiltin(Interpreter& interp, ArgumentList& arguments, Variant&) {
        TokenList tokens;
        if (!TokenizeLine(0, arguments[0].ToText().view(), false, tokens).ok) return 1;
        size_t next = 0;
        return ExecuteStatement(interp, tokens, next) ? 0 : 1;
    }

    // The id from the message text at the end of the report, the column from
    // where the "^ ERROR" marker sits in its line.
    static RaisedError Decode(const ErrorReporter::Output& output) {
        std::u16string_view text = output.text.view();
        RaisedError decoded;
        size_t marker = text.find(u"^ ERROR");
        if (marker != std::u16string_view::npos) {
            size_t lineStart = text.rfind(u'\n', marker);
            decoded.column = static_cast<int64_t>(marker - (lineStart == std::u16string_view::npos ? 0 : lineStart + 1));
        }
        std::u16string_view message = text.substr(text.rfind(u"Error: ") + 7);
        for (int32_t id = 100; id < 5010; ++id) {
            std::u16string_view candidate = CatalogueMessage(id);
            if (!candidate.empty() && candidate == message) decoded.id = id;
        }
        return decoded;
    }
};

}  // namespace korvex::test
