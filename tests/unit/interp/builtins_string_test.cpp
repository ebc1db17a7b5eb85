/*
 * Tests the interpreter's string builtins by running each one through BuiltinCall and comparing
 * the dumped result with the expected text. RunCases takes a list of cases: the builtin's name,
 * its arguments, the expected dump, and, where given, the expected error code and @extended value.
 * Single BuiltinCall runs cover results that a dump cannot express: texts holding a NUL unit,
 * exact sizes, and calls that must throw std::bad_alloc. A case without an error field expects
 * error 0, as the Error() checks beside such runs show.
 */
#include "tests/unit/interp/builtins_call.h"

#include <new>

using namespace korvex;
using namespace korvex::test;

// CHR accepts only 0 to 255 and sets error 1 outside that range. CHRW rejects 65536 with error 1
// but turns -1 into U+FFFF. ASC and ASCW read the first unit and give 0 for an empty text.
TEST(StringBuiltins, CharacterCodes) {
    RunCases({
        {u"CHRW", {I32(65)}, "String:A"},
        {u"CHRW", {I32(65536)}, "String:", 1},
        {u"CHR", {I32(65)}, "String:A"},
        {u"CHR", {I32(0xE9)}, "String:\u00E9"},
        {u"CHR", {I32(256)}, "String:", 1},
        {u"CHR", {I32(-1)}, "String:", 1},
        {u"ASCW", {Str(u"")}, "Int32:0"},
        {u"ASCW", {Str(u"\u00E9x")}, "Int32:233"},
        {u"ASC", {Str(u"\u00E9")}, "Int32:233"},
        {u"ASC", {Str(u"")}, "Int32:0"},
    });
    BuiltinCall call;
    // The view is built with an explicit length of 1 because u"\0" read as a C string would be
    // empty, which would hide a missing NUL unit.
    EXPECT_EQ(call.Run(u"CHRW", {I32(0)}).ToText(), std::u16string_view(u"\0", 1));
    EXPECT_EQ(call.Run(u"CHRW", {I32(-1)}).ToText(), u"\uFFFF");
    EXPECT_EQ(call.Run(u"CHR", {I32(0)}).ToText().size(), 1u);
}

// STRINGMID takes a 1-based start and a count: "abcdef", 2, 3 starts at 'b' and takes three units,
// giving "bcd". A negative count means to the end, and starts or counts near kMax32 are clipped
// rather than added. STRINGLEN of 12.5 measures its text form "12.5", which is 4 units.
// STRINGSTRIPWS takes flags that add up: 7 = 1 + 2 + 4 strips leading and trailing space and folds
// inner runs, turning "  a  b  " into "a b".
TEST(StringBuiltins, SubstringsTrimmingAndCase) {
    RunCases({
        {u"STRINGLEN", {Dbl(12.5)}, "Int32:4"},
        {u"STRINGMID", {Str(u"abcdef"), I32(2), I32(3)}, "String:bcd"},
        {u"STRINGMID", {Str(u"abc"), I32(4)}, "String:"},
        {u"STRINGMID", {Str(u"abc"), I32(0)}, "String:"},
        {u"STRINGMID", {Str(u"abc"), I32(2), I32(-1)}, "String:bc"},
        {u"STRINGMID", {Str(u"abc"), I32(kMax32), I32(kMax32)}, "String:"},
        {u"STRINGMID", {Str(u"abc"), I32(1), I32(kMax32)}, "String:abc"},
        {u"STRINGLEFT", {Str(u"abc"), I32(-1)}, "String:"},
        {u"STRINGLEFT", {Str(u"abc"), I32(5)}, "String:abc"},
        {u"STRINGRIGHT", {Str(u"abc"), I32(2)}, "String:bc"},
        {u"STRINGRIGHT", {Str(u"abc"), I32(kMin32)}, "String:"},
        {u"STRINGTRIMLEFT", {Str(u"abc"), I32(1)}, "String:bc"},
        {u"STRINGTRIMLEFT", {Str(u"abc"), I32(-1)}, "String:abc"},
        {u"STRINGTRIMRIGHT", {Str(u"abc"), I32(5)}, "String:"},
        {u"STRINGTRIMRIGHT", {Str(u"abc"), I32(1)}, "String:ab"},
        {u"STRINGUPPER", {Str(u"ab\u00E9")}, "String:AB\u00C9"},
        {u"STRINGLOWER", {Str(u"\u00C0B")}, "String:\u00E0b"},
        {u"STRINGADDCR", {Str(u"a\nb\r\n")}, "String:a\r\nb\r\r\n"},
        {u"STRINGSTRIPCR", {Str(u"a\r\nb\r")}, "String:a\nb"},
        {u"STRINGSTRIPWS", {Str(u"  a  b  "), I32(7)}, "String:a b"},
        {u"STRINGSTRIPWS", {Str(u"  a  b  "), I32(8)}, "String:ab"},
        {u"STRINGSTRIPWS", {Str(u"  a  b  "), I32(1)}, "String:a  b  "},
        {u"STRINGSTRIPWS", {Str(u"  a  b  "), I32(2)}, "String:  a  b"},
        {u"STRINGSTRIPWS", {Str(u"\t a\n\n b"), I32(4)}, "String:\ta\nb"},
        {u"STRINGSTRIPWS", {Str(u" a "), I32(9)}, "String:a "},
    });
    // The argument's storage is never written through.
    BuiltinCall call;
    // If Str shared its storage with the argument passed on, an in-place upper-casing would show
    // up in text after the call.
    Variant text = Str(u"abc");
    call.Run(u"STRINGUPPER", {text});
    EXPECT_EQ(text.ToText(), u"abc");
}

