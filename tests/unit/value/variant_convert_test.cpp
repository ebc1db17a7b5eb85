/*
 * Checks how a Variant of each type converts to Int32, Int64, Double, Ptr, truth, text and bytes,
 * along with the hex parser under the string conversions and the type names and byte sizes. Each
 * test runs a table of fixture-built values through one conversion and prints Show of the value on
 * failure. A string starting with 0x goes through ParseHexDigits; any other string is read as a
 * decimal prefix that stops at the first unit that does not fit. Doubles out of integer range give
 * the minimum integer, while decimal strings out of range saturate to either end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/platform.h"
#include "tests/unit/value/variant_fixtures.h"

using namespace korvex;
using namespace korvex::test;

// The 0x or 0X prefix must come first, otherwise the result is nullopt. After it the digits run to
// the end and may number at most limit, otherwise the result is 0: "0x123456789" has nine digits,
// giving 0 with limit 8 and its value with 16. Any non-hex unit, even a trailing space, also gives
// 0, and a bare "0x" is 0.
TEST(ParseHexDigits, PrefixDigitsAndLimit) {
    struct Case {
        std::u16string_view text;
        int limit;
        std::optional<uint64_t> expected;
    };
    const Case cases[] = {
        {u"0x10", 8, 16},
        {u"0X1f", 8, 31},
        {u"0x", 8, 0},
        {u"0x123456789", 8, 0},
        {u"0x123456789", 16, 0x123456789},
        {u"0xFFFFFFFFFFFFFFFF", 16, 0xFFFFFFFFFFFFFFFF},
        {u"0x1G", 8, 0},
        {u"0x1 ", 8, 0},
        {u" 0x1", 8, std::nullopt},
        {u"-0x1", 8, std::nullopt},
        {u"10", 8, std::nullopt},
        {u"", 8, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseHexDigits(c.text, c.limit), c.expected) << Utf8(c.text);
}

// Int64 and Ptr keep their low 32 bits, so 0x100000005 gives 5 and 0xFFFFFFFF gives -1. Doubles
// truncate toward zero and give kMin32 once the truncated value leaves the range or is not a
// number. Decimal strings skip leading whitespace, take one sign, stop at the first non-digit (so
// "1e3" is 1) and saturate. Binary of up to 4 bytes is read little-endian, and longer gives 0.
TEST(VariantConvert, ToInt32) {
    struct Case {
        Variant value;
        int32_t expected;
    };
    const Case cases[] = {
        {I32(-7), -7},
        {I64(0x100000005), 5},
        {I64(-1), -1},
        {Pointer(0xFFFFFFFF), -1},
        {Dbl(2.9999999999999996), 2},  // no near-integer rounding here
        {Dbl(-2.9), -2},
        {Dbl(2147483647.9), kMax32},
        {Dbl(-2147483648.9), kMin32},
        {Dbl(2147483648.0), kMin32},
        {Dbl(-2147483649.0), kMin32},
        {Dbl(1e300), kMin32},
        {Dbl(kNaN), kMin32},
        {Dbl(-kInf), kMin32},
        {Str(u"0xFFFFFFFF"), -1},
        {Str(u"0x123456789"), 0},
        {Str(u"0x1G"), 0},
        {Str(u" 0x10"), 0},
        {Str(u"  -42abc"), -42},
        {Str(u"\t+7"), 7},
        {Str(u"1e3"), 1},
        {Str(u"99999999999"), kMax32},
        {Str(u"-99999999999"), kMin32},
        {Str(u"-2147483648"), kMin32},
        {Str(u"-"), 0},
        {Str(u""), 0},
        {Boolean(true), 1},
        {DefaultKeyword(), -1},
        {NullKeyword(), 0},
        {Bin({0x01, 0x02}), 0x0201},
        {Bin({0xFF, 0xFF, 0xFF, 0xFF}), -1},
        {Bin({1, 2, 3, 4, 5}), 0},
        {Bin({}), 0},
        {Arr(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.ToInt32(), c.expected) << Show(c.value);
}

// Unlike ToInt32, a double just below a whole number rounds up to it: 2.9999999999999996 gives 3
// and 0.9999999999999999 gives 1. Halves still truncate, and 2^63 or beyond gives kMin64. Hex
// strings may have 16 digits, and Binary of up to 8 bytes is little-endian, so 01 00 .. 00 80 is
// kMin64 + 1. Default gives 0 here, not -1.
TEST(VariantConvert, ToInt64) {
    struct Case {
        Variant value;
        int64_t expected;
    };
    const Case cases[] = {
        {I32(-5), -5},
        {Pointer(0xFFFFFFFFFFFFFFFF), -1},
        {Dbl(2.9999999999999996), 3},
        {Dbl(-2.9999999999999996), -3},
        {Dbl(0.9999999999999999), 1},
        {Dbl(2.5), 2},
        {Dbl(-2.5), -2},
        {Dbl(2.999999999999), 2},
        {Dbl(-0.0), 0},
        // Whole numbers never move, however coarse their spacing.
        {Dbl(1e15), 1000000000000000},
        {Dbl(4503599627370496.0), 4503599627370496},
        {Dbl(1e18), 1000000000000000000},
        {Dbl(-9223372036854775808.0), kMin64},
        {Dbl(9223372036854775808.0), kMin64},
        {Dbl(1e300), kMin64},
        {Dbl(kNaN), kMin64},
        {Dbl(kInf), kMin64},
        {Str(u"0x123456789"), 4886718345},
        {Str(u"0xFFFFFFFFFFFFFFFF"), -1},
        {Str(u"0x1FFFFFFFFFFFFFFFF"), 0},
        {Str(u"99999999999999999999"), kMax64},
        {Str(u"-99999999999999999999"), kMin64},
        {Str(u"-9223372036854775808"), kMin64},
        {Str(u"12abc"), 12},
        {DefaultKeyword(), 0},
        {Boolean(true), 1},
        {Bin({1, 0, 0, 0, 0, 0, 0, 0x80}), kMin64 + 1},
        {Bin({1, 2, 3, 4, 5, 6, 7, 8, 9}), 0},
        {Arr(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.ToInt64(), c.expected) << Show(c.value);
}

// Each pass moves x one representable double toward zero; steps 1 to 10 must still give plus or
// minus 3 and step 11 must give 2, on both signs.
TEST(VariantConvert, ToInt64RoundsOnlyWithinTenUnitsInTheLastPlace) {
    for (double sign : {1.0, -1.0}) {
        double x = 3.0 * sign;
        for (int steps = 1; steps <= 11; ++steps) {
            x = std::nextafter(x, 0.0);
            int64_t expected = static_cast<int64_t>((steps <= 10 ? 3 : 2) * sign);
            EXPECT_EQ(Dbl(x).ToInt64(), expected) << steps << " steps below " << 3.0 * sign;
        }
    }
}

// Hex strings allow only 8 digits here, so 0x123456789 gives 0. Decimal strings take the longest
// numeric prefix, accept d as well as e for the exponent and a leading point, but not "inf"; an
// exponent past the range gives a signed infinity.
TEST(VariantConvert, ToDouble) {
    struct Case {
        Variant value;
        double expected;
    };
    const Case cases[] = {
        {I64(-3), -3.0},
        {Pointer(0xFFFFFFFFFFFFFFFF), -1.0},
        {Str(u"0xFFFFFFFF"), 4294967295.0},
        {Str(u"0x123456789"), 0.0},
        {Str(u"1e3"), 1000.0},
        {Str(u"1d3"), 1000.0},
        {Str(u"12abc"), 12.0},
        {Str(u" -1.5E+2x"), -150.0},
        {Str(u".5"), 0.5},
        {Str(u"abc"), 0.0},
        {Str(u"inf"), 0.0},
        {Str(u"1e999"), kInf},
        {Str(u"-1e999"), -kInf},
        {Boolean(true), 1.0},
        {DefaultKeyword(), -1.0},
        {Bin({1}), 0.0},
        {Arr(), 0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.ToDouble(), c.expected) << Show(c.value);
}

// ToPointer rounds like ToInt64 and reads -1 as all 64 bits set, while a Bool gives 0. For truth,
// any non-empty string is true, even "0" and "False"; NaN is true, -0.0 is false, a Binary with
// any byte is true.
TEST(VariantConvert, ToPointerAndIsTrue) {
    EXPECT_EQ(Dbl(2.9999999999999996).ToPointer(), 3u);
    EXPECT_EQ(Str(u"-1").ToPointer(), 0xFFFFFFFFFFFFFFFFu);
    EXPECT_EQ(Pointer(0x12FF60).ToPointer(), 0x12FF60u);
    EXPECT_EQ(Boolean(true).ToPointer(), 0u);

    struct Case {
        Variant value;
        bool expected;
    };
    const Case cases[] = {
        {I32(0), false},       {I64(1), true},          {Dbl(-0.0), false},     {Dbl(kNaN), true},
        {Str(u""), false},     {Str(u"0"), true},       {Str(u"False"), true},  {Boolean(false), false},
        {Pointer(0), false},   {Pointer(1), true},      {Bin({}), false},       {Bin({0}), true},
        {DefaultKeyword(), false}, {Arr(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.IsTrue(), c.expected) << Show(c.value);
}

// Doubles print with 15 significant digits and trailing zeros dropped, switching to an exponent of
// at least three digits at 1e15 and for values like 1.5e-7; infinities and NaN use the 1.#INF and
// 1.#QNAN forms. Ptr prints as 0x and sixteen upper-case digits, Binary as 0x and two digits a
// byte, and Null, empty Binary and Array as empty text.
TEST(VariantConvert, ToText) {
    struct Case {
        Variant value;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {I32(-12), u"-12"},
        {I64(kMin64), u"-9223372036854775808"},
        {Dbl(1.0 / 3.0), u"0.333333333333333"},
        {Dbl(1e15), u"1e+015"},
        {Dbl(0.1 + 0.2), u"0.3"},
        {Dbl(6.0 / 3.0), u"2"},
        {Dbl(123456789012345.0), u"123456789012345"},
        {Dbl(1.5e-7), u"1.5e-007"},
        {Dbl(0.0001), u"0.0001"},
        {Dbl(1e300), u"1e+300"},
        {Dbl(-0.0), u"-0"},
        {Dbl(kInf), u"1.#INF"},
        {Dbl(-kInf), u"-1.#INF"},
        {Dbl(kNaN), u"1.#QNAN"},
        {Pointer(255), u"0x00000000000000FF"},
        {Boolean(true), u"True"},
        {Boolean(false), u"False"},
        {DefaultKeyword(), u"Default"},
        {NullKeyword(), u""},
        {Bin({0x01, 0xAB}), u"0x01AB"},
        {Bin({}), u""},
        {Arr(), u""},
    };
    // Both sides are compared as UTF-8 so a failure prints readably.
    for (const Case& c : cases) EXPECT_EQ(Utf8(c.value.ToText().view()), Utf8(c.expected)) << Utf8(c.value.TypeName());
}

// Numbers give their little-endian bytes: four for Int32, eight for Int64, Double and Ptr. A
// string is decoded as hex only when it starts with 0x and an even number of hex digits follow;
// otherwise it gives its own bytes. Default gives the four bytes of Int32 -1.
TEST(VariantConvert, ToBinary) {
    struct Case {
        Variant value;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {I32(1), {1, 0, 0, 0}},
        {I64(-2), {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {Dbl(1.0), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {Pointer(0x0102), {2, 1, 0, 0, 0, 0, 0, 0}},
        {Str(u"0x"), {}},
        {Str(u"0x0aFF"), {0x0A, 0xFF}},
        {Str(u"0x1"), {'0', 'x', '1'}},  // odd: not hex, the text's own bytes
        {Str(u"0xZZ"), {'0', 'x', 'Z', 'Z'}},
        {Boolean(true), {1}},
        {DefaultKeyword(), {0xFF, 0xFF, 0xFF, 0xFF}},
        {Bin({1, 2}), {1, 2}},
        {Arr(), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.ToBinary(), c.expected) << Show(c.value);
}

TEST(VariantConvert, ToBinaryKeepsEveryByteOfTheCodePageForm) {
    // In a double-byte code page a unit can take two bytes; none may be cut.
    std::u16string_view text = u"a\u00E9\u4E2D\u6587z";
    // The expected bytes come from platform::WideToAnsi, so their count follows the code page
    // rather than one byte per unit.
    std::string ansi = platform::WideToAnsi(text);
    EXPECT_EQ(Str(text).ToBinary(), std::vector<uint8_t>(ansi.begin(), ansi.end()));
}

// ToBinary builds its result without converting the source: the hex string stays a String and the
// Array keeps its three elements.
TEST(VariantConvert, ToBinaryIsPure) {
    Variant text = Str(u"0x0102");
    Variant array = Arr({3});
    text.ToBinary();
    array.ToBinary();
    EXPECT_EQ(Show(text), "String:0x0102");
    ASSERT_NE(array.AsArray(), nullptr);
    EXPECT_EQ(array.AsArray()->ElementCount(), 3);
}

// A Reference reports its own type name and 0 bytes, a String 8 whatever its text, a Binary its
// byte count. TypeNameOf gives Unknown for 0 and 13.
TEST(VariantConvert, TypeNameAndByteSize) {
    Variant target;
    Variant reference;
    reference.SetReference(&target);
    struct Case {
        Variant value;
        std::string name;
        int64_t bytes;
    };
    const Case cases[] = {
        {I32(1), "Int32", 4},      {I64(1), "Int64", 8},           {Dbl(1), "Double", 8},
        {Str(u"abc"), "String", 8}, {Arr(), "Array", 0},           {reference, "Reference", 0},
        {Pointer(1), "Ptr", 8},     {Boolean(true), "Bool", 1},    {DefaultKeyword(), "Keyword", 0},
        {Bin({1, 2, 3}), "Binary", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8(c.value.TypeName()), c.name);
        EXPECT_EQ(c.value.ByteSize(), c.bytes) << c.name;
    }
    EXPECT_EQ(Utf8(Variant::TypeNameOf(0)), "Unknown");
    EXPECT_EQ(Utf8(Variant::TypeNameOf(13)), "Unknown");
}
