// Numbers to text and text to numbers, as the language prints and reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvex {

// "%.15g" with an exponent of at least three digits (1e+015), -0 for negative
// zero, and 1.#INF, -1.#INF, 1.#QNAN, -1.#IND for the special values.
std::string FormatDouble(double value);

// Reads the longest prefix of `text` that forms a decimal floating-point
// number: leading white space, optional sign, digits, optional point and
// digits, optional exponent (e, E, d or D) with optional sign and digits.
// Sets `consumed` to the units read (0 when there is no number) and returns
// the value (0 when there is none, +-infinity on overflow).
double ParseDoublePrefix(std::u16string_view text, size_t* consumed = nullptr);

// A whole number as the C library's atol reads it: leading white space, a
// sign, digits; whatever follows is ignored and a text without digits is 0.
// Held to the 32-bit range instead of wrapping round.
int32_t LeadingInt32(std::u16string_view text);

}  // namespace korvex