// A lone sign, an empty text and "1.5e3" all fail their test. STRINGISFLOAT needs a decimal point,
// so "1" gives 0 while "1." and "-.5" give 1. STRINGISSPACE of an empty text is 0.
TEST(StringBuiltins, ClassTests) {
    RunCases({
        {u"STRINGISINT", {Str(u"-12")}, "Int32:1"},
        {u"STRINGISINT", {Str(u"1.0")}, "Int32:0"},
        {u"STRINGISINT", {Str(u"+")}, "Int32:0"},
        {u"STRINGISINT", {Str(u"")}, "Int32:0"},
        {u"STRINGISINT", {I32(-5)}, "Int32:1"},
        {u"STRINGISFLOAT", {Str(u"1.")}, "Int32:1"},
        {u"STRINGISFLOAT", {Str(u"-.5")}, "Int32:1"},
        {u"STRINGISFLOAT", {Str(u"1")}, "Int32:0"},
        {u"STRINGISFLOAT", {Str(u"+.")}, "Int32:0"},
        {u"STRINGISFLOAT", {Str(u"1.5e3")}, "Int32:0"},
        {u"STRINGISFLOAT", {Str(u"1.2.3")}, "Int32:0"},
        {u"STRINGISDIGIT", {Str(u"0123")}, "Int32:1"},
        {u"STRINGISDIGIT", {Str(u"12a")}, "Int32:0"},
        {u"STRINGISXDIGIT", {Str(u"aF09")}, "Int32:1"},
        {u"STRINGISXDIGIT", {Str(u"g")}, "Int32:0"},
        {u"STRINGISSPACE", {Str(u" \t\r\n\v\f")}, "Int32:1"},
        {u"STRINGISSPACE", {Str(u"")}, "Int32:0"},
        {u"STRINGISASCII", {Str(u"a\x7F")}, "Int32:1"},
        {u"STRINGISASCII", {Str(u"\u00E9")}, "Int32:0"},
        {u"STRINGISUPPER", {Str(u"AB\u00C9")}, "Int32:1"},
        {u"STRINGISUPPER", {Str(u"A b")}, "Int32:0"},
        {u"STRINGISLOWER", {Str(u"ab")}, "Int32:1"},
        {u"STRINGISALPHA", {Str(u"ab\u00E9")}, "Int32:1"},
        {u"STRINGISALPHA", {Str(u"a1")}, "Int32:0"},
        {u"STRINGISALNUM", {Str(u"a1")}, "Int32:1"},
        {u"STRINGISALNUM", {Str(u"a_1")}, "Int32:0"},
    });
}

