// ErrorReporter: every error that stops a script is reported here, in a
// message box or, with /ErrorStdOut, on standard output, and a runtime
// error then stops the script and sets the exit code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "source/line_store.h"
#include "value/text.h"

namespace korvex {

class ErrorReporter {
public:
    // A finished report: the box text and caption, or the text for standard
    // output (with "\n" line ends; see StdoutBytes).
    struct Report {
        bool toStdout = false;
        Text text;
        Text caption;
        uintptr_t owner = 0;  // the window that owns the box; 0 for none
    };
    using Sink = std::function<void(const Report&)>;

    // The exit code of a runtime error while the SetExitCode option is on is
    // this plus the message id.
    static constexpr int32_t kExitCodeBase = 0x7FFFF000;

    explicit ErrorReporter(const LineStore& lines);

    void SetErrorsToStdout(bool on) { errorsToStdout_ = on; }
    bool ErrorsToStdout() const { return errorsToStdout_; }
    // Printed for lines that have no file.
    void SetScriptPath(const Text& path) { scriptPath_ = path; }
    const Text& ScriptPath() const { return scriptPath_; }
    // While code built at run time is evaluated, its errors go back to the caller.
    void SetSuppressed(bool on) { suppressed_ = on; }
    bool Suppressed() const { return suppressed_; }
    void SetStopRequested(bool on) { stopRequested_ = on; }
    bool StopRequested() const { return stopRequested_; }
    void SetExitCodeOption(bool on) { exitCodeOption_ = on; }
    bool ExitCodeOption() const { return exitCodeOption_; }
    void SetExitCode(int32_t code) { exitCode_ = code; }
    int32_t ExitCode() const { return exitCode_; }
    // The LineStore line the interpreter is executing.
    void SetCurrentLine(int64_t index) { currentLine_ = index; }
    int64_t CurrentLine() const { return currentLine_; }
    void SetOwnerWindow(uintptr_t window) { ownerWindow_ = window; }
    // Replaces where reports go (tests capture them).
    void SetSink(Sink sink) { sink_ = std::move(sink); }

    // A runtime error in the current line; column -1 puts no marker. Nothing
    // happens while suppressed or stopping; otherwise the script stops.
    void ReportRuntimeError(int32_t messageId, int64_t column);
    // An error inside an object statement: message 114, the text after the marker.
    void ReportRuntimeErrorText(const Text& text);
    // A lexical error in a LineStore line; nothing for line 0 (run-time code).
    void ReportLexError(int64_t lineIndex, int32_t messageId, int64_t column);
    // A loader error with its English message; an empty path means no file.
    void ReportLoadError(const Text& path, int32_t lineNumber, const Text& message, const Text& lineText);
    // Message 5001: the main script cannot be opened or used.
    void ReportCannotOpenScript();

private:
    struct Location;
    Location Locate(int64_t lineIndex) const;
    void ReportRuntime(int32_t messageId, const Text* marker);
    void Deliver(Text text, uintptr_t owner);

    const LineStore& lines_;
    Sink sink_;
    Text scriptPath_;
    bool errorsToStdout_ = false;
    bool suppressed_ = false;
    bool stopRequested_ = false;
    bool exitCodeOption_ = false;
    int32_t exitCode_ = 0;
    int64_t currentLine_ = 0;
    uintptr_t ownerWindow_ = 0;
};

// The bytes a report writes to standard output: each "\n" becomes CR LF and
// the text is converted to the ANSI code page.
std::string StdoutBytes(std::u16string_view text);

}  // namespace korvex
