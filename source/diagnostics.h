// Diagnostics: an error that stops the script is a small value handed to a
// DiagnosticSink. The layer that finds the error says what and where; the
// sink (the host's ErrorReporter) words it, lays it out and shows it. Whether
// the run stops, and with which exit code, is the interpreter's business,
// not the sink's.
#pragma once

#include <cstdint>

#include "source/message_ids.h"
#include "value/text.h"

namespace korvex {

struct Diagnostic {
    enum class Kind : uint8_t {
        Runtime,           // a statement failed, or the check of the script before the run
        Lexical,           // a stored line could not be tokenised
        Load,              // a file or directive the reader could not use
        CannotOpenScript,  // the main script cannot be opened or used
    };

    Kind kind = Kind::Runtime;
    int32_t messageId = 0;  // a MessageId; 0 for Load, whose message is `text`
    // Runtime, Lexical: the LineStore line (0: code built at run time).
    // Load: the source line number in `path`.
    int64_t line = 0;
    int64_t column = -1;  // where the marker goes; -1: no marker
    // Runtime: shown after the marker in place of the line's text (an error
    // inside an object statement). Load: the English message.
    Text text;
    Text path;      // Load: the file, empty for none
    Text lineText;  // Load: the line as read, which the LineStore never held

    static Diagnostic Runtime(int32_t messageId, int64_t line, int64_t column) {
        return {Kind::Runtime, messageId, line, column, {}, {}, {}};
    }
    static Diagnostic Lexical(int32_t messageId, int64_t line, int64_t column) {
        return {Kind::Lexical, messageId, line, column, {}, {}, {}};
    }
    static Diagnostic Load(const Text& path, int64_t lineNumber, const Text& message, const Text& lineText) {
        return {Kind::Load, 0, lineNumber, -1, message, path, lineText};
    }
    static Diagnostic CannotOpenScript() { return {Kind::CannotOpenScript, kMsgCannotOpenScript, 0, -1, {}, {}, {}}; }
};

class DiagnosticSink {
public:
    virtual ~DiagnosticSink() = default;
    virtual void Report(const Diagnostic& diagnostic) = 0;
};

}  // namespace korvex
