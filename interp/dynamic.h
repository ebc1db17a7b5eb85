// Dynamic evaluation: the built-ins that work with code and names held in
// strings. EXECUTE evaluates an expression given as text, EVAL reads a
// variable named by a string, ASSIGN writes one, ISDECLARED asks whether one
// exists, and CALL calls a user function named by a string. Code built at run
// time never reports its errors: they only make the built-in fail.
#pragma once

namespace korvex {

// EXECUTE, EVAL, ASSIGN, ISDECLARED, CALL.
void RegisterDynamicBuiltins();

}  // namespace korvex
