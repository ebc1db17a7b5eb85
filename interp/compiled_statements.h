// Compiled statements: a line of the token cache is read once, on its first
// execution, into a record of what kind of statement it is and the programs
// of its expressions, and later runs execute the record.
//
// Only lines that are well formed through and through are compiled: the
// statement's own syntax checks out and every expression compiles and stops
// where the statement needs it to. Any other line, and every statement kind
// not handled here (declarations, Func, With, Exit, ...), keeps running
// through ExecuteStatement. A compiled statement therefore never meets a
// syntax error; the run-time errors it can raise (an undeclared variable, a
// Const, a subscript out of range, whatever an expression raises) come in
// the same order, at the same token, as the walker raises them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "interp/compiler.h"
#include "interp/evaluator.h"

namespace korvex {

// Reads `tokens` (a line of the token cache, or the part after a one-line
// If's Then) into `statement`; Walker when the line is not compiled.
void CompileStatement(Interpreter& interp, Tokens tokens, CompiledStatement& statement);

// Runs a compiled statement; as ExecuteStatement.
bool RunCompiledStatement(Interpreter& interp, const CompiledStatement& statement, Tokens tokens, size_t& nextLine);

// The expressions of the branch line `line` (an ElseIf or a Case) for the
// statement that tests it: its programs when it was compiled.
ExpressionSource BranchExpressions(Interpreter& interp, size_t line);

// Runs line `line` of the token cache, from its compiled record when there is
// one. `nextLine` as ExecuteStatement.
bool ExecuteCacheLine(Interpreter& interp, size_t line, size_t& nextLine);

}  // namespace korvex
