// Arithmetic, concatenation, comparison and logic on Variants.
#include "value/variant_ops.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/platform.h"
#include "value/payloads.h"

namespace korvex {

namespace {

using T = VariantType;

// Values without a number or text of their own; arithmetic leaves them alone.
bool IsInert(T type) {
    return type == T::Array || type == T::Reference || type == T::Object || type == T::DLLStruct;
}

bool IsInteger(T type) { return type == T::Int32 || type == T::Int64; }

enum class ArithmeticOp { Add, Subtract, Multiply };

// Integers come here as uint64_t, so that wrapping is defined behaviour.
template <typename Number>
Number Apply(ArithmeticOp op, Number a, Number b) {
    switch (op) {
        case ArithmeticOp::Add: return a + b;
        case ArithmeticOp::Subtract: return a - b;
        case ArithmeticOp::Multiply: break;
    }
    return a * b;
}

void Arithmetic(Variant& left, const Variant& right, ArithmeticOp op) {
    T l = left.Type(), r = right.Type();
    if (IsInert(l)) return;
    if (l == T::Int32 && r == T::Int32) {
        // Exact in 64 bits; stays Int32 when the result fits.
        uint64_t exact = Apply(op, static_cast<uint64_t>(left.ToInt64()), static_cast<uint64_t>(right.ToInt64()));
        left.FromInt64(static_cast<int64_t>(exact), 0);
    } else if (IsInteger(l) && IsInteger(r)) {
        left.SetInt64(static_cast<int64_t>(
            Apply(op, static_cast<uint64_t>(left.ToInt64()), static_cast<uint64_t>(right.ToInt64()))));
    } else if (l == T::Ptr && op != ArithmeticOp::Multiply) {
        // Pointer offsets: the right operand sign-extended, the sum wrapping.
        left.SetPtr(Apply(op, left.ToPointer(), static_cast<uint64_t>(right.ToInt64())));
    } else if (l == T::Binary && r == T::Binary && op == ArithmeticOp::Add) {
        left.AppendBytes(right.BinaryBytes());
    } else {
        double rightValue = right.ToDouble();
        left.SetDouble(Apply(op, left.ToDouble(), rightValue));
    }
}

bool BytesEqual(const Variant& a, const Variant& b) {
    if (a.Type() == T::Binary && b.Type() == T::Binary) return std::ranges::equal(a.BinaryBytes(), b.BinaryBytes());
    return a.ToBinary() == b.ToBinary();
}

bool IsLess(const Variant& a, const Variant& b) {
    switch (ComparisonClass(a, b)) {
        case T::Int32:
        case T::Bool: return a.ToInt32() < b.ToInt32();  // so False < True
        case T::Int64: return a.ToInt64() < b.ToInt64();
        case T::Double: return a.ToDouble() < b.ToDouble();
        case T::String: return CompareText(a.ToText().view(), b.ToText().view(), 0) < 0;
        case T::Ptr: return a.ToPointer() < b.ToPointer();
        default: return false;
    }
}

// Texts of printable ASCII are equal in the user's locale, case ignored,
// exactly when they are equal after folding their letters (unless the locale
// folds i and I otherwise). Control units are not printable: the locale
// ignores some of them, so "a" & Chr(0) & "b" = "ab". Identical units are
// equal under every locale, which settles a matching Case at once.
bool TextsLooselyEqual(const Text& a, const Text& b) {
    if (a.view() == b.view()) return true;
    if (a.IsPrintableAscii() && b.IsPrintableAscii() && platform::UserLocaleFoldsAsciiCase())
        return EqualsIgnoringAsciiCase(a.view(), b.view());
    return CompareText(a.view(), b.view(), 0) == 0;
}

bool IsLooselyEqual(const Variant& a, const Variant& b) {
    switch (ComparisonClass(a, b)) {
        case T::Int32: return a.ToInt32() == b.ToInt32();
        case T::Int64: return a.ToInt64() == b.ToInt64();
        case T::Double: return a.ToDouble() == b.ToDouble();
        case T::Ptr: return a.ToPointer() == b.ToPointer();
        case T::String: return TextsLooselyEqual(a.ToText(), b.ToText());
        case T::Object: return a.AsObject() && b.AsObject() && a.AsObject()->IdenticalTo(*b.AsObject());
        case T::Bool: return a.IsTrue() == b.IsTrue();
        case T::Keyword: return a.KeywordId() == b.KeywordId();
        case T::Binary: return BytesEqual(a, b);
        default: return false;
    }
}

bool IsStrictlyEqual(const Variant& a, const Variant& b) {
    if (a.Type() == T::Object || b.Type() == T::Object) return false;
    bool aNull = a.KeywordId() == KeywordRecord::kNullId, bNull = b.KeywordId() == KeywordRecord::kNullId;
    if (aNull || bNull) return aNull && bNull;
    return a.ToText() == b.ToText();
}

}  // namespace

void Add(Variant& left, const Variant& right) { Arithmetic(left, right, ArithmeticOp::Add); }
void Subtract(Variant& left, const Variant& right) { Arithmetic(left, right, ArithmeticOp::Subtract); }
void Multiply(Variant& left, const Variant& right) { Arithmetic(left, right, ArithmeticOp::Multiply); }

void Divide(Variant& left, const Variant& right) {
    if (IsInert(left.Type())) return;
    double divisor = right.ToDouble();
    left.SetDouble(left.ToDouble() / divisor);
}

void Power(Variant& left, const Variant& right) {
    // std::pow already follows the IEC 60559 special cases: x^0 is 1 even
    // for NaN, a negative base with an odd integral exponent keeps its sign,
    // and a negative finite base with a fractional exponent gives NaN.
    double exponent = right.ToDouble();
    left.SetDouble(std::pow(left.ToDouble(), exponent));
}

void Negate(Variant& value) {
    Variant minusOne;
    minusOne.SetInt32(-1);
    Multiply(value, minusOne);
}

void Concatenate(Variant& left, const Variant& right) {
    if (IsInert(left.Type())) return;
    if (left.Type() == T::Binary && right.Type() == T::Binary) {
        left.AppendBytes(right.BinaryBytes());
        return;
    }
    if (IsInteger(right.Type())) {
        // The digits go straight into the text: no text form is made for the number.
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, right.ToInt64()).ptr;
        left.AppendAsciiText(std::string_view(digits, static_cast<size_t>(end - digits)));
        return;
    }
    Text tail = right.ToText();  // a share taken before the left side changes
    left.AppendText(tail.view());
}

