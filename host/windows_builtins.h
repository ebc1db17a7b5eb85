// The built-in families that exist only in korvex.exe (windows, files,
// processes, registry, GUI ...). The core families register through
// RegisterCoreBuiltins (interp/builtins_registry.h).
#pragma once

namespace korvex {

// Calls the registration function of every Windows-only family; once, at start-up.
void RegisterWindowsBuiltins();

}  // namespace korvex
