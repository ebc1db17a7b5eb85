// Interpreter: construction, errors, running a line.
#include "interp/interpreter.h"

#include "host/error_report.h"
#include "interp/statements.h"
#include "source/line_store.h"

namespace korvex {

struct Interpreter::OwnReporter {
    LineStore lines;
    ErrorReporter reporter{lines};
};

Interpreter::Interpreter(ErrorReporter& reporter) : reporter_(reporter), levels_(1) {
    hooks_.callUserFunction = CallUserFunction;
}

Interpreter::Interpreter()
    : ownReporter_(std::make_unique<OwnReporter>()), reporter_(ownReporter_->reporter), levels_(1) {
    hooks_.callUserFunction = CallUserFunction;
}

Interpreter::~Interpreter() = default;

void Interpreter::RaiseError(int32_t messageId, int64_t column) { reporter_.ReportRuntimeError(messageId, column); }

bool Interpreter::Stopping() const noexcept { return reporter_.StopRequested(); }

void Interpreter::SetCurrentLine(size_t lineIndex) noexcept {
    currentLine_ = lineIndex;
    reporter_.SetCurrentLine(static_cast<int64_t>(lineIndex));
}

bool Interpreter::ExecuteLine(size_t lineIndex) {
    if (!tokenCache_ || lineIndex < 1 || lineIndex > tokenCache_->LineCount()) return false;
    SetCurrentLine(lineIndex);
    size_t nextLine = lineIndex + 1;
    return ExecuteStatement(*this, tokenCache_->Line(lineIndex), nextLine) && !Stopping();
}

void Interpreter::ReleaseScriptValues() {
    blocks_.Clear();
    levels_.assign(1, CallLevel{});
    eventMacros_.clear();
    variables_.Reset();
}

}  // namespace korvex
