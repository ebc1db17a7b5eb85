// The handlers of the language core's built-ins, registered family by family.
// Each family file defines its registration function next to its handlers;
// adding a family adds one declaration here and one call in
// RegisterCoreBuiltins.
#pragma once

namespace korvex {

// Registers every core family. Start-up calls it once; calling it again
// changes nothing.
void RegisterCoreBuiltins();

void RegisterDispatchBuiltins();  // SETERROR, SETEXTENDED, DUMMYSPEEDTEST (builtin_dispatch.cpp)
void RegisterArrayBuiltins();     // UBOUND (builtins_array.cpp)
void RegisterConsoleBuiltins();   // CONSOLEWRITE, CONSOLEWRITEERROR (builtins_console.cpp)

}  // namespace korvex
