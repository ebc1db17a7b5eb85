// The window waits (WINWAIT, WINWAITACTIVE, WINWAITCLOSE, WINWAITNOTACTIVE),
// listed with the other window built-ins in window_builtins.cpp.
#pragma once

#include "value/variant.h"

namespace korvex {

class Interpreter;

int WinWaitBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result);
int WinWaitActiveBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result);
int WinWaitCloseBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result);
int WinWaitNotActiveBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result);

}  // namespace korvex
