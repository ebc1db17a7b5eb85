// The value operations behind the language's operators. Each one replaces its
// left operand by the result and leaves the right operand alone (the two may
// be the same Variant). The evaluator builds the other comparisons from
// these: a > b is LessThan(b, a), a <= b is not LessThan(b, a), a >= b is
// not LessThan(a, b), a <> b is not LooseEquals(a, b).
#pragma once

#include <string_view>

#include "value/variant.h"

namespace korvex {

// Arithmetic. Int32 results that leave 32 bits become Int64; Int64 results
// wrap; everything else is Double. Arrays, References, Objects and DLLStructs
// stay as they are.
void Add(Variant& left, const Variant& right);
void Subtract(Variant& left, const Variant& right);
void Multiply(Variant& left, const Variant& right);
void Divide(Variant& left, const Variant& right);
void Power(Variant& left, const Variant& right);
void Negate(Variant& value);
void Concatenate(Variant& left, const Variant& right);  // the & operator

// Comparisons and logic; the result is a Bool.
void LessThan(Variant& left, const Variant& right);
void LooseEquals(Variant& left, const Variant& right);   // =, case-insensitive
void StrictEquals(Variant& left, const Variant& right);  // ==, exact text
void LogicalNot(Variant& value);
void LogicalAnd(Variant& left, const Variant& right);
void LogicalOr(Variant& left, const Variant& right);

// The type under which a and b are compared, or kNotComparable. The rule is
// a fixed table and is not symmetric (Bool < Array compares, Array < Bool
// does not).
inline constexpr VariantType kNotComparable = VariantType{0};
VariantType ComparisonClass(const Variant& a, const Variant& b) noexcept;

// -1, 0 or 1. mode 0: the user's locale, case ignored; 1: English (United
// States), case ignored; 2: unit by unit through the wide lower-case mapping.
int CompareText(std::u16string_view a, std::u16string_view b, int mode);

}  // namespace korvex
