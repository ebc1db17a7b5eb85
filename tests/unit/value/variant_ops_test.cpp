/*
 * Checks the operators on Variants: arithmetic, negation, concatenation, comparisons and logic.
 * Each binary operator writes its result into the left operand and reads the right one as const.
 * RunCases copies both operands of a row, applies the operator and compares Show of the left with
 * the expected "Type:text", then checks that the right operand did not change. Comparisons leave a
 * Bool in the left operand, which the comparison test reads back with IsTrue.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/unit/value/variant_fixtures.h"
#include "value/variant_ops.h"

using namespace korvex;
using namespace korvex::test;

namespace {
using BinaryOp = void (*)(Variant&, const Variant&);

// One row: the operator, the operands, and the printed result expected in the left operand.
struct BinaryCase {
    BinaryOp op;
    Variant left;
    Variant right;
    std::string expected;  // "Type:text" of the result
};

// Copies are used so the row's own operands stay intact for the failure message and for the check
// on the right operand.
void RunCases(std::span<const BinaryCase> cases) {
    for (const BinaryCase& c : cases) {
        Variant left = c.left;
        Variant right = c.right;
        c.op(left, right);
        EXPECT_EQ(Show(left), c.expected) << Show(c.left) << " with " << Show(c.right);
        EXPECT_EQ(Show(right), Show(c.right)) << "right operand changed";
    }
}
}  // namespace

TEST(VariantOps, AddAndSubtract) {
    const BinaryCase cases[] = {
        {Add, I32(2), I32(3), "Int32:5"},
        {Add, I32(2147483647), I32(1), "Int64:2147483648"},
        {Add, I32(kMin32), I32(-1), "Int64:-2147483649"},
        {Add, I64(kMax64), I32(1), "Int64:-9223372036854775808"},  // wraps, never Double
        {Add, I32(1), I64(kMax64), "Int64:-9223372036854775808"},
        {Add, Str(u"10"), I32(5), "Double:15"},
        {Add, I32(5), Str(u"10"), "Double:15"},
        {Add, Str(u"abc"), I32(1), "Double:1"},
        {Add, Str(u"0x10"), I32(0), "Double:16"},
        {Add, Str(u" 0x10"), I32(0), "Double:0"},
        {Add, Str(u"0x1G"), I32(0), "Double:0"},
        {Add, Str(u"1e3"), I32(0), "Double:1000"},
        {Add, Str(u"1d3"), I32(0), "Double:1000"},
        {Add, Str(u"12abc"), I32(0), "Double:12"},
        {Add, Dbl(0.1), Dbl(0.2), "Double:0.3"},
        {Add, Boolean(true), I32(1), "Double:2"},
        {Add, DefaultKeyword(), I32(1), "Double:0"},
        {Add, Pointer(0x10), I32(-1), "Ptr:0x000000000000000F"},
        {Add, Pointer(0), I32(-1), "Ptr:0xFFFFFFFFFFFFFFFF"},
        {Add, Pointer(0xFFFFFFFFFFFFFFFF), I64(2), "Ptr:0x0000000000000001"},
        {Add, Bin({1, 2}), Bin({3}), "Binary:0x010203"},
        {Add, Bin({1}), I32(4), "Double:4"},
        {Add, Arr(), I32(1), "Array:"},
        {Subtract, I32(5), I32(7), "Int32:-2"},
        {Subtract, I32(kMin32), I32(1), "Int64:-2147483649"},
        {Subtract, I64(kMin64), I32(1), "Int64:9223372036854775807"},
        {Subtract, Pointer(0x10), I32(1), "Ptr:0x000000000000000F"},
        {Subtract, Bin({1}), Bin({1}), "Double:0"},
        {Subtract, Str(u"2.5"), Boolean(true), "Double:1.5"},
    };
    RunCases(cases);
}

// Int32 products widen on overflow, kMin32 squared giving 2^62, while Int64 products wrap: kMax64
// * 2 is -2. Ptr times 2 turns Double, unlike Ptr in Add. Divide always gives Double, with a
// signed infinity for zero divisors. Power always gives Double, accepts a negative base with a
// whole exponent even written as 3.0, and gives 1 for any base to the power 0, NaN included.
TEST(VariantOps, MultiplyDivideAndPower) {
    const BinaryCase cases[] = {
        {Multiply, I32(-3), I32(4), "Int32:-12"},
        {Multiply, I32(65536), I32(65536), "Int64:4294967296"},
        {Multiply, I32(kMin32), I32(kMin32), "Int64:4611686018427387904"},
        {Multiply, I64(kMax64), I32(2), "Int64:-2"},
        {Multiply, I32(2), Dbl(1.5), "Double:3"},
        {Multiply, Str(u"3"), I32(2), "Double:6"},
        {Multiply, Pointer(3), I32(2), "Double:6"},
        {Multiply, DefaultKeyword(), I32(2), "Double:-2"},
        {Multiply, Arr(), I32(2), "Array:"},
        {Divide, I32(6), I32(3), "Double:2"},
        {Divide, I32(1), I32(3), "Double:0.333333333333333"},
        {Divide, I32(1), I32(0), "Double:1.#INF"},
        {Divide, I32(-1), I32(0), "Double:-1.#INF"},
        {Divide, Arr(), I32(1), "Array:"},
        {Power, I32(2), I32(3), "Double:8"},
        {Power, I32(-2), I32(2), "Double:4"},
        {Power, I32(-2), I32(3), "Double:-8"},
        {Power, I32(-2), Dbl(3.0), "Double:-8"},
        {Power, I32(0), I32(0), "Double:1"},
        {Power, Dbl(kNaN), I32(0), "Double:1"},
        {Power, I32(0), I32(-1), "Double:1.#INF"},
    };
    RunCases(cases);

    // A negative base with a fractional exponent has no real result, so the Double is NaN.
    Variant root = Dbl(-8);
    Power(root, Dbl(1.0 / 3.0));
    EXPECT_EQ(root.Type(), VariantType::Double);
    EXPECT_TRUE(std::isnan(root.ToDouble()));
}

// kMin32 has no Int32 negation and widens to Int64, while kMin64 wraps to itself; strings and
// Bools negate as Double, and 0 gives -0.
TEST(VariantOps, Negate) {
    struct Case {
        Variant value;
        std::string expected;
    };
    const Case cases[] = {
        {I32(5), "Int32:-5"},
        {I32(kMin32), "Int64:2147483648"},
        {I64(kMin64), "Int64:-9223372036854775808"},
        {Str(u"5"), "Double:-5"},
        {Boolean(true), "Double:-1"},
        {Dbl(0), "Double:-0"},
        {Arr(), "Array:"},
    };
    for (const Case& c : cases) {
        Variant v = c.value;
        Negate(v);
        EXPECT_EQ(Show(v), c.expected) << Show(c.value);
    }
}

// Both operands are taken in text form and joined into a String, except that two Binaries stay
// Binary. A Binary before text gives its 0x form, Null or an Array on the right adds nothing, and
// an Array on the left stays as it was.
TEST(VariantOps, Concatenate) {
    const BinaryCase cases[] = {
        {Concatenate, Str(u"a"), I32(1), "String:a1"},
        {Concatenate, I32(1), Dbl(0.5), "String:10.5"},
        {Concatenate, Str(u"a"), I32(-2147483647 - 1), "String:a-2147483648"},
        {Concatenate, Str(u"n"), I64(kMax64), "String:n9223372036854775807"},
        {Concatenate, I64(-5), I32(0), "String:-50"},
        {Concatenate, Bin({1, 2}), Bin({3}), "Binary:0x010203"},
        {Concatenate, Bin({1, 2}), Str(u"x"), "String:0x0102x"},
        {Concatenate, Boolean(true), NullKeyword(), "String:True"},
        {Concatenate, Pointer(255), Str(u""), "String:0x00000000000000FF"},
        {Concatenate, DefaultKeyword(), Arr(), "String:Default"},
        {Concatenate, Str(u"a"), Arr(), "String:a"},
        {Concatenate, Arr(), Str(u"x"), "Array:"},
    };
    RunCases(cases);
}

// Passing one Variant as both operands must work: Add gives 6, then Concatenate gives "66". A
// String sharing storage with the left one is not changed when the left is appended to.
TEST(VariantOps, OperandsMayBeTheSameVariant) {
    Variant number = I32(3);
    Add(number, number);
    EXPECT_EQ(Show(number), "Int32:6");
    Concatenate(number, number);
    EXPECT_EQ(Show(number), "String:66");
    Variant text = Str(u"ab");
    Variant shared = text;  // same block on both sides
    Concatenate(text, shared);
    Concatenate(text, text);
    EXPECT_EQ(Show(text), "String:abababab");
    EXPECT_EQ(Show(shared), "String:ab");
    Variant bytes = Bin({1, 2});
    Concatenate(bytes, bytes);
    EXPECT_EQ(Show(bytes), "Binary:0x01020102");
    // Comparing the bytes with themselves gives False and replaces the Binary with a Bool.
    LessThan(bytes, bytes);
    EXPECT_EQ(Show(bytes), "Bool:False");
}

TEST(VariantOps, Comparisons) {
    struct Case {
        Variant a;
        Variant b;
        bool less;     // a < b
        bool greater;  // b < a
        bool equal;    // a = b
        bool strict;   // a == b
    };
    const Case cases[] = {
        {I32(1), Str(u"1"), false, false, true, true},
        {I32(1), Dbl(1.0), false, false, true, true},
        {I32(1), Str(u"1.0"), false, false, true, false},
        {Str(u"abc"), Str(u"ABC"), false, false, true, false},
        {Str(u"a"), Str(u"b"), true, false, false, false},
        {Str(u"B"), Str(u"a"), false, true, false, false},
        {Str(u"Case-1 ~x"), Str(u"cASE-1 ~X"), false, false, true, false},
        {Str(u"["), Str(u"{"), true, false, false, false},  // one bit apart, as the letters' cases are
        {Str(u"ab"), Str(u"ABC"), true, false, false, false},
        {Str(u"a\u00e9"), Str(u"A\u00e9"), false, false, true, false},
        {Str(u""), I32(0), false, false, true, false},
        {Boolean(true), Str(u"x"), false, true, true, false},
        {Boolean(true), Str(u"5"), true, false, true, false},
        {Boolean(false), Boolean(true), true, false, false, false},
        {Boolean(false), Arr(), false, false, true, false},
        {Boolean(true), Arr(), false, false, false, false},
        {Arr(), I32(0), false, false, false, false},
        {Arr(), Arr(), false, false, false, true},
        {DefaultKeyword(), DefaultKeyword(), false, false, true, true},
        {DefaultKeyword(), I32(-1), false, false, false, false},
        {NullKeyword(), NullKeyword(), false, false, true, true},
        {NullKeyword(), Str(u""), false, false, false, false},
        {I32(-1), Pointer(1), false, true, false, false},  // pointers compare unsigned
        {Pointer(5), Dbl(5), false, false, false, false},
        {I64(kMax64), I32(1), false, true, false, false},
        {Dbl(kNaN), Dbl(kNaN), false, false, false, true},
        {Bin({0x31}), Str(u"1"), false, false, true, false},
        {Str(u"0x31"), Bin({0x31}), false, false, true, true},
        {Bin({1, 2}), Bin({1, 2}), false, false, true, true},
        {Bin({1}), Bin({1, 0}), false, false, false, false},
        {Bin({1}), I32(1), false, false, true, false},
    };
    for (const Case& c : cases) {
        // Each run works on a copy and must leave a Bool in the left operand.
        auto run = [](BinaryOp op, const Variant& a, const Variant& b) {
            Variant left = a;
            op(left, b);
            EXPECT_EQ(left.Type(), VariantType::Bool);
            return left.IsTrue();
        };
        std::string label = Show(c.a) + " vs " + Show(c.b);
        EXPECT_EQ(run(LessThan, c.a, c.b), c.less) << label;
        EXPECT_EQ(run(LessThan, c.b, c.a), c.greater) << label;
        EXPECT_EQ(run(LooseEquals, c.a, c.b), c.equal) << label;
        EXPECT_EQ(run(StrictEquals, c.a, c.b), c.strict) << label;
    }
}

// The class depends on operand order: Bool with Array compares as Bool, Array with Bool not at
// all. A String compares with Binary as Binary and with Ptr as Ptr.
TEST(VariantOps, ComparisonClassIsNotSymmetric) {
    EXPECT_EQ(ComparisonClass(Boolean(true), Arr()), VariantType::Bool);
    EXPECT_EQ(ComparisonClass(Arr(), Boolean(true)), kNotComparable);
    EXPECT_EQ(ComparisonClass(Str(u"1"), Bin({1})), VariantType::Binary);
    EXPECT_EQ(ComparisonClass(I32(1), Bin({1})), VariantType::Int32);
    EXPECT_EQ(ComparisonClass(Pointer(1), Dbl(1)), kNotComparable);
    EXPECT_EQ(ComparisonClass(Str(u"1"), Pointer(1)), VariantType::Ptr);
}

// Each operator leaves a Bool taken from IsTrue, so "0" counts as true and NaN too.
TEST(VariantOps, Logic) {
    Variant v = Str(u"0");
    LogicalNot(v);
    EXPECT_EQ(Show(v), "Bool:False");
    v = I32(1);
    LogicalAnd(v, Str(u""));
    EXPECT_EQ(Show(v), "Bool:False");
    v = Dbl(0);
    LogicalOr(v, Dbl(kNaN));
    EXPECT_EQ(Show(v), "Bool:True");
}

// Results are -1, 0 or 1; with mode 2 or 0, "abc" and "ABC" compare equal, and a longer text whose
// prefix matches is greater.
TEST(VariantOps, CompareTextModes) {
    EXPECT_EQ(CompareText(u"abc", u"ABD", 2), -1);
    EXPECT_EQ(CompareText(u"ABC", u"abc", 2), 0);
    EXPECT_EQ(CompareText(u"abc", u"ab", 2), 1);  // a missing unit counts as 0
    EXPECT_EQ(CompareText(u"abc", u"ABC", 0), 0);
    EXPECT_EQ(CompareText(u"b", u"A", 1), 1);
}
