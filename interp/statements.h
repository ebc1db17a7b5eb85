// Statements: one line of tokens executed as one statement, dispatched by its
// first token.
#pragma once

#include <cstddef>

#include "interp/interpreter.h"

namespace korvex {

// Executes `tokens` as one statement. `nextLine` is the line the run
// continues with; jump statements change it. False when the statement
// failed (the error is reported) or the run is stopping.
bool ExecuteStatement(Interpreter& interp, Tokens tokens, size_t& nextLine);

// A call of a built-in or user function as a whole statement: the result is
// discarded and nothing may follow the closing ')' (114).
bool ExecuteCallStatement(Interpreter& interp, Tokens tokens);

}  // namespace korvex
