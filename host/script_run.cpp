#include "host/script_run.h"

#include "platform/platform.h"

namespace korvex {

bool ExecutableHoldsScript(const Text&) { return false; }

ScriptRun::ScriptRun(HINSTANCE instance, const CommandLine& command, const Text& rawParameters)
    : instance_(instance), command_(command), rawParameters_(rawParameters), scriptPath_(command.scriptPath) {}

void ScriptRun::LoadLine(const Text& code) { lines_.AppendLine(code, 1, LineStore::kNoFile); }

bool ScriptRun::LoadScript() {
    platform::ReadFile file;
    return file.Open(scriptPath_.view());
}

bool ScriptRun::Prepare() { return true; }

int ScriptRun::Execute() { return exitCode_; }

}  // namespace korvex