// STRINGINSTR's arguments after the needle are a case flag (0 ignores case, 1 matches it), the
// occurrence, the count of units to search and the start. Occurrences do not overlap: in "aaaa"
// the 2nd "aa" is at 3 and there is no 3rd. With a count, "abcabc" searched over 2 units finds no
// 'c', while 3 units finds it at 3. Searching backward with start 6 and count 2 looks only at
// units 5 to 6, so "bc" is found at 5 but 'a' is not. An occurrence, count or start of 0 sets
// error 1.
TEST(StringBuiltins, InStrAndCompare) {
    RunCases({
        {u"STRINGINSTR", {Str(u"abcabc"), Str(u"B")}, "Int32:2"},
        {u"STRINGINSTR", {Str(u"abcabc"), Str(u"B"), I32(1)}, "Int32:0"},
        {u"STRINGINSTR", {Str(u"ABC"), Str(u"b"), I32(2)}, "Int32:2"},
        {u"STRINGINSTR", {Str(u"ABC"), Str(u"b"), I32(3)}, "Int32:2"},
        {u"STRINGINSTR", {Str(u"ABC"), Str(u"b"), I32(9)}, "Int32:2"},
        {u"STRINGINSTR", {Str(u"abcabc"), Str(u"c"), I32(0), I32(-1)}, "Int32:6"},
        {u"STRINGINSTR", {Str(u"abcabc"), Str(u"c"), I32(0), I32(-2)}, "Int32:3"},
        {u"STRINGINSTR", {Str(u"abcabc"), Str(u"c"), I32(0), I32(-3)}, "Int32:0"},
        {u"STRINGINSTR", {Str(u"aaaa"), Str(u"aa"), I32(0), I32(2)}, "Int32:3"},
        {u"STRINGINSTR", {Str(u"aaaa"), Str(u"aa"), I32(0), I32(3)}, "Int32:0"},
        {u"STRINGINSTR", {Str(u"abcabc"), Str(u"c"), I32(0), I32(1), I32(4)}, "Int32:6"},
        {u"STRINGINSTR", {Str(u"abcabc"), Str(u"c"), I32(0), I32(1), I32(1), I32(2)}, "Int32:0"},
        {u"STRINGINSTR", {Str(u"abcabc"), Str(u"c"), I32(0), I32(1), I32(1), I32(3)}, "Int32:3"},
        // Backward with a start: the match ends at the start position.
        {u"STRINGINSTR", {Str(u"abcabc"), Str(u"c"), I32(0), I32(-1), I32(5)}, "Int32:3"},
        {u"STRINGINSTR", {Str(u"abcabc"), Str(u"bc"), I32(0), I32(-1), I32(6), I32(2)}, "Int32:5"},
        {u"STRINGINSTR", {Str(u"abcabc"), Str(u"a"), I32(0), I32(-1), I32(6), I32(2)}, "Int32:0"},
        // Positions near 2^31 never wrap past the bounds.
        {u"STRINGINSTR", {Str(u"abc"), Str(u"b"), I32(0), I32(1), I32(kMax32)}, "Int32:0"},
        {u"STRINGINSTR", {Str(u"abc"), Str(u"c"), I32(0), I32(1), I32(1), I32(kMax32)}, "Int32:3"},
        {u"STRINGINSTR", {Str(u"abc"), Str(u"c"), I32(0), I32(kMin32)}, "Int32:0"},
        {u"STRINGINSTR", {Str(u"abc"), Str(u"")}, "Int32:0"},
        {u"STRINGINSTR", {Str(u""), Str(u"a")}, "Int32:0"},
        {u"STRINGINSTR", {Str(u"abc"), Str(u"a"), I32(0), I32(0)}, "Int32:0", 1},
        {u"STRINGINSTR", {Str(u"abc"), Str(u"a"), I32(0), I32(1), I32(0)}, "Int32:0", 1},
        {u"STRINGINSTR", {Str(u"abc"), Str(u"a"), I32(0), I32(1), I32(1), I32(0)}, "Int32:0", 1},
        {u"STRINGCOMPARE", {Str(u"a"), Str(u"B")}, "Int32:-1"},
        {u"STRINGCOMPARE", {Str(u"a"), Str(u"B"), I32(1)}, "Int32:1"},
        {u"STRINGCOMPARE", {Str(u"abc"), Str(u"ABC")}, "Int32:0"},
        {u"STRINGCOMPARE", {Str(u"abc"), Str(u"ABC"), I32(1)}, "Int32:1"},
        {u"STRINGCOMPARE", {Str(u"ab"), Str(u"abc"), I32(1)}, "Int32:-1"},
        {u"STRINGCOMPARE", {Str(u"\uFFFF"), Str(u"a"), I32(1)}, "Int32:1"},
    });
}

