#include "host/script_run.h"

#include "source/directives.h"
#include "source/lexer.h"

namespace korvex {

// Compiled archives are not read yet: no executable holds a script.
bool ExecutableHoldsScript(const Text&) { return false; }

ScriptRun::ScriptRun(HINSTANCE instance, const CommandLine& command, const Text& rawParameters)
    : instance_(instance),
      command_(command),
      rawParameters_(rawParameters),
      scriptPath_(command.scriptPath),
      reporter_(lines_),
      reader_(lines_, reporter_) {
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

int ScriptRun::Execute() { return reporter_.ExitCode(); }

}  // namespace korvex
