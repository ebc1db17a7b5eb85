// The built-in table of korvex.exe: the language core's families
// (interp/library/builtins_registry.h) and the families that exist only on
// Windows (files, processes, registry, windows, GUI ...).
#pragma once

#include "interp/builtin_table.h"

namespace korvex {

// Built on first use, once; start-up gives it to the interpreter.
const BuiltinTable& ProgramBuiltins();

}  // namespace korvex
