// Expansion of markers inside string values, switched on by the options
// ExpandEnvStrings (%NAME% from the environment) and ExpandVarStrings ($name$
// from variables, @name@ from macros). Each expansion is a single pass: text
// that was substituted is never expanded again.
#pragma once

#include "interp/interpreter.h"
#include "value/text.h"

namespace korvex {

// "%%" gives "%"; "%NAME%" the whole value of the environment variable NAME;
// an unknown NAME leaves "%NAME%"; a '%' without a closing one leaves the
// rest as it is.
Text ExpandEnvironmentText(const Text& text);

// "$$" gives "$" and "$name$" the text of variable name (any scope); "@@"
// gives "@" and "@name@" the text of the macro. Unknown names and markers
// without a closing one stay as they are.
Text ExpandVariableText(Interpreter& interp, const Text& text);

// What a string operand becomes under the current options: environment
// first, then variables and macros.
Text ExpandStringOperand(Interpreter& interp, const Text& text);

// A string operand as an expression pushes it: expanded as the options ask.
// When `keepWhenEmpty` is false (a variable's value) an expansion that comes
// out empty gives the unexpanded text.
Variant StringOperand(Interpreter& interp, const Text& text, bool keepWhenEmpty);

}  // namespace korvex
