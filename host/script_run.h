// ScriptRun: one run of one script, from loading to the exit code. Owns the
// loaded script and what loads, prepares and reports it.
#pragma once

#include <windows.h>

#include "host/command_line.h"
#include "host/error_report.h"
#include "source/line_store.h"
#include "source/script_reader.h"
#include "source/token.h"
#include "interp/interpreter.h"

namespace korvex {

// Whether the executable carries a compiled script of its own.
bool ExecutableHoldsScript(const Text& executablePath);

class ScriptRun {
public:
    ScriptRun(HINSTANCE instance, const CommandLine& command, const Text& rawParameters);

    void SetThemeActive(bool active) { themeActive_ = active; }
    void SetScriptPath(const Text& path);

    // The code given with /Korvex3ExecuteLine becomes line 1, with no file.
    void LoadLine(const Text& code);
    // Loads the script file; a failure has been reported.
    bool LoadScript();
    // Tokenises and checks the loaded script; a failure has been reported.
    bool Prepare();
    bool RequiresAdmin() const { return reader_.Directives().requireAdmin; }
    bool NoTrayIcon() const { return command_.noTrayIcon || reader_.Directives().noTrayIcon; }
    // Runs the prepared script and returns the exit code.
    int Execute();

private:
    void StartMainWindow();

    HINSTANCE instance_;
    CommandLine command_;
    Text rawParameters_;
    Text scriptPath_;
    bool themeActive_ = false;
    LineStore lines_;
    ErrorReporter reporter_;
    ScriptReader reader_;
    TokenCache tokens_;
    Interpreter interpreter_;
};

}  // namespace korvex
