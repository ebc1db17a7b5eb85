// The built-ins that compute on single values: arithmetic and trigonometry,
// rounding, random numbers, bit operations, conversions between the value
// types, type tests and the two timer functions.
#pragma once

namespace korvex {

// Registers ABS ... VARGETTYPE, TIMERINIT and TIMERDIFF in the built-in table.
void RegisterMathBuiltins();

}  // namespace korvex
