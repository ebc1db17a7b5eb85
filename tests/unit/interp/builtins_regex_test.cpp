#include "tests/unit/interp/builtins_call.h"

#include <new>

using namespace korvex;
using namespace korvex::test;

namespace {
Variant Units(std::u16string_view units) { return Str(units); }
}  // namespace

TEST(RegexBuiltins, ResultShapes) {
    RunCases({
        {u"STRINGREGEXP", {Str(u"abc123"), Str(u"\\d+")}, "Int32:1"},
        {u"STRINGREGEXP", {Str(u"abc"), Str(u"\\d+")}, "Int32:0"},
        {u"STRINGREGEXP", {Str(u"abc123"), Str(u"\\d+"), I32(1)}, "[String:123]", 0, "Int32:7"},
        {u"STRINGREGEXP", {Str(u"a1b2"), Str(u"([a-z])(\\d)"), I32(1)}, "[String:a, String:1]", 0, "Int32:3"},
        {u"STRINGREGEXP", {Str(u"a1b2"), Str(u"([a-z])(\\d)"), I32(2)}, "[String:a1, String:a, String:1]", 0,
         "Int32:3"},
        {u"STRINGREGEXP", {Str(u"a1b2"), Str(u"([a-z])(\\d)"), I32(3)}, "[String:a, String:1, String:b, String:2]"},
        {u"STRINGREGEXP", {Str(u"a1b2"), Str(u"[a-z]\\d"), I32(3)}, "[String:a1, String:b2]"},
        {u"STRINGREGEXP", {Str(u"a1b2"), Str(u"([a-z])(\\d)"), I32(4)},
         "[[String:a1, String:a, String:1], [String:b2, String:b, String:2]]"},
        {u"STRINGREGEXP", {Str(u"a1b2"), Str(u"\\d"), I32(7)}, "Int32:1"},  // other flags count as 0
        // Groups that did not take part: empty below the highest that did,
        // left out above it; the whole match when none took part.
        {u"STRINGREGEXP", {Str(u"ac"), Str(u"(a)(b)?(c)"), I32(1)}, "[String:a, String:, String:c]", 0, "Int32:3"},
        {u"STRINGREGEXP", {Str(u"a"), Str(u"(a)(b)?"), I32(1)}, "[String:a]", 0, "Int32:2"},
        {u"STRINGREGEXP", {Str(u"b"), Str(u"(x)?b"), I32(1)}, "[String:b]", 0, "Int32:2"},
        // No match.
        {u"STRINGREGEXP", {Str(u"abc"), Str(u"\\d"), I32(1)}, "Int32:0", 1},
        {u"STRINGREGEXP", {Str(u"abc"), Str(u"\\d"), I32(2)}, "Int32:1", 1},
        {u"STRINGREGEXP", {Str(u"abc"), Str(u"\\d"), I32(3)}, "Int32:1", 1},
        {u"STRINGREGEXP", {Str(u"abc"), Str(u"\\d"), I32(4)}, "Int32:1", 1},
    });
}

TEST(RegexBuiltins, OffsetsAndPositions) {
    RunCases({
        {u"STRINGREGEXP", {Str(u"abcabc"), Str(u"b"), I32(1), I32(3)}, "[String:b]", 0, "Int32:6"},
        {u"STRINGREGEXP", {Str(u"abcabc"), Str(u"b"), I32(1), I32(kMin32)}, "[String:b]", 0, "Int32:3"},
        {u"STRINGREGEXP", {Str(u"abc"), Str(u"$"), I32(1), I32(4)}, "[String:]", 0, "Int32:4"},
        {u"STRINGREGEXP", {Str(u"abc"), Str(u"a"), I32(0), I32(kMax32)}, "Int32:0"},
        {u"STRINGREGEXP", {Str(u"abc"), Str(u"x*"), I32(3), I32(5)}, "Int32:1", 1},
        // Positions count UTF-16 units, pairs included.
        {u"STRINGREGEXP", {Str(u"\u00E9a"), Str(u"a"), I32(1)}, "[String:a]", 0, "Int32:3"},
        {u"STRINGREGEXP", {Str(u"\U0001F600a"), Str(u"a"), I32(1)}, "[String:a]", 0, "Int32:4"},
        {u"STRINGREGEXP", {Str(u"\U0001F600a"), Str(u"."), I32(3)}, "[String:\U0001F600, String:a]"},
        // An offset between the halves of a pair starts at the next character.
        {u"STRINGREGEXP", {Str(u"\U0001F600a"), Str(u"."), I32(1), I32(2)}, "[String:a]", 0, "Int32:4"},
    });
}

