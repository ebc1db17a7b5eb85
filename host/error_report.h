// ErrorReporter: the diagnostics of a run are worded and shown here, in a
// message box or, with /ErrorStdOut, on standard output. It only presents:
// stopping the script and the exit code are the interpreter's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "source/diagnostics.h"
#include "source/line_store.h"
#include "value/text.h"

namespace korvex {

class ErrorReporter : public DiagnosticSink {
public:
    // A finished report: the box text and caption, or the text for standard
    // output (with "\n" line ends; see StdoutBytes).
    struct Output {
        bool toStdout = false;
        Text text;
        Text caption;
        uintptr_t owner = 0;  // the window that owns the box; 0 for none
    };
    using Presenter = std::function<void(const Output&)>;

    explicit ErrorReporter(const LineStore& lines);

    void SetErrorsToStdout(bool on) { errorsToStdout_ = on; }
    bool ErrorsToStdout() const { return errorsToStdout_; }
    // Printed for lines that have no file.
    void SetScriptPath(const Text& path) { scriptPath_ = path; }
    const Text& ScriptPath() const { return scriptPath_; }
    void SetOwnerWindow(uintptr_t window) { ownerWindow_ = window; }
    // Replaces where reports go (tests capture them).
    void SetPresenter(Presenter presenter) { presenter_ = std::move(presenter); }

    // Words and shows one diagnostic. A lexical error in line 0 (code built
    // at run time) shows nothing: its caller handles the failure.
    void Report(const Diagnostic& diagnostic) override;

private:
    struct Location;
    Location Locate(int64_t lineIndex) const;
    void ReportRuntime(const Diagnostic& diagnostic);
    void ReportLexical(const Diagnostic& diagnostic);
    void ReportLoad(const Diagnostic& diagnostic);
    void ReportCannotOpenScript();
    void Deliver(Text text, uintptr_t owner);

    const LineStore& lines_;
    Presenter presenter_;
    Text scriptPath_;
    bool errorsToStdout_ = false;
    uintptr_t ownerWindow_ = 0;
};

// The bytes a report writes to standard output: each "\n" becomes CR LF and
// the text is converted to the ANSI code page.
std::string StdoutBytes(std::u16string_view text);

}  // namespace korvex
