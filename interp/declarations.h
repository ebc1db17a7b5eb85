// The declaration statements: Dim, Local, Global, ReDim, Const, Static and
// Enum, with their two-keyword forms (Local Const, Global Static, Static
// Local, Dim Enum, ...), dimension lists and initializers.
#pragma once

#include <cstdint>

#include "interp/evaluator.h"
#include "interp/interpreter.h"

namespace korvex {

// Whether a statement starting with keyword `id` is a declaration.
bool IsDeclarationKeyword(int64_t id) noexcept;

// `tokens` starts with the declaration keyword.
bool ExecuteDeclaration(Interpreter& interp, Tokens tokens);
// The same with the initializers' values from `source` (a compiled line).
bool ExecuteDeclaration(Interpreter& interp, Tokens tokens, ExpressionSource& source);

}  // namespace korvex
