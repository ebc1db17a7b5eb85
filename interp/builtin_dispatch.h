// Calling a built-in: the argument list, the count check against the table,
// the preset of the result and of @error/@extended, and the handler. Also the
// built-ins that belong to dispatch itself: SETERROR, SETEXTENDED and
// DUMMYSPEEDTEST.
#pragma once

#include <cstddef>

#include "interp/interpreter.h"
#include "source/builtin_names.h"

namespace korvex {

// Calls built-in `index` (< BuiltinCount()) whose name token is at
// `position`, leaving `position` after the closing ')'. Returns the handler's
// status: 0 when the call completed (whatever @error says), non-zero when a
// script error was reported or the run is stopping. 111: malformed argument
// list; 112: argument count outside the bounds (at the name, after every
// argument was evaluated); 184: a built-in without a handler.
int CallBuiltin(Interpreter& interp, size_t index, Tokens tokens, size_t& position, Variant& result);

}  // namespace korvex
