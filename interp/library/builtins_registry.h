// The built-in families of the language core: the only list of them.
#pragma once

#include <span>

#include "interp/builtin_table.h"

namespace korvex {

// Every core family. korvex.exe adds its Windows-only families to these
// (host/windows_builtins.h).
std::span<const BuiltinFamily> CoreBuiltinFamilies();
// The table of the core families alone (the native build, its tests and
// tools); built on first use.
const BuiltinTable& CoreBuiltins();

}  // namespace korvex
