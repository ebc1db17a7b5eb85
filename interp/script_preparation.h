// What happens to a loaded script before its first line runs: the lines are
// tokenised, the block structure is checked and the user functions are
// collected. korvex.exe and the native programs that run scripts on the core
// alone (the core runner, the fuzzers) prepare a script through this one
// function, so that they run what the product runs.
#pragma once

#include "source/diagnostics.h"
#include "source/line_store.h"
#include "source/token.h"

namespace korvex {

class Interpreter;

// False when a step failed; the failure has been reported to `diagnostics`.
bool PrepareScript(const LineStore& lines, TokenCache& tokens, Interpreter& interp, DiagnosticSink& diagnostics);

}  // namespace korvex