// STRINGREPLACE's fourth argument limits the number of replacements, counting from the end when it
// is negative, and a fifth argument of 1 makes the match case-sensitive, so only the lowercase 'x'
// in "aXbxc" is replaced. Matches are taken left to right without overlap: "aaa" with "aa" gives
// "ba". A numeric second argument overwrites from that 1-based position instead. "abcdef", 3, "XY"
// gives "abXYef", and 5.9 is truncated to 5. Overwriting past the end, at 0 or at kMax32 sets
// error 1.
TEST(StringBuiltins, Replace) {
    RunCases({
        {u"STRINGREPLACE", {Str(u"a-b-c"), Str(u"-"), Str(u"+")}, "String:a+b+c", 0, "Int32:2"},
        {u"STRINGREPLACE", {Str(u"a-b-c"), Str(u"-"), Str(u"+"), I32(1)}, "String:a+b-c", 0, "Int32:1"},
        {u"STRINGREPLACE", {Str(u"a-b-c"), Str(u"-"), Str(u"+"), I32(-1)}, "String:a-b+c", 0, "Int32:1"},
        // More from the end than there are: all of them.
        {u"STRINGREPLACE", {Str(u"a-b-c-d"), Str(u"-"), Str(u"+"), I32(-5)}, "String:a+b+c+d", 0, "Int32:3"},
        {u"STRINGREPLACE", {Str(u"a-b-c-d"), Str(u"-"), Str(u"+"), I32(kMin32)}, "String:a+b+c+d", 0, "Int32:3"},
        {u"STRINGREPLACE", {Str(u"aXbxc"), Str(u"x"), Str(u"-")}, "String:a-b-c", 0, "Int32:2"},
        {u"STRINGREPLACE", {Str(u"aXbxc"), Str(u"x"), Str(u"-"), I32(0), I32(1)}, "String:aXb-c", 0, "Int32:1"},
        {u"STRINGREPLACE", {Str(u"aaa"), Str(u"aa"), Str(u"b")}, "String:ba", 0, "Int32:1"},
        {u"STRINGREPLACE", {Str(u"abc"), Str(u"x"), Str(u"y")}, "String:abc"},
        {u"STRINGREPLACE", {Str(u"abc"), Str(u"b"), Str(u"")}, "String:ac", 0, "Int32:1"},
        {u"STRINGREPLACE", {Str(u"abc"), Str(u""), Str(u"x")}, "String:", 1},
        {u"STRINGREPLACE", {Str(u"abcdef"), I32(3), Str(u"XY")}, "String:abXYef"},
        {u"STRINGREPLACE", {Str(u"abcdef"), Dbl(5.9), Str(u"XY")}, "String:abcdXY"},
        {u"STRINGREPLACE", {Str(u"abcdef"), I32(6), Str(u"XY")}, "String:", 1},
        {u"STRINGREPLACE", {Str(u"abcdef"), I32(0), Str(u"X")}, "String:", 1},
        {u"STRINGREPLACE", {Str(u"abcdef"), I32(kMax32), Str(u"X")}, "String:", 1},
        {u"STRINGREPLACE", {I32(12321), Str(u"2"), Str(u"x")}, "String:1x3x1", 0, "Int32:2"},
        // Longer replacements: counted first, then built into room of the exact size.
        {u"STRINGREPLACE", {Str(u"a-b-c"), Str(u"-"), Str(u"<->")}, "String:a<->b<->c", 0, "Int32:2"},
        {u"STRINGREPLACE", {Str(u"a-b-c"), Str(u"-"), Str(u"<->"), I32(-1)}, "String:a-b<->c", 0, "Int32:1"},
        {u"STRINGREPLACE", {Str(u"xAxa"), Str(u"a"), Str(u"bb"), I32(1)}, "String:xbbxa", 0, "Int32:1"},
        {u"STRINGREPLACE", {Str(u"abc"), Str(u"x"), Str(u"yy")}, "String:abc"},
        {u"STRINGREPLACE", {Str(u"--"), Str(u"-"), Str(u"")}, "String:", 0, "Int32:2"},
    });
}

