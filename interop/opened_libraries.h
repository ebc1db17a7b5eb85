// The DLLs a script keeps loaded with DllOpen, for the built-ins of other
// families that take such a handle.
#pragma once

#include <windows.h>

#include "interp/interpreter.h"

namespace korvex {

// The module a DllOpen handle names; nullptr when it names none.
HMODULE OpenedModule(Interpreter& interp, const Variant& handle);

}  // namespace korvex
