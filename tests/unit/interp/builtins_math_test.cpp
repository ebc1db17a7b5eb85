/*
 * Checks the numeric built-ins through RunCases, with each result given as Type:text together with
 * @error and @extended. So the result type is tested as well as the value. The groups cover
 * arithmetic and rounding, conversions between numbers, text and binaries, bit operations, type
 * tests, the seeded and ranged random generator, and the timers. The random tests rebuild the
 * expected sequence with std::mt19937 from the same seed.
 */
#include <cmath>
#include <random>
#include <set>

#include "tests/unit/interp/builtins_call.h"

using namespace korvex;
using namespace korvex::test;

// ABS, SQRT, EXP and LOG return Double even for integer, text or boolean input; true counts as 1,
// so its LOG is 0. MOD takes its sign from the dividend (-7 mod 3 is -1) and keeps Int32 or Int64
// unless an operand is a double or text.
TEST(MathBuiltins, ArithmeticAndRounding) {
    // With no digit count, ROUND rounds halves away from zero to an integer and widens to Int64
    // past 32 bits. With a count it returns Double, and a negative count rounds to tens or
    // hundreds (1234 becomes 1200).
    RunCases({
        {u"ABS", {I32(-3)}, "Double:3"},
        {u"SQRT", {Str(u"16")}, "Double:4"},
        {u"EXP", {I32(0)}, "Double:1"},
        {u"LOG", {Boolean(true)}, "Double:0"},
        {u"MOD", {I32(-7), I32(3)}, "Int32:-1"},
        {u"MOD", {I64(10), I32(3)}, "Int64:1"},
        {u"MOD", {Dbl(7.5), I32(2)}, "Double:1.5"},
        {u"MOD", {Str(u"7"), I32(2)}, "Double:1"},
        // The one quotient that overflows must not trap.
        {u"MOD", {I32(kMin32), I32(-1)}, "Int32:0"},
        {u"MOD", {I64(kMin64), I64(-1)}, "Int64:0"},
        {u"ROUND", {Dbl(2.5)}, "Int32:3"},
        {u"ROUND", {Dbl(-2.5)}, "Int32:-3"},
        {u"ROUND", {Dbl(3e9)}, "Int64:3000000000"},
        {u"ROUND", {Dbl(1.2345), I32(2)}, "Double:1.23"},
        {u"ROUND", {I32(1234), I32(-2)}, "Double:1200"},
        {u"ROUND", {Dbl(-1.25), I32(0)}, "Double:-1"},
        // Scales beyond a double: nothing to round, never NaN.
        {u"ROUND", {Dbl(1.5), I32(400)}, "Double:1.5"},
        {u"ROUND", {Dbl(1e300), I32(20)}, "Double:1e+300"},
        {u"ROUND", {Dbl(123.0), I32(-400)}, "Double:0"},
        {u"FLOOR", {Dbl(-1.5)}, "Int32:-2"},
        {u"CEILING", {Str(u"1.2")}, "Int32:2"},
        {u"CEILING", {Dbl(5e9 + 0.5)}, "Int64:5000000001"},
    });
    BuiltinCall call;
    // MOD by zero yields a NaN Double rather than an error value.
    EXPECT_TRUE(std::isnan(call.Run(u"MOD", {I32(5), I32(0)}).ToDouble()));
    EXPECT_EQ(call.result.Type(), VariantType::Double);
}