// A result beyond the longest text fails as an allocation (std::bad_alloc
// without the product's handler) as soon as its size is known, with nothing
// but the inputs in memory: a million spaces each replaced by ten megabytes
// would otherwise grow step by step to ten terabytes.
TEST(StringBuiltins, ResultsBeyondTheLongestTextFailBeforeTheyAreBuilt) {
    // As UTF-16, 5,000,000 units take ten megabytes. A million of them would come to 5e12 units,
    // far past the 2^28-unit bound named below.
    Variant spaces = Str(std::u16string(1000000, u' '));
    Variant tenMegabytes = Str(std::u16string(5000000, u'x'));
    BuiltinCall call;
    EXPECT_THROW(call.Run(u"STRINGREPLACE", {spaces, Str(u" "), tenMegabytes}), std::bad_alloc);
    // Even only 300 replacements counted from the end need 1,500,000,000 units, which is still
    // beyond 2^28, so this run must also throw before building anything.
    EXPECT_THROW(call.Run(u"STRINGREPLACE", {spaces, Str(u" "), tenMegabytes, I32(-300)}), std::bad_alloc);

    // 2^29 bytes as UTF-16 are 2^28 units, one too many. The binary is
    // calloc'd, never written, and moved in: no byte of it is touched.
    ArgumentList args(2);
    // 2^29 bytes decoded with flag 2, little-endian UTF-16 as the "Binary:0x41004200" case below
    // shows, make exactly 2^28 units.
    args[0].SetBinary(size_t{1} << 29);
    args[1].SetInt32(2);
    EXPECT_THROW(call.Run(u"BINARYTOSTRING", std::move(args)), std::bad_alloc);
}

// Long binaries are decoded in pieces of a megabyte that end on a character
// boundary: the text comes out as one conversion would give it. The cycle of
// 10 bytes puts the piece ends inside each kind of sequence.
TEST(StringBuiltins, LongBinariesDecodeAcrossPieces) {
    // Each cycle adds 1 + 2 + 3 + 4 = 10 UTF-8 bytes and 5 UTF-16 units, the emoji being a
    // surrogate pair. Stopping at 2,500,000 units means 500,000 cycles and 5,000,000 bytes.
    std::u16string text;
    while (text.size() < 2500000) text += u"aé中😀";  // 1, 2, 3 and 4 UTF-8 bytes
    Variant binary = Str(text);
    BuiltinCall call;
    binary = call.Run(u"STRINGTOBINARY", {binary, I32(4)});
    // The check makes sure the binary is past 4 MiB (4,194,304 bytes), so decoding it needs
    // several one-megabyte pieces.
    ASSERT_GT(binary.BinaryBytes().size(), size_t{4} << 20);
    // Comparing with == against the original text shows that no piece boundary split or replaced a
    // character.
    EXPECT_TRUE(call.Run(u"BINARYTOSTRING", {binary, I32(4)}).ToText() == text);
    EXPECT_EQ(call.Error(), 0);
}

// By default each character of the delimiter string splits on its own, so ";," splits on both.
// Flag 1 treats the delimiter as a whole, so "a:::b" splits into "a" and ":b". Flag 2 leaves out
// the leading count. An empty delimiter splits into single characters. When no delimiter is found,
// the result holds the whole text and error 1 is set, and a flag of 4 or -1 sets error 2.
TEST(StringBuiltins, Split) {
    RunCases({
        {u"STRINGSPLIT", {Str(u"a,b,,c"), Str(u",")},
         "[Int32:4, String:a, String:b, String:, String:c]"},
        {u"STRINGSPLIT", {Str(u"a;b,c"), Str(u";,")}, "[Int32:3, String:a, String:b, String:c]"},
        {u"STRINGSPLIT", {Str(u"a::b"), Str(u"::"), I32(1)}, "[Int32:2, String:a, String:b]"},
        {u"STRINGSPLIT", {Str(u"a:::b"), Str(u"::"), I32(1)}, "[Int32:2, String:a, String::b]"},
        {u"STRINGSPLIT", {Str(u"a::b"), Str(u"::"), I32(3)}, "[String:a, String:b]"},
        {u"STRINGSPLIT", {Str(u",a,"), Str(u","), I32(2)}, "[String:, String:a, String:]"},
        {u"STRINGSPLIT", {Str(u"abc"), Str(u",")}, "[Int32:1, String:abc]", 1},
        {u"STRINGSPLIT", {Str(u"abc"), Str(u"")}, "[Int32:3, String:a, String:b, String:c]"},
        {u"STRINGSPLIT", {Str(u""), Str(u",")}, "[Int32:1, String:]", 1},
        {u"STRINGSPLIT", {Str(u""), Str(u"")}, "[Int32:1, String:]", 1},
        {u"STRINGSPLIT", {Str(u"a,b"), Str(u","), I32(4)}, "[Int32:1, String:a,b]", 2},
        {u"STRINGSPLIT", {Str(u"a,b"), Str(u","), I32(-1)}, "[String:a,b]", 2},
    });
}