TEST(RegexBuiltins, EmptyMatchesEndTheGlobalLoop) {
    RunCases({
        {u"STRINGREGEXP", {Str(u"aaa"), Str(u"a*"), I32(3)}, "[String:aaa, String:]"},
        {u"STRINGREGEXP", {Str(u"ab"), Str(u"x*"), I32(3)}, "[String:, String:, String:]"},
        {u"STRINGREGEXP", {Str(u"\U0001F600"), Str(u""), I32(3)}, "[String:, String:]"},
        {u"STRINGREGEXPREPLACE", {Str(u"abc"), Str(u""), Str(u"-")}, "String:-a-b-c-", 0, "Int32:4"},
        {u"STRINGREGEXPREPLACE", {Str(u"abc"), Str(u"x*"), Str(u"-")}, "String:-a-b-c-", 0, "Int32:4"},
    });
}

TEST(RegexBuiltins, BadPatterns) {
    RunCases({
        {u"STRINGREGEXP", {Str(u"abc"), Str(u"(")}, "Int32:0", 2, "Int32:2"},
        {u"STRINGREGEXP", {Str(u"abc"), Str(u"*a"), I32(3)}, "Int32:0", 2, "Int32:1"},
        {u"STRINGREGEXP", {Str(u"abc"), Str(u"ab)")}, "Int32:0", 2, "Int32:3"},
        {u"STRINGREGEXPREPLACE", {Str(u"abc"), Str(u"("), Str(u"x")}, "String:abc", 2, "Int32:2"},
    });
}

TEST(RegexBuiltins, ReplacementSyntax) {
    RunCases({
        {u"STRINGREGEXPREPLACE", {Str(u"2024-01-31"), Str(u"(\\d+)-(\\d+)-(\\d+)"), Str(u"$3.${2}.\\1")},
         "String:31.01.2024", 0, "Int32:1"},
        {u"STRINGREGEXPREPLACE", {Str(u"a.b"), Str(u"\\."), Str(u"\\\\$")}, "String:a\\$b", 0, "Int32:1"},
        {u"STRINGREGEXPREPLACE", {Str(u"aaa"), Str(u"a"), Str(u"b"), I32(2)}, "String:bba", 0, "Int32:2"},
        {u"STRINGREGEXPREPLACE", {Str(u"aaa"), Str(u"a"), Str(u"b"), I32(-1)}, "String:bbb", 0, "Int32:3"},
        {u"STRINGREGEXPREPLACE", {Str(u"abc"), Str(u"x"), Str(u"y")}, "String:abc"},
        // @extended counts matches, not group references.
        {u"STRINGREGEXPREPLACE", {Str(u"ab ab"), Str(u"(a)(b)"), Str(u"$2$1")}, "String:ba ba", 0, "Int32:2"},
        {u"STRINGREGEXPREPLACE", {Str(u"abc"), Str(u"b"), Str(u"[\\0|$0|\\$1|\\x|${x}|$|${1]")},
         "String:a[b|b|$1|x|${x}|$|${1]c", 0, "Int32:1"},
        // Group numbers past the groups, however large, are empty groups.
        {u"STRINGREGEXPREPLACE", {Str(u"abc"), Str(u"(b)"), Str(u"<$2|\\99999999999999999999|${4294967297}>")},
         "String:a<||>c", 0, "Int32:1"},
        {u"STRINGREGEXPREPLACE", {Str(u"abc"), Str(u"b"), Str(u"x\\")}, "String:axc", 0, "Int32:1"},
    });
}

