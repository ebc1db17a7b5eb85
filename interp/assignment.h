// The assignment statement: "$v = expr", "$a[i][j] = expr", and the compound
// forms += -= *= /= &=; and the member statement on an Object.
#pragma once

#include "interp/evaluator.h"
#include "interp/interpreter.h"

namespace korvex {

// = += -= *= /= &=
bool IsAssignmentOperator(TokenKind kind);

// `tokens` starts with the variable token; the expressions (the subscripts,
// the value, the subscripts once more) come from `source`.
bool ExecuteAssignment(Interpreter& interp, Tokens tokens, ExpressionSource& source);

// A statement of member steps on `object` from `position` (its first '.name'
// or '('): `$o.a.b(1)`, `$o.p = x`, `.p += 1` inside With. Each step but the
// last must give an Object; a last step followed by an assignment operator
// sets the property, any other is called and its value dropped.
bool ExecuteMemberStatement(Interpreter& interp, Variant object, Tokens tokens, size_t position);

}  // namespace korvex