// The codes array holds 97, 98 and 99 ("abc"). The utf8 array pairs 0xC3 with the text "169", so
// the case decoding it with flag 2 shows that text elements are taken as numbers: 0xC3, 169 decode
// to é.
TEST(StringBuiltins, CodeArraysAndBinaries) {
    Variant codes = Arr({3});
    for (int i = 0; i < 3; ++i) *codes.AsArray()->MutableElementAt(i) = I32(97 + i);
    Variant utf8 = Arr({2});
    *utf8.AsArray()->MutableElementAt(0) = I32(0xC3);
    *utf8.AsArray()->MutableElementAt(1) = Str(u"169");
    // STRINGTOASCIIARRAY with encoding 2 gives é as its UTF-8 bytes 195 and 169, and with 1 as the
    // single code 233. In STRINGFROMASCIIARRAY an end of -1 means the last element. Passing a text
    // instead of an array sets error 1.
    RunCases({
        {u"STRINGTOASCIIARRAY", {Str(u"abc")}, "[Int32:97, Int32:98, Int32:99]"},
        {u"STRINGTOASCIIARRAY", {Str(u"abc"), I32(1)}, "[Int32:98, Int32:99]"},
        {u"STRINGTOASCIIARRAY", {Str(u"abc"), I32(1), I32(2)}, "[Int32:98]"},
        {u"STRINGTOASCIIARRAY", {Str(u"abc"), I32(2), I32(1)}, "[Int32:97]"},
        {u"STRINGTOASCIIARRAY", {Str(u"abc"), I32(kMin32), I32(kMax32)}, "[Int32:97, Int32:98, Int32:99]"},
        {u"STRINGTOASCIIARRAY", {Str(u"\u00E9"), I32(0), I32(1), I32(2)}, "[Int32:195, Int32:169]"},
        {u"STRINGTOASCIIARRAY", {Str(u"\u00E9"), I32(0), I32(1), I32(1)}, "[Int32:233]"},
        {u"STRINGTOASCIIARRAY", {Str(u"")}, "[]"},
        {u"STRINGFROMASCIIARRAY", {codes}, "String:abc"},
        {u"STRINGFROMASCIIARRAY", {codes, I32(1)}, "String:bc"},
        {u"STRINGFROMASCIIARRAY", {codes, I32(1), I32(2)}, "String:b"},
        {u"STRINGFROMASCIIARRAY", {codes, I32(0), I32(-1)}, "String:abc"},
        {u"STRINGFROMASCIIARRAY", {codes, I32(2), I32(1)}, "String:a"},
        {u"STRINGFROMASCIIARRAY", {codes, I32(-3), I32(-7)}, "String:"},
        {u"STRINGFROMASCIIARRAY", {codes, I32(kMax32), I32(kMax32)}, "String:"},
        {u"STRINGFROMASCIIARRAY", {utf8, I32(0), I32(-1), I32(2)}, "String:\u00E9"},
        {u"STRINGFROMASCIIARRAY", {Str(u"abc")}, "String:", 1},
        {u"STRINGTOBINARY", {Str(u"\u00E9"), I32(4)}, "Binary:0xC3A9"},
        {u"STRINGTOBINARY", {Str(u"AB"), I32(2)}, "Binary:0x41004200"},
        {u"STRINGTOBINARY", {Str(u"AB"), I32(3)}, "Binary:0x00410042"},
        {u"STRINGTOBINARY", {Str(u"A"), I32(9)}, "Binary:0x41"},
        {u"STRINGTOBINARY", {Str(u"")}, "Binary:"},
        {u"BINARYTOSTRING", {Bin({0xC3, 0xA9}), I32(4)}, "String:\u00E9"},
        {u"BINARYTOSTRING", {Bin({0x00, 0x41, 0x00, 0x42}), I32(3)}, "String:AB"},
        {u"BINARYTOSTRING", {Bin({0x41, 0x00}), I32(2)}, "String:A"},
        {u"BINARYTOSTRING", {Bin({0x41, 0x42, 0x43}), I32(2)}, "String:", 2},
        {u"BINARYTOSTRING", {Bin({})}, "String:", 1},
        {u"BINARYTOSTRING", {Str(u"0x4142")}, "String:AB"},
    });
}

