// The built-in table of korvex.exe: the language core's families
// (interp/library/builtins_registry.h) and the families that exist only on
// Windows (files, processes, registry, windows, GUI ...).
#pragma once

#include "interp/builtin_table.h"

namespace korvex {

class Interpreter;

// Built on first use, once; start-up gives it to the interpreter.
const BuiltinTable& ProgramBuiltins();

// Lets the subsystems that keep state per call level, or serve events, take
// their place in a run before its first line.
void InstallSubsystems(Interpreter& interp);

}  // namespace korvex
