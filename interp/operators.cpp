// The operators' token forms and their application to values.
#include "interp/operators.h"

#include <utility>

#include "source/keyword_table.h"
#include "value/variant_ops.h"

namespace korvex {

// The binary operator of a token kind, or kOpParen for none.
Op BinaryOperatorOf(TokenKind kind) {
    switch (kind) {
        case TokenKind::Less: return kOpLess;
        case TokenKind::Greater: return kOpGreater;
        case TokenKind::LessEqual: return kOpLessEqual;
        case TokenKind::GreaterEqual: return kOpGreaterEqual;
        case TokenKind::NotEqual: return kOpNotEqual;
        case TokenKind::Equal: return kOpEqual;
        case TokenKind::StrictEqual: return kOpStrictEqual;
        case TokenKind::Concat: return kOpConcat;
        case TokenKind::Multiply: return kOpMultiply;
        case TokenKind::Divide: return kOpDivide;
        case TokenKind::Power: return kOpPower;
        default: return kOpParen;
    }
}

// Keywords that may stand inside an expression; any other ends it.
bool IsOperandKeyword(int64_t id) {
    return id == Keyword::Not || id == Keyword::True || id == Keyword::False || id == Keyword::Default ||
           id == Keyword::Null;
}

void ApplyBinary(uint8_t op, Variant& left, Variant& right) {
    switch (op) {
        case kOpAnd: LogicalAnd(left, right); break;
        case kOpOr: LogicalOr(left, right); break;
        case kOpLess: LessThan(left, right); break;
        case kOpGreater:  // b < a
            LessThan(right, left);
            left = std::move(right);
            break;
        case kOpLessEqual:  // not b < a
            LessThan(right, left);
            LogicalNot(right);
            left = std::move(right);
            break;
        case kOpGreaterEqual:  // not a < b
            LessThan(left, right);
            LogicalNot(left);
            break;
        case kOpNotEqual:
            LooseEquals(left, right);
            LogicalNot(left);
            break;
        case kOpEqual: LooseEquals(left, right); break;
        case kOpStrictEqual: StrictEquals(left, right); break;
        case kOpConcat: Concatenate(left, right); break;
        case kOpAdd: Add(left, right); break;
        case kOpSubtract: Subtract(left, right); break;
        case kOpMultiply: Multiply(left, right); break;
        case kOpDivide: Divide(left, right); break;
        case kOpPower: Power(left, right); break;
        default: break;
    }
}

void ApplyPrefix(uint8_t op, Variant& value) {
    if (op == kOpNot) LogicalNot(value);
    else if (op == kOpNegate) Negate(value);
    // Unary plus leaves the value as it is.
}

}  // namespace korvex
