// The single-key notation of hot keys, and the key-name table it reads.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "automation/hot_key_syntax.h"
#include "automation/key_names.h"

using namespace korvex;

namespace {

// A layout with lower-case letters on their keys, "A" needing Shift, "@"
// needing Ctrl+Alt, and no key for "é".
int TestLayout(char16_t c) {
    if (c >= u'a' && c <= u'z') return 0x41 + (c - u'a');
    if (c >= u'A' && c <= u'Z') return 0x100 | c;
    if (c == u'@') return 0x600 | 0x32;
    if (c == u'{' || c == u'}') return 0xDB;
    return -1;
}

constexpr auto kUnusable = HotKeyRefusal::Unusable;
constexpr auto kUnmappable = HotKeyRefusal::Unmappable;

struct HotKeyCase {
    std::u16string text;
    std::optional<HotKey> key;
    HotKeyRefusal refusal = kUnusable;  // read when there is no key
};

}  // namespace

TEST(HotKeySyntaxTest, ParsesTheSingleKeyNotation) {
    const HotKeyCase cases[] = {
        {u"a", HotKey{0x41}},
        {u"^!+#a", HotKey{0x41, true, true, true, true}},
        {u"A", HotKey{0x41, true}},
        {u"^@", HotKey{0x32, false, true, true}},
        {u"!{F4}", HotKey{0x73, false, false, true}},
        {u"{numpad5}", HotKey{0x65}},
        {u"{Hello}", HotKey{0x48, true}},
        {u"{}}", HotKey{0xDB}},
        {u"", std::nullopt},
        {u"^+", std::nullopt},
        {u"ab", HotKey{0x41}},  // only the first key is read
        {u"{F4}x", HotKey{0x73}},
        {u"{F4", std::nullopt},
        {u"{}", std::nullopt},
        {u"é", std::nullopt, kUnmappable},
        {u"^{é}", std::nullopt, kUnmappable},  // an unknown name is its first character
        {u"{ALT}", std::nullopt},
        {u"{CTRLDOWN}", std::nullopt},
        {u"{ASC}", std::nullopt},
        {u"{NUMPADENTER}", std::nullopt},
        {u"{MOUSE_LBUTTON}", std::nullopt},
    };
    for (const HotKeyCase& c : cases) {
        HotKeyRefusal refusal{0xFF};
        std::optional<HotKey> key = ParseHotKey(c.text, TestLayout, &refusal);
        std::string shown(c.text.begin(), c.text.end());
        EXPECT_EQ(key, c.key) << shown;
        if (!c.key) EXPECT_EQ(refusal, c.refusal) << shown;
    }
}

TEST(KeyNamesTest, LooksUpWithoutRegardToCase) {
    ASSERT_NE(FindKeyName(u"pgdn"), nullptr);
    EXPECT_EQ(FindKeyName(u"pgdn")->vk, 0x22);
    EXPECT_EQ(FindKeyName(u"Browser_Favorties")->vk, 0xAB);
    EXPECT_EQ(FindKeyName(u"asc")->special, KeySpecial::Asc);
    EXPECT_EQ(FindKeyName(u"F13"), nullptr);
    // Every name is written in upper case and is found as itself.
    for (const KeyName& key : KeyNames()) {
        EXPECT_EQ(FindKeyName(key.name), &key);
        for (char16_t c : key.name) EXPECT_FALSE(c >= u'a' && c <= u'z');
    }
}
