// The statements that open, continue and close blocks. Each finds the lines
// it jumps to in the script's BlockMap and keeps the open blocks of the
// current call level on the BlockStack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interp/evaluator.h"
#include "interp/interpreter.h"

namespace korvex {

// If, ElseIf, Else, EndIf, Select, Switch, Case, ContinueCase, EndSelect and
// EndSwitch (branches.cpp).
bool IsBranchKeyword(int64_t id) noexcept;
bool ExecuteBranchStatement(Interpreter& interp, Tokens tokens, size_t& nextLine);

// The statements whose expressions a compiled statement hands in (a default
// ExpressionSource reads them from the tokens). A one-line If runs `then`
// after its Then when it is given, else the rest of the line as a statement.
bool ExecuteIf(Interpreter& interp, Tokens tokens, size_t& nextLine, ExpressionSource& source,
               const CompiledStatement* thenStatement);
bool ExecuteSwitch(Interpreter& interp, Tokens tokens, size_t& nextLine, ExpressionSource& source);
bool ExecuteWhile(Interpreter& interp, Tokens tokens, size_t& nextLine, ExpressionSource& source);
bool ExecuteUntil(Interpreter& interp, Tokens tokens, size_t& nextLine, ExpressionSource& source);
bool ExecuteFor(Interpreter& interp, Tokens tokens, size_t& nextLine, ExpressionSource& source);
bool ExecuteNext(Interpreter& interp, size_t& nextLine);

// While, WEnd, Do, Until, For, Next, ExitLoop and ContinueLoop (loops.cpp).
bool IsLoopKeyword(int64_t id) noexcept;
bool ExecuteLoopStatement(Interpreter& interp, Tokens tokens, size_t& nextLine);

// The innermost open block of the current call level when it is of `kind`;
// otherwise reports `message` (without a column) and gives nullptr.
BlockRecord* OpenBlockOf(Interpreter& interp, BlockKind kind, int32_t message);

}  // namespace korvex
