// Interpreter: construction, errors, running a line.
#include "interp/interpreter.h"

#include "interp/builtin_table.h"
#include "interp/compiled_statements.h"
#include "source/diagnostics.h"
#include "source/message_ids.h"

namespace korvex {

namespace {

// Drops every report; an error raised through it still stops the run and sets the exit code.
struct IgnoredDiagnostics : DiagnosticSink {
    void Report(const Diagnostic&) override {}
};
IgnoredDiagnostics ignoredDiagnostics;

}  // namespace

Interpreter::Interpreter(DiagnosticSink& diagnostics)
    : diagnostics_(diagnostics), levels_(1), level_(&levels_.front()), builtins_(&UnservedBuiltins()) {
    // Without this hook every user-function name would be reported unknown (133).
    hooks_.callUserFunction = CallUserFunction;
}

Interpreter::Interpreter() : Interpreter(ignoredDiagnostics) {}

Interpreter::~Interpreter() = default;

void Interpreter::RaiseError(int32_t messageId, int64_t column) {
    if (run_.suppressionDepth == 0) RaiseUnsuppressedError(messageId, column);
}

void Interpreter::RaiseUnsuppressedError(int32_t messageId, int64_t column) {
    Raise(Diagnostic::Runtime(messageId, static_cast<int64_t>(currentLine_), column));
}

void Interpreter::RaiseErrorText(const Text& text) {
    if (run_.suppressionDepth > 0) return;
    Diagnostic diagnostic = Diagnostic::Runtime(kMsgExtraText, static_cast<int64_t>(currentLine_), -1);
    diagnostic.text = text;
    Raise(diagnostic);
}

void Interpreter::Raise(const Diagnostic& diagnostic) {
    // Only the first error is reported; any raised while the run is already stopping are dropped.
    if (run_.stopRequested) return;
    diagnostics_.Report(diagnostic);
    run_.stopRequested = true;
    // The process's exit code is 32 bits: the ids from 4096 on (the lexer's,
    // raised for code that is no statement) wrap past the top of the range.
    uint32_t withId = static_cast<uint32_t>(kErrorExitCodeBase) + static_cast<uint32_t>(diagnostic.messageId);
    // For example, message 114 gives 0x7FFFF000 + 114 = 2147479666 with SetExitCode on, otherwise
    // 1.
    run_.exitCode = options_.setExitCode ? static_cast<int32_t>(withId) : 1;
}

bool Interpreter::ExecuteLine(size_t lineIndex) {
    // A missing cache or an index outside 1..LineCount is refused without a report.
    if (!tokenCache_ || lineIndex < 1 || lineIndex > tokenCache_->LineCount()) return false;
    SetCurrentLine(lineIndex);
    size_t nextLine = lineIndex + 1;
    // The next line the statement chose is ignored here; only success matters.
    return ExecuteCacheLine(*this, lineIndex, nextLine) && !Stopping();
}

void Interpreter::ReleaseScriptValues() {
    blocks_.Clear();
    // assign replaces every record, so level_ must be pointed again at the single fresh front
    // level.
    levels_.assign(1, CallLevel{});
    levelCount_ = 1;
    level_ = &levels_.front();
    eventMacros_.clear();
    variables_.Reset();
}

}  // namespace korvex
