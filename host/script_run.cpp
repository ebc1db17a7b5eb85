#include "host/script_run.h"

#include "host/host_macros.h"
#include "host/main_window.h"
#include "host/run_loop.h"
#include "host/tray_icon.h"
#include "host/windows_builtins.h"
#include "interp/script_preparation.h"
#include "platform/host_services.h"
#include "platform/win32/wide_text.h"
#include "source/directives.h"
#include "system/std_streams.h"
#include "value/scope.h"

namespace korvex {

// Compiled archives are not read yet: no executable holds a script.
bool ExecutableHoldsScript(const Text&) { return false; }

ScriptRun::ScriptRun(HINSTANCE instance, const CommandLine& command, const Text& rawParameters)
    : instance_(instance),
      command_(command),
      rawParameters_(rawParameters),
      scriptPath_(command.scriptPath),
      reporter_(lines_),
      reader_(lines_, reporter_),
      interpreter_(reporter_) {
    reporter_.SetErrorsToStdout(command.errorsToStdout);
    reporter_.SetScriptPath(scriptPath_);
    LoadIncludeDirectories(lines_);
    // Started at once, so that what arrives on standard input is drained
    // from the start; the reader is a table of the run.
    StartStdinReader(interpreter_);
}

void ScriptRun::SetScriptPath(const Text& path) {
    scriptPath_ = path;
    reporter_.SetScriptPath(path);
}

void ScriptRun::LoadLine(const Text& code) { lines_.AppendLine(code, 1, LineStore::kNoFile); }

bool ScriptRun::LoadScript() { return reader_.LoadMainScript(scriptPath_, command_.runMode); }

bool ScriptRun::Prepare() { return PrepareScript(lines_, tokens_, interpreter_, reporter_); }

namespace {
void MirrorToDebugger(std::u16string_view text) {
    OutputDebugStringW(platform::WideString(text).c_str());
}
}  // namespace

// The hidden main window and the tray icon, which a single line run and
// #NoTrayIcon do not show.
void ScriptRun::StartMainWindow() {
    MainWindow& window = MainWindow::Of(interpreter_);
    if (window.Create(interpreter_)) reporter_.SetOwnerWindow(reinterpret_cast<uintptr_t>(window.Handle()));
    bool lineRun = command_.runMode == RunMode::Line;
    Text name = lineRun ? Text(platform::ExecutablePath()) : interpreter_.Host().scriptName;
    TrayIcon::Of(interpreter_).Start(interpreter_, window.Handle(), name, !lineRun && !NoTrayIcon());
}

int ScriptRun::Execute() {
    interpreter_.SetBuiltins(ProgramBuiltins());
    RegisterHostMacros(interpreter_);
    InstallSubsystems(interpreter_);
    interpreter_.SetTokenCache(&tokens_);
    HostFacts& facts = interpreter_.Host();
    facts.SetScriptPath(scriptPath_);
    // Loading a source file turned the run mode into SourceFile; the two file
    // modes that are left ran an archive.
    facts.compiled = command_.runMode == RunMode::ScriptFile || command_.runMode == RunMode::StoredScript;
    facts.lines = &lines_;
    DefineCommandLineVariables(interpreter_.Vars(), command_.scriptArguments, rawParameters_);
    if (command_.debugOutput) interpreter_.Hooks().debugOutput = MirrorToDebugger;
    WindowsRunLoopHost host;
    RunState& run = interpreter_.Run();
    run.host = &host;
    run.startFunctions = reader_.Directives().startFunctions;
    StartMainWindow();
    RunLoop(interpreter_, 1);
    // The window that owned the error boxes is gone.
    reporter_.SetOwnerWindow(0);
    TearDownRun(interpreter_);
    run.host = nullptr;
    return run.exitCode;
}

}  // namespace korvex
