// Every value built-in against hostile arguments: extreme numbers, NaN and
// infinities, empty, huge, NUL-holding and badly formed UTF-16 text, arrays,
// keywords, binaries. Under the sanitizers each call must complete (status
// 0), leave a printable result and never crash or hang.
#include "tests/unit/interp/builtins_call.h"

using namespace korvex;
using namespace korvex::test;

namespace {

// Each name here must be known to LookupBuiltin, because the test uses its index unchecked.
constexpr std::u16string_view kValueBuiltins[] = {
    u"ABS", u"ACOS", u"ASIN", u"ATAN", u"COS", u"SIN", u"TAN", u"EXP", u"LOG", u"SQRT", u"MOD", u"ROUND",
    u"FLOOR", u"CEILING", u"INT", u"NUMBER", u"HEX", u"DEC", u"PTR", u"HWND", u"STRING", u"BINARY",
    u"BINARYLEN", u"BINARYMID", u"RANDOM", u"SRANDOM", u"BITAND", u"BITOR", u"BITXOR", u"BITNOT",
    u"BITSHIFT", u"BITROTATE", u"ISARRAY", u"ISBINARY", u"ISBOOL", u"ISDLLSTRUCT", u"ISFLOAT", u"ISINT",
    u"ISNUMBER", u"ISOBJ", u"ISPTR", u"ISHWND", u"ISSTRING", u"ISKEYWORD", u"VARGETTYPE", u"TIMERINIT",
    u"TIMERDIFF", u"CHRW", u"CHR", u"ASCW", u"ASC", u"STRINGLEN", u"STRINGLEFT", u"STRINGRIGHT",
    u"STRINGMID", u"STRINGTRIMLEFT", u"STRINGTRIMRIGHT", u"STRINGUPPER", u"STRINGLOWER", u"STRINGADDCR",
    u"STRINGSTRIPCR", u"STRINGSTRIPWS", u"STRINGISASCII", u"STRINGISSPACE", u"STRINGISUPPER",
    u"STRINGISLOWER", u"STRINGISALPHA", u"STRINGISALNUM", u"STRINGISDIGIT", u"STRINGISXDIGIT",
    u"STRINGISINT", u"STRINGISFLOAT", u"STRINGINSTR", u"STRINGCOMPARE", u"STRINGREPLACE", u"STRINGSPLIT",
    u"STRINGTOASCIIARRAY", u"STRINGFROMASCIIARRAY", u"STRINGTOBINARY", u"BINARYTOSTRING", u"STRINGFORMAT",
    u"STRINGREGEXP", u"STRINGREGEXPREPLACE",
};

// The text values include embedded NULs and unpaired high and low surrogates, one of them at the
// end. There is also a string of 65539 units, just past 2^16, a format string with huge widths,
// and hex text too long for 64 bits.
std::vector<Variant> HostileValues() {
    const char16_t nul[] = {u'a', 0, u'b', 0};
    const char16_t broken[] = {0xDC00, u'x', 0xD800, u',', 0xD800};
    std::u16string big((1 << 16) + 3, u'a');
    // A comma at every seventh unit (0, 7, 14, …) makes splitting and searching produce many
    // pieces.
    for (size_t i = 0; i < big.size(); i += 7) big[i] = u',';
    Variant codes = Arr({4});
    // Indexes 0 and 2 hold NaN and indexes 1 and 3 hold kMin32, giving an array of numbers that do
    // not convert cleanly.
    for (int i = 0; i < 4; ++i) *codes.AsArray()->MutableElementAt(i) = i % 2 ? I32(kMin32) : Dbl(kNaN);
    return {
        I32(kMin32), I32(kMax32), I32(-1), I32(0), I64(kMin64), I64(kMax64), Dbl(kNaN), Dbl(kInf), Dbl(-kInf),
        Dbl(1e308), Str(u""), Str({nul, 4}), Str({broken, 5}), Str(big), Str(u"(((*+?[\\"),
        Str(u"%*.*d%999999999s%.999999999e\\%s%hs%ls%n%p"), Str(u"0xFFFFFFFFFFFFFFFFFF"), Arr(), Arr({2, 2}),
        codes, DefaultKeyword(), NullKeyword(), Bin({}), Bin({0xFF, 0xFE, 0x00}), Pointer(~uint64_t{0}),
        Boolean(true),
    };
}

}  // namespace