TEST(RegexBuiltins, NulUnitsAndUnpairedSurrogates) {
    const char16_t subject[] = {u'x', u'a', 0, u'b'};
    const char16_t pattern[] = {u'a', 0, u'b'};
    RunCases({
        {u"STRINGREGEXP", {Units({subject, 4}), Units({pattern, 3})}, "Int32:1"},
        {u"STRINGREGEXP", {Str(u"ab"), Units({pattern, 3})}, "Int32:0"},
    });
    // A lone surrogate is matched as U+FFFD but handed back as it was.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00};
    BuiltinCall call;
    const Variant& groups = call.Run(u"STRINGREGEXP", {Units({lone, 4}), Str(u"a(.)b(.)"), I32(1)});
    ASSERT_NE(groups.AsArray(), nullptr);
    EXPECT_EQ(groups.AsArray()->ElementAt(0)->ToText(), std::u16string_view(&lone[1], 1));
    EXPECT_EQ(groups.AsArray()->ElementAt(1)->ToText(), std::u16string_view(&lone[3], 1));
    EXPECT_EQ(call.Run(u"STRINGREGEXPREPLACE", {Units({lone, 4}), Str(u"[a-z]"), Str(u"-")}).ToText(),
              std::u16string_view(u"-\xD800-\xDC00"));
    const char16_t lonePattern[] = {0xDC00};
    const Variant& both = call.Run(u"STRINGREGEXP", {Units({lone, 4}), Units({lonePattern, 1}), I32(3)});
    ASSERT_NE(both.AsArray(), nullptr);
    EXPECT_EQ(both.AsArray()->ElementCount(), 2);
}

TEST(RegexBuiltins, RunawayPatternsEndWithAnError) {
    std::u16string subject(40, u'a');
    subject += u'b';
    RunCases({
        {u"STRINGREGEXP", {Str(subject), Str(u"(a+)+$")}, "Int32:0", 2},
        {u"STRINGREGEXP", {Str(subject), Str(u"(a+)+$"), I32(4)}, "Int32:0", 2},
        {u"STRINGREGEXPREPLACE", {Str(subject), Str(u"(a+)+$"), Str(u"x")}, "String:" + Utf8(subject), 2},
        // The interpreter (not JIT) path: a start-anchored retry.
        {u"STRINGREGEXP", {Str(subject), Str(u"(*NO_JIT)(a+)+$")}, "Int32:0", 2},
    });
}

TEST(RegexBuiltins, LongSubjectsDoNotOverflowTheStack) {
    std::u16string subject(4000000, u'a');
    BuiltinCall call;
    EXPECT_EQ(Dump(call.Run(u"STRINGREGEXP", {Str(subject), Str(u"^(a|b)*$")})), "Int32:1");
    EXPECT_EQ(call.Error(), 0);
    // The interpreter keeps its backtracking frames on the heap.
    EXPECT_EQ(Dump(call.Run(u"STRINGREGEXP", {Str(subject.substr(0, 1000000)), Str(u"(*NO_JIT)^(a|b)*$")})),
              "Int32:1");
    EXPECT_EQ(call.Run(u"STRINGREGEXPREPLACE", {Str(subject), Str(u"a"), Str(u"bc")}).ToText().size(), 8000000u);
    EXPECT_EQ(call.Extended(), "Int32:4000000");
}

// The limits grow with the subject. A lazy scan takes one step per unit (JIT
// and interpreter alike) and failed past ten million units under a fixed
// limit; a repeated group needs about 32 bytes of JIT stack per unit and ran
// out of a fixed stack past eight million.
TEST(RegexBuiltins, LinearMatchesSucceedOnLongSubjects) {
    Variant lazy = Str(std::u16string(11000000, u'a') + u"END");
    RunCases({
        {u"STRINGREGEXP", {lazy, Str(u"(?s)^(.*?)END")}, "Int32:1"},
        {u"STRINGREGEXP", {lazy, Str(u"(*NO_JIT)(?s)^(.*?)END")}, "Int32:1"},
        {u"STRINGREGEXP", {Str(std::u16string(9000000, u'a')), Str(u"^(a|b)*$")}, "Int32:1"},
    });
}

