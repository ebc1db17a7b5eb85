// The environment variables of the interpreter's process, which the programs
// it starts inherit: ENVGET, ENVSET and ENVUPDATE.
#pragma once

namespace korvex {

void RegisterEnvironmentBuiltins();

}  // namespace korvex
