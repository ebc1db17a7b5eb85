#include "host/script_run.h"

#include "host/windows_builtins.h"
#include "interp/builtins_registry.h"
#include "source/directives.h"
#include "source/lexer.h"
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
}

void ScriptRun::SetScriptPath(const Text& path) {
    scriptPath_ = path;
    reporter_.SetScriptPath(path);
}

void ScriptRun::LoadLine(const Text& code) { lines_.AppendLine(code, 1, LineStore::kNoFile); }

bool ScriptRun::LoadScript() { return reader_.LoadMainScript(scriptPath_, command_.runMode); }

bool ScriptRun::Prepare() {
    TokenizeScriptResult result = TokenizeScript(lines_, tokens_);
    if (!result.ok) {
        reporter_.ReportLexError(static_cast<int64_t>(result.line), result.messageId, result.column);
        return false;
    }
    return true;
}

namespace {
void MirrorToDebugger(std::u16string_view text) {
    std::wstring z(text.begin(), text.end());
    OutputDebugStringW(z.c_str());
}
}  // namespace

int ScriptRun::Execute() {
    RegisterCoreBuiltins();
    RegisterWindowsBuiltins();
    interpreter_.SetTokenCache(&tokens_);
    DefineCommandLineVariables(interpreter_.Vars(), command_.scriptArguments, rawParameters_);
    if (command_.debugOutput) interpreter_.Hooks().debugOutput = MirrorToDebugger;
    // Straight-line execution until the run loop and the block statements exist.
    for (size_t line = 1; line <= tokens_.LineCount(); ++line) {
        if (!interpreter_.ExecuteLine(line)) break;
    }
    return reporter_.ExitCode();
}

}  // namespace korvex
