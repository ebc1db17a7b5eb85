// Statements: one line of tokens executed as one statement, dispatched by its
// first token.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interp/interpreter.h"

namespace korvex {

// Executes `tokens` as one statement. `nextLine` is the line the run
// continues with; jump statements change it. False when the statement
// failed (the error is reported) or the run is stopping.
bool ExecuteStatement(Interpreter& interp, Tokens tokens, size_t& nextLine);

// A call of a built-in or user function as a whole statement: the result is
// discarded and nothing may follow the closing ')' (114).
bool ExecuteCallStatement(Interpreter& interp, Tokens tokens);

// For the statements: reports `messageId` at `column` (-1: no marker) and
// gives false.
bool RaiseAndFail(Interpreter& interp, int32_t messageId, int64_t column);
// Whether the token at `position` ends the line; 114 at it when it does not.
bool EndsLine(Interpreter& interp, Tokens tokens, size_t position);

}  // namespace korvex
