// The expression operators as both evaluators see them: their codes in
// precedence order, how tightly each binds, which token and keyword forms
// stand for them, and applying them to values.
#pragma once

#include <cstdint>
#include <iterator>

#include "source/token.h"
#include "value/variant.h"

namespace korvex {

// Operators as they sit on the operator stack, in precedence order.
enum Op : uint8_t {
    kOpParen,  // an open '('
    kOpAnd,
    kOpOr,
    kOpLess,
    kOpGreater,
    kOpLessEqual,
    kOpGreaterEqual,
    kOpNotEqual,
    kOpEqual,
    kOpStrictEqual,
    kOpConcat,
    kOpAdd,
    kOpSubtract,
    kOpMultiply,
    kOpDivide,
    kOpPower,
    kOpNot,  // the prefix operators, which bind tighter than any binary one
    kOpNegate,
    kOpUnaryPlus,
};

// Binding strength by operator; all binary operators are left-associative.
inline constexpr uint8_t kLevel[] = {0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3, 4, 4, 5, 5, 6, 7, 7, 7};
static_assert(std::size(kLevel) == kOpUnaryPlus + 1);

inline bool IsPrefix(uint8_t op) { return op >= kOpNot; }

// The binary operator of a token kind other than Plus, Minus and the
// keywords, or kOpParen for none.
Op BinaryOperatorOf(TokenKind kind);

// Keywords that may stand inside an expression besides And and Or; any
// other ends it.
bool IsOperandKeyword(int64_t id);

void ApplyBinary(uint8_t op, Variant& left, Variant& right);
void ApplyPrefix(uint8_t op, Variant& value);

}  // namespace korvex