TEST(StringBuiltins, Format) {
    RunCases({
        {u"STRINGFORMAT", {Str(u"%05.1f|%s|%%"), Dbl(3.14159), Str(u"x")}, "String:003.1|x|%"},
        {u"STRINGFORMAT", {Str(u"%d %d"), I32(1)}, "String:1 "},
        {u"STRINGFORMAT", {Str(u"%5s|%-5s|%.2s"), Str(u"ab"), Str(u"cd"), Str(u"efgh")}, "String:   ab|cd   |ef"},
        {u"STRINGFORMAT", {Str(u"%05s"), Str(u"ab")}, "String:000ab"},
        {u"STRINGFORMAT", {Str(u"%x %X %o %#x"), I32(255), I32(255), I32(8), I32(255)}, "String:ff FF 10 0xff"},
        {u"STRINGFORMAT", {Str(u"%+d %i %u"), I32(5), Dbl(3.9), I32(-1)}, "String:+5 3 4294967295"},
        {u"STRINGFORMAT", {Str(u"%5.3d|%-4d|"), I32(7), I32(7)}, "String:  007|7   |"},
        {u"STRINGFORMAT", {Str(u"%hd %hu %ld"), I32(70000), I32(-1), I32(70000)}, "String:4464 65535 70000"},
        {u"STRINGFORMAT", {Str(u"%e|%G|%g"), Dbl(12345.678), Dbl(1e-10), Dbl(100)}, "String:1.234568e+004|1E-010|100"},
        {u"STRINGFORMAT", {Str(u"%012.3e|%-12.1E|"), Dbl(-1.5), Dbl(2)}, "String:-01.500e+000|2.0E+000    |"},
        {u"STRINGFORMAT", {Str(u"%f|%+f"), Dbl(kInf), Dbl(kInf)}, "String:1.#INF|+1.#INF"},
        // A * takes its own value; a negative width aligns left.
        {u"STRINGFORMAT", {Str(u"%*d|%.*f|%*d|"), I32(5), I32(42), I32(2), Dbl(3.14159), I32(-4), I32(7)},
         "String:   42|3.14|7   |"},
        {u"STRINGFORMAT", {Str(u"%*d"), I32(5)}, "String:"},
        {u"STRINGFORMAT", {Str(u"a\\nb\\tc\\\\d\\r\\x")}, "String:a\nb\tc\\d\r\\x"},
        {u"STRINGFORMAT", {Str(u"100% %c %lld %5"), I32(1)}, "String:100% %c %lld %5"},
        {u"STRINGFORMAT", {Str(u"%%d"), I32(1)}, "String:%d"},
        {u"STRINGFORMAT", {Str(u"%d"), Str(u"12abc")}, "String:12"},
        {u"STRINGFORMAT", {Str(u"[%s]"), Arr()}, "String:[]"},
        {u"STRINGFORMAT", {Str(u"%s")}, "String:"},
    });
    // Widths and precisions are bounded: one item is at most 65535 units.
    BuiltinCall call;
    // A width of 99999999999 is capped, so the item comes out at exactly 65535 units rather than
    // overflowing.
    EXPECT_EQ(call.Run(u"STRINGFORMAT", {Str(u"%99999999999d"), I32(1)}).ToText().size(), 65535u);
    EXPECT_EQ(call.Run(u"STRINGFORMAT", {Str(u"%.99999f"), Dbl(1)}).ToText().size(), 65535u);
    // A width of kMin32 from * means left alignment with a capped width, again 65535 units.
    EXPECT_EQ(call.Run(u"STRINGFORMAT", {Str(u"%*s"), I32(kMin32), Str(u"x")}).ToText().size(), 65535u);
    // A negative precision from * is treated as none, so the whole "xyz" is printed.
    EXPECT_EQ(call.Run(u"STRINGFORMAT", {Str(u"%.*s"), I32(kMin32), Str(u"xyz")}).ToText(), u"xyz");
}
