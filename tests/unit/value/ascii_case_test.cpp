// The ASCII case of names: only a-z change, so that the units on either side
// of the letters ('@', '[', '`', '{') and every letter beyond ASCII keep
// apart, whatever the locale.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/value/variant_fixtures.h"

using namespace korvex;
using namespace korvex::test;

TEST(AsciiCase, UpperChangesOnlyAsciiLetters) {
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"", u""},
        {u"winWait_2", u"WINWAIT_2"},
        {u"@[`{az}", u"@[`{AZ}"},
        {u"\u00e9t\u00e9 \u00df \uff41", u"\u00e9T\u00e9 \u00df \uff41"},  // é, ß, fullwidth a
        {std::u16string_view(u"a\0b", 3), std::u16string_view(u"A\0B", 3)},
    };
    for (const auto& [given, expected] : cases) {
        Text upper = AsciiUpper(given);
        EXPECT_EQ(upper.view(), expected) << Utf8(given);
    }
}

TEST(AsciiCase, EqualityIgnoresOnlyTheCaseOfAsciiLetters) {
    struct Case {
        std::u16string_view a, b;
        bool equal;
    };
    const Case cases[] = {
        {u"", u"", true},
        {u"/ErrorStdOut", u"/errorstdout", true},
        {u"HKLM", u"hklm", true},
        {u"abc", u"abcd", false},
        {u"[", u"{", false},  // one bit apart, as upper and lower letters are
        {u"@", u"`", false},
        {u"\u00e9", u"\u00c9", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << Utf8(c.a) << " / " << Utf8(c.b);
        EXPECT_EQ(EqualsIgnoringAsciiCase(c.b, c.a), c.equal) << Utf8(c.b) << " / " << Utf8(c.a);
    }
}

// The answer is kept with the text's storage: every kind of write must drop
// it, and a write through one share must not change what the other says.
TEST(AsciiCase, PrintableAsciiFollowsEveryWrite) {
    Text text(u"north");
    Text share = text;
    EXPECT_TRUE(text.IsPrintableAscii());
    text.Append(u'\u00e9');
    EXPECT_FALSE(text.IsPrintableAscii());
    EXPECT_TRUE(share.IsPrintableAscii());
    text.Resize(5);
    EXPECT_TRUE(text.IsPrintableAscii());
    text.MutableData()[0] = u'\t';
    EXPECT_FALSE(text.IsPrintableAscii());
    text.MutableData()[0] = u'n';
    EXPECT_TRUE(text.IsPrintableAscii());
    text.AppendAscii("\x01");
    EXPECT_FALSE(text.IsPrintableAscii());
    EXPECT_TRUE(Text().IsPrintableAscii());
}