// INT truncates toward zero and reads hex text, giving Int32 up to 0xFFFFFFFF (which becomes -1)
// and Int64 beyond. A second argument of 1 gives Int32 and 2 gives Int64. A flag of 0 reads
// 0xFFFFFFFF as 4294967295 in an Int64.
TEST(MathBuiltins, IntegerConversions) {
    // NUMBER reads the leading number only, and only a lowercase e starts an exponent. HEX
    // defaults to 8 digits for Int32 and 16 for other numbers, and shows a Double's bit pattern. A
    // width of 0 gives empty text and 40 is cut to 16. DEC stops after 16 digits with @error 1:
    // the 17-digit row keeps 0x1000000000000000, which is 2^60.
    RunCases({
        {u"INT", {Str(u"0x7FFFFFFF")}, "Int32:2147483647"},
        {u"INT", {Str(u"0xFFFFFFFF")}, "Int32:-1"},
        {u"INT", {Str(u"0x100000000")}, "Int64:4294967296"},
        {u"INT", {Dbl(-3.9)}, "Int32:-3"},
        {u"INT", {Dbl(3e9)}, "Int64:3000000000"},
        {u"INT", {Pointer(5)}, "Int64:5"},
        {u"INT", {Bin({1, 0, 0, 0, 0})}, "Int64:1"},
        {u"INT", {I64(5), I32(1)}, "Int32:5"},
        {u"INT", {I32(5), I32(2)}, "Int64:5"},
        {u"INT", {Str(u"0xFFFFFFFF"), I32(0)}, "Int64:4294967295"},
        {u"NUMBER", {Str(u"12abc")}, "Int32:12"},
        {u"NUMBER", {Str(u"1.5x")}, "Double:1.5"},
        {u"NUMBER", {Str(u"1E3")}, "Int32:1"},
        {u"NUMBER", {Str(u"1e3")}, "Double:1000"},
        {u"NUMBER", {Str(u"7"), I32(3)}, "Double:7"},
        {u"NUMBER", {Str(u"7"), I32(2)}, "Int64:7"},
        {u"NUMBER", {I64(7)}, "Int64:7"},
        {u"HEX", {I32(255)}, "String:000000FF"},
        {u"HEX", {I32(255), I32(2)}, "String:FF"},
        {u"HEX", {I32(-1)}, "String:FFFFFFFF"},
        {u"HEX", {I64(4294967296)}, "String:0000000100000000"},
        {u"HEX", {Dbl(4294967296.0)}, "String:41F0000000000000"},
        {u"HEX", {Str(u"4294967295")}, "String:FFFFFFFF"},
        {u"HEX", {I64(255)}, "String:00000000000000FF"},
        {u"HEX", {Dbl(1.5)}, "String:3FF8000000000000"},
        {u"HEX", {Pointer(255)}, "String:00000000000000FF"},
        {u"HEX", {Bin({0xAB, 0x01}), I32(1)}, "String:AB01"},
        {u"HEX", {I32(255), I32(0)}, "String:"},
        {u"HEX", {I32(255), I32(40)}, "String:00000000000000FF"},
        {u"HEX", {I32(255), DefaultKeyword()}, "String:000000FF"},
        {u"DEC", {Str(u"FF")}, "Int32:255"},
        {u"DEC", {Str(u"FFFFFFFF")}, "Int32:-1"},
        {u"DEC", {Str(u"FFFFFFFF"), I32(0)}, "Int64:4294967295"},
        {u"DEC", {Str(u"FFFFFFFFF")}, "Int64:68719476735"},
        {u"DEC", {Str(u"3FF8000000000000"), I32(3)}, "Double:1.5"},
        {u"DEC", {Str(u"xyz")}, "Int32:0", 1},
        {u"DEC", {Str(u"1g")}, "Int32:1", 1},
        {u"DEC", {Str(u"")}, "Int32:0", 1},
        {u"DEC", {Str(u"10000000000000000")}, "Int64:1152921504606846976", 1},
        {u"PTR", {Str(u"0x10")}, "Ptr:0x0000000000000010"},
        {u"HWND", {I32(12345)}, "Ptr:0x0000000000000000", 1},
        {u"STRING", {Dbl(1.5)}, "String:1.5"},
        {u"BINARY", {I32(1)}, "Binary:0x01000000"},
        {u"BINARYLEN", {Str(u"abc")}, "Int32:3"},
        {u"BINARYMID", {Str(u"0x41424344"), I32(2), I32(2)}, "Binary:0x4243"},
        {u"BINARYMID", {Str(u"0x41424344"), I32(2)}, "Binary:0x424344"},
        {u"BINARYMID", {Str(u"0x41424344"), I32(2), I32(-1)}, "Binary:0x424344"},
        {u"BINARYMID", {Str(u"0x41424344"), I32(0)}, "Binary:"},
        {u"BINARYMID", {Str(u"0x41424344"), I32(6)}, "Binary:"},
        {u"BINARYMID", {Str(u"0x41424344"), I32(kMin32), I32(kMax32)}, "Binary:"},
    });
}