// ... while a runaway pattern on a long subject still ends with the engine's
// error, after at most 16 steps per unit at its first start.
TEST(RegexBuiltins, RunawayPatternsOnLongSubjectsStillEnd) {
    Variant subject = Str(std::u16string(1000000, u'a') + u"b");
    RunCases({
        {u"STRINGREGEXP", {subject, Str(u"(a+)+$")}, "Int32:0", 2},
        {u"STRINGREGEXP", {subject, Str(u"(*NO_JIT)(a+)+$")}, "Int32:0", 2},
    });
}

// A replaced text that would be far beyond the longest text (655,361 empty
// matches, each replaced by the 655,360-unit subject) fails as an allocation
// once it is measured: it never grows past about twice the subject.
TEST(RegexBuiltins, ReplaceResultsBeyondTheLongestTextFailBeforeTheyAreBuilt) {
    Variant subject = Str(std::u16string(655360, u' '));
    BuiltinCall call;
    EXPECT_THROW(call.Run(u"STRINGREGEXPREPLACE", {subject, Str(u""), subject}), std::bad_alloc);
}

// A result past twice the subject is measured and given its room at once;
// it comes out the same, with or without a limit on the replacements.
TEST(RegexBuiltins, ReplaceResultsGrowPastTheirFirstRoom) {
    Variant subject = Str(std::u16string(100000, u'a'));
    BuiltinCall call;
    const Text& all = call.Run(u"STRINGREGEXPREPLACE", {subject, Str(u"(a)"), Str(u"<$1" + std::u16string(28, u'b') + u">")}).ToText();
    EXPECT_EQ(all.size(), 3100000u);
    EXPECT_EQ(all.view().substr(0, 31), u"<a" + std::u16string(28, u'b') + u">");
    EXPECT_EQ(call.Extended(), "Int32:100000");
    const Text& some = call.Run(u"STRINGREGEXPREPLACE", {subject, Str(u"a"), Str(std::u16string(40, u'b')), I32(50000)}).ToText();
    EXPECT_EQ(some.size(), 50000u * 40 + 50000);
    EXPECT_EQ(some.view().substr(some.size() - 50001), u"b" + std::u16string(50000, u'a'));
    EXPECT_EQ(call.Extended(), "Int32:50000");
}

TEST(RegexBuiltins, ManyDistinctPatternsStillMatch) {
    BuiltinCall call;
    for (int i = 0; i < 200; ++i) {
        std::u16string pattern = u"x" + std::u16string(Text::FromUtf8(std::to_string(i)).view());
        EXPECT_EQ(Dump(call.Run(u"STRINGREGEXP", {Str(u"x150"), Str(pattern)})), i == 1 || i == 15 || i == 150 ? "Int32:1" : "Int32:0");
    }
}

TEST(RegexBuiltins, OneRunMatchesPatternsOfEveryGroupCountInTurn) {
    // Within one run the last pattern is found again by its storage and the
    // match data passes from call to call: each must fit the pattern at hand.
    BuiltinCall call;
    Variant none = Str(u"\\d+"), one = Str(u"(\\d)"), four = Str(u"(\\d)(\\d)(\\d)(\\d)");
    const std::string all = "[String:1, String:2, String:3, String:4]";
    const std::pair<const Variant*, std::string> steps[] = {
        {&one, "[String:1]"}, {&one, "[String:1]"}, {&four, all},        {&none, "[String:1234]"},
        {&four, all},         {&one, "[String:1]"}, {&four, all},        {&four, all},
    };
    for (const auto& [pattern, expected] : steps)
        EXPECT_EQ(Dump(call.Run(u"STRINGREGEXP", {Str(u"x1234"), *pattern, I32(1)})), expected);
}