// Counts run from minArgs up to at most minArgs+3, and never past maxArgs. Each hostile value
// first fills every position, and then sits in one position at a time among harmless base values.
TEST(HostileArguments, EveryValueBuiltinCompletes) {
    const std::vector<Variant> hostile = HostileValues();
    const Variant bases[] = {Str(u"a,b%d"), I32(2)};
    auto check = [](std::u16string_view name, const ArgumentList& args) {
        BuiltinCall call;
        const Variant& result = call.Run(name, args);
        (void)Dump(result);  // every result has a text form
    };
    for (std::u16string_view name : kValueBuiltins) {
        const BuiltinName& row = BuiltinNames()[static_cast<size_t>(LookupBuiltin(name))];
        // For bounds 0..0, most is 0 and the loop would reach 1, but the break limits it to the
        // empty call. For bounds 0..5 the counts are 0 through 3.
        int32_t most = std::min(row.maxArgs, row.minArgs + 3);
        for (int32_t count = row.minArgs; count <= std::max(most, 1); ++count) {
            if (count > row.maxArgs) break;
            for (const Variant& value : hostile) {
                check(name, ArgumentList(static_cast<size_t>(count), value));
                for (const Variant& base : bases)
                    for (int32_t at = 0; at < count; ++at) {
                        // The other positions hold valid arguments, so a built-in gets past checks
                        // on its earlier parameters and reaches the hostile one.
                        ArgumentList args(static_cast<size_t>(count), base);
                        args[static_cast<size_t>(at)] = value;
                        check(name, args);
                    }
            }
        }
    }
}

// Hot paths over a text of 100 MB (50 million units).
TEST(HostileArguments, HundredMegabyteText) {
    std::u16string units(50000000, u'a');
    // The only comma is at index 25,000,000, which is one-based position 25000001.
    units[units.size() / 2] = u',';
    Variant text = Str(units);
    units.clear();
    // Releases this buffer's 100 MB before the calls run.
    units.shrink_to_fit();
    BuiltinCall call;
    EXPECT_EQ(Dump(call.Run(u"STRINGLEN", {text})), "Int32:50000000");
    EXPECT_EQ(Dump(call.Run(u"STRINGINSTR", {text, Str(u"XY")})), "Int32:0");
    EXPECT_EQ(Dump(call.Run(u"STRINGINSTR", {text, Str(u",")})), "Int32:25000001");
    EXPECT_EQ(Dump(call.Run(u"STRINGINSTR", {text, Str(u",a"), I32(0), I32(-1)})), "Int32:25000001");
    // One comma replaced by two semicolons adds one unit.
    EXPECT_EQ(call.Run(u"STRINGREPLACE", {text, Str(u","), Str(u";;")}).ToText().size(), 50000001u);
    // Worked example: 25,000,000 a's before the comma give 6,250,000 replacements, and 24,999,999
    // after it give 6,249,999 with 3 left over. The length is 6,250,000 + 1 + 6,249,999 + 3 =
    // 12,500,003.
    EXPECT_EQ(call.Run(u"STRINGREPLACE", {text, Str(u"aaaa"), Str(u"b"), I32(0), I32(1)}).ToText().size(), 12500003u);
    // @extended holds the replacement count, 6,250,000 + 6,249,999.
    EXPECT_EQ(call.Extended(), "Int32:12499999");
    // One comma yields three elements.
    EXPECT_EQ(call.Run(u"STRINGSPLIT", {text, Str(u",")}).AsArray()->ElementCount(), 3);
    EXPECT_EQ(Dump(call.Run(u"STRINGSPLIT", {text, Str(u"")})), "Int32:0");
    EXPECT_EQ(call.Error(), 3);  // more pieces than an Array holds
    EXPECT_EQ(Dump(call.Run(u"STRINGTOASCIIARRAY", {text, I32(0), I32(kMax32), I32(2)})), "Int32:0");
    EXPECT_EQ(call.Error(), 3);  // more codes than an Array holds, known before converting
    // The capture is the 24,999,999 a's after the comma; with "[String:" and "]" the dump is
    // 25,000,008 characters.
    EXPECT_EQ(Dump(call.Run(u"STRINGREGEXP", {text, Str(u",(a+)"), I32(1)})).size(), 25000008u);  // [String:a...a]
    // 25,000 matches remove the 25,000,000 a's before the comma, and 24,999 remove all but 999
    // after it. With the comma, 1000 units remain.
    EXPECT_EQ(call.Run(u"STRINGREGEXPREPLACE", {text, Str(u"a{1000}"), Str(u"")}).ToText().size(), 1000u);
    EXPECT_EQ(call.Run(u"STRINGUPPER", {text}).ToText().size(), 50000000u);
    // The formatted output stops at 65535 units, however long the argument.
    EXPECT_EQ(call.Run(u"STRINGFORMAT", {Str(u"%s"), text}).ToText().size(), 65535u);
    // A one-based start of 49999999 leaves the last two units, and the oversized count is cut to
    // what remains.
    EXPECT_EQ(call.Run(u"STRINGMID", {text, I32(49999999), I32(kMax32)}).ToText(), u"aa");
}