TEST(MathBuiltins, BitOperations) {
    // A positive BITSHIFT count shifts right with sign (-16 becomes -4), and a negative count
    // shifts left. Counts reduce modulo 32, so 33 acts as 1 and kMin32 as 0. BITROTATE defaults to
    // a left rotation by 1 within 16 bits (0x8000 becomes 1). "B" rotates within the low byte and
    // "D" within 32 bits, in either case, and an unknown or empty size gives 0 with @error 1.
    RunCases({
        {u"BITAND", {I32(12), I32(10), I32(8)}, "Int32:8"},
        {u"BITOR", {I32(1), Str(u"2"), I32(4)}, "Int32:7"},
        {u"BITXOR", {I32(6), I32(3)}, "Int32:5"},
        {u"BITNOT", {I32(0)}, "Int32:-1"},
        {u"BITSHIFT", {I32(1), I32(-4)}, "Int32:16"},
        {u"BITSHIFT", {I32(-16), I32(2)}, "Int32:-4"},
        {u"BITSHIFT", {I32(4), I32(33)}, "Int32:2"},
        {u"BITSHIFT", {I32(1), I32(-33)}, "Int32:2"},
        {u"BITSHIFT", {I32(1), I32(kMin32)}, "Int32:1"},
        {u"BITROTATE", {I32(0x8000)}, "Int32:1"},
        {u"BITROTATE", {I32(0x8000), I32(1)}, "Int32:1"},
        {u"BITROTATE", {I32(1), I32(-1), Str(u"B")}, "Int32:128"},
        {u"BITROTATE", {I32(0x12345678), I32(4), Str(u"b")}, "Int32:305419911"},  // 0x12345687
        {u"BITROTATE", {I32(1), I32(-1), Str(u"D")}, "Int32:-2147483648"},
        {u"BITROTATE", {I32(1), I32(1), DefaultKeyword()}, "Int32:2"},
        // Counts far outside the size rotate by the count modulo the size.
        {u"BITROTATE", {I32(1), I32(17)}, "Int32:2"},
        {u"BITROTATE", {I32(1), I32(-33), Str(u"D")}, "Int32:-2147483648"},
        {u"BITROTATE", {I32(1), I32(kMin32), Str(u"W")}, "Int32:1"},
        {u"BITROTATE", {I32(1), I32(1), Str(u"Q")}, "Int32:0", 1},
        {u"BITROTATE", {I32(1), I32(1), Str(u"")}, "Int32:0", 1},
    });
}

TEST(MathBuiltins, TypeTests) {
    // ISINT accepts an integral double but not numeric text, while ISFLOAT accepts NaN and
    // fractional doubles. ISKEYWORD gives 1 for Default and 2 for Null.
    RunCases({
        {u"ISINT", {Dbl(3.0)}, "Int32:1"},
        {u"ISINT", {Dbl(kNaN)}, "Int32:0"},
        {u"ISINT", {Str(u"3")}, "Int32:0"},
        {u"ISFLOAT", {Dbl(3.0)}, "Int32:0"},
        {u"ISFLOAT", {Dbl(3.5)}, "Int32:1"},
        {u"ISFLOAT", {Dbl(kNaN)}, "Int32:1"},
        {u"ISNUMBER", {Str(u"3")}, "Int32:0"},
        {u"ISNUMBER", {I64(3)}, "Int32:1"},
        {u"ISKEYWORD", {NullKeyword()}, "Int32:2"},
        {u"ISKEYWORD", {DefaultKeyword()}, "Int32:1"},
        {u"ISKEYWORD", {I32(0)}, "Int32:0"},
        {u"ISARRAY", {Arr()}, "Int32:1"},
        {u"ISBINARY", {Bin({})}, "Int32:1"},
        {u"ISBOOL", {Boolean(false)}, "Int32:1"},
        {u"ISPTR", {Pointer(0)}, "Int32:1"},
        {u"ISSTRING", {I32(1)}, "Int32:0"},
        {u"ISOBJ", {Str(u"x")}, "Int32:0"},
        {u"ISHWND", {Pointer(1)}, "Int32:0"},
        {u"ISDLLSTRUCT", {Arr()}, "Int32:0"},
        {u"VARGETTYPE", {I64(1)}, "String:Int64"},
        {u"VARGETTYPE", {NullKeyword()}, "String:Keyword"},
    });
}