void LessThan(Variant& left, const Variant& right) { left.SetBool(IsLess(left, right)); }
void LooseEquals(Variant& left, const Variant& right) { left.SetBool(IsLooselyEqual(left, right)); }
void StrictEquals(Variant& left, const Variant& right) { left.SetBool(IsStrictlyEqual(left, right)); }
void LogicalNot(Variant& value) { value.SetBool(!value.IsTrue()); }
void LogicalAnd(Variant& left, const Variant& right) { left.SetBool(left.IsTrue() && right.IsTrue()); }
void LogicalOr(Variant& left, const Variant& right) { left.SetBool(left.IsTrue() || right.IsTrue()); }

VariantType ComparisonClass(const Variant& a, const Variant& b) noexcept {
    constexpr T no = kNotComparable, I4 = T::Int32, I8 = T::Int64, Db = T::Double, St = T::String,
                Pt = T::Ptr, Ob = T::Object, Bo = T::Bool, Kw = T::Keyword, Bn = T::Binary;
    // Rows: the left tag, columns: the right tag, both from 0 (no type) to
    // 12. Columns: -, Int32, Int64, Double, String, Array, Reference, Ptr,
    // Object, Bool, Keyword, Binary, DLLStruct.
    static constexpr T kTable[13][13] = {
        {no, no, no, no, no, no, no, no, no, no, no, no, no},  // (none)
        {no, I4, I8, Db, Db, no, no, Pt, no, Bo, no, I4, no},  // Int32
        {no, I8, I8, Db, Db, no, no, Pt, no, Bo, no, I8, no},  // Int64
        {no, Db, Db, Db, Db, no, no, no, no, Bo, no, Db, no},  // Double
        {no, Db, Db, Db, St, no, no, Pt, no, Bo, no, Bn, no},  // String
        {no, no, no, no, no, no, no, no, no, no, no, no, no},  // Array
        {no, no, no, no, no, no, no, no, no, no, no, no, no},  // Reference
        {no, Pt, Pt, no, Pt, no, no, Pt, no, Bo, no, Pt, no},  // Ptr
        {no, no, no, no, no, no, no, no, Ob, no, no, no, no},  // Object
        {no, Bo, Bo, Bo, Bo, Bo, Bo, Bo, Bo, Bo, no, Bo, no},  // Bool
        {no, no, no, no, no, no, no, no, no, no, Kw, no, no},  // Keyword
        {no, I4, I8, Db, Bn, no, no, Pt, no, Bo, no, Bn, no},  // Binary
        {no, no, no, no, no, no, no, no, no, no, no, no, no},  // DLLStruct
    };
    auto row = static_cast<uint32_t>(a.Type()), column = static_cast<uint32_t>(b.Type());
    return row < 13 && column < 13 ? kTable[row][column] : kNotComparable;
}

int CompareText(std::u16string_view a, std::u16string_view b, int mode) {
    platform::CompareMode platformMode = mode == 1   ? platform::CompareMode::EnglishUSIgnoreCase
                                         : mode == 2 ? platform::CompareMode::LowerCaseUnits
                                                     : platform::CompareMode::UserLocaleIgnoreCase;
    return platform::CompareText(a, b, platformMode);
}

}  // namespace korvex
