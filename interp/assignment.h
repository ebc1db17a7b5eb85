// The assignment statement: "$v = expr", "$a[i][j] = expr", and the compound
// forms += -= *= /= &=.
#pragma once

#include "interp/interpreter.h"

namespace korvex {

// `tokens` starts with the variable token.
bool ExecuteAssignment(Interpreter& interp, Tokens tokens);

}  // namespace korvex