TEST(MathBuiltins, SeededRandomFollowsMt19937) {
    BuiltinCall call;
    call.Run(u"SRANDOM", {I32(42)});
    std::mt19937 reference(42);
    // With no arguments, the result is the next 32-bit output times 2^-32, which lies in [0, 1).
    EXPECT_EQ(call.Run(u"RANDOM", {}).ToDouble(), reference() * 0x1p-32);
    EXPECT_EQ(call.Run(u"RANDOM", {I32(10)}).ToDouble(), reference() * 0x1p-32 * 10);
    // In integer mode the low bit is dropped and the result is taken modulo the range size, here
    // 6, then offset by the minimum.
    EXPECT_EQ(call.Run(u"RANDOM", {I32(1), I32(6), I32(1)}).ToInt32(), int32_t(1 + (reference() >> 1) % 6));
    // With two arguments, the result is min + r*(max-min), which here is r*2 + 2.
    EXPECT_EQ(call.Run(u"RANDOM", {I32(2), I32(4)}).ToDouble(), reference() * 0x1p-32 * 2 + 2);
    // A range of 0x7FFFFFF or more leaves out its upper bound.
    EXPECT_EQ(call.Run(u"RANDOM", {I32(0), I32(0x7FFFFFF), I32(1)}).ToInt32(), int32_t((reference() >> 1) % 0x7FFFFFF));
}

TEST(MathBuiltins, RandomRangesAndFailures) {
    BuiltinCall call;
    std::set<int32_t> dice;
    // 500 rolls are expected to reach all six faces.
    for (int i = 0; i < 500; ++i) dice.insert(call.Run(u"RANDOM", {I32(1), I32(6), I32(1)}).ToInt32());
    EXPECT_EQ(dice, (std::set<int32_t>{1, 2, 3, 4, 5, 6}));

    // The full 32-bit range is computed in 64 bits and reaches both halves.
    bool negative = false, positive = false;
    for (int i = 0; i < 200; ++i) {
        // Neither bound is out of range, so @error must stay 0.
        int32_t r = call.Run(u"RANDOM", {I32(kMin32), I32(kMax32), I32(1)}).ToInt32();
        EXPECT_EQ(call.Error(), 0);
        (r < 0 ? negative : positive) = true;
    }
    EXPECT_TRUE(negative && positive);

    // The width 2e308 overflows a double, yet the result must stay finite and within the bounds.
    double wide = call.Run(u"RANDOM", {Dbl(-1e308), Dbl(1e308)}).ToDouble();
    EXPECT_TRUE(std::isfinite(wide) && wide >= -1e308 && wide <= 1e308);

    // Empty or reversed ranges, a lone 0, NaN and array arguments each give Int32 0 with @error 1.
    const ArgumentList failures[] = {
        {I32(5), I32(5)}, {I32(5), I32(5), I32(1)}, {I32(6), I32(1), I32(1)}, {I32(0)}, {Dbl(kNaN)},
        {Arr(), I32(5)},  {I32(1), Arr(), I32(1)},
    };
    for (const ArgumentList& args : failures) {
        EXPECT_EQ(Dump(call.Run(u"RANDOM", args)), "Int32:0");
        EXPECT_EQ(call.Error(), 1);
    }
}

TEST(MathBuiltins, Timers) {
    BuiltinCall call;
    Variant start = call.Run(u"TIMERINIT", {});
    EXPECT_EQ(start.Type(), VariantType::Double);
    // TIMERINIT returns a positive Double.
    EXPECT_GT(start.ToDouble(), 0);
    double elapsed = call.Run(u"TIMERDIFF", {start}).ToDouble();
    EXPECT_GE(elapsed, 0);
    // A diff taken right after TIMERINIT must be non-negative and below 10000.
    EXPECT_LT(elapsed, 10000);
}
