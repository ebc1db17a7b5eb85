/*
 * Reads hot-key text in one pass: the modifier prefixes set flags on a HotKey, then a single key
 * follows, either a bare character that the caller's CharacterKey maps to a virtual key, or a
 * braced name looked up in the key-name table. Every failure goes through one lambda that writes
 * the reason when a refusal pointer is given and returns nullopt.
 */
#include "automation/hot_key_syntax.h"

#include "automation/key_names.h"
#include "automation/send_syntax.h"

namespace korvex {

namespace {

// Splits the VkKeyScanW-style code: the low byte is the virtual key, and the layout's needed
// modifiers are ORed into the ones the prefixes already set; a code of 0x141 gives vk 0x41 and
// adds shift.
bool AddCharacter(HotKey& key, char16_t c, CharacterKey characterKey) {
    int code = characterKey(c);
    if (code == -1) return false;
    key.vk = static_cast<uint8_t>(code & 0xFF);
    key.shift |= (code & 0x100) != 0;
    key.ctrl |= (code & 0x200) != 0;
    key.alt |= (code & 0x400) != 0;
    return true;
}

}  // namespace

std::optional<HotKey> ParseHotKey(std::u16string_view text, CharacterKey characterKey, HotKeyRefusal* refusal) {
    auto refuse = [refusal](HotKeyRefusal why) -> std::optional<HotKey> {
        if (refusal) *refusal = why;
        return std::nullopt;
    };
    HotKey key;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        if (text[i] == u'+')
            key.shift = true;
        else if (text[i] == u'^')
            key.ctrl = true;
        else if (text[i] == u'!')
            key.alt = true;
        else if (text[i] == u'#')
            key.win = true;
        else
            break;
    }
    // Text made only of prefixes, such as "^+", or empty text leaves i at the end.
    if (i == text.size()) return refuse(HotKeyRefusal::Unusable);
    // The key is the first character or braced name; anything after it is
    // not read.
    if (text[i] != u'{') {
        if (!AddCharacter(key, text[i], characterKey)) return refuse(HotKeyRefusal::Unmappable);
        return key;
    }
    std::optional<size_t> close = BraceEnd(text, i);
    if (!close) return refuse(HotKeyRefusal::Unusable);
    // The name lies strictly between the braces: for "!{F4}", i is 1 and close is 4, so the
    // substring starts at 2 with length 2, giving "F4".
    std::u16string_view name = text.substr(i + 1, *close - i - 1);
    if (name.empty()) return refuse(HotKeyRefusal::Unusable);
    if (const KeyName* named = FindKeyName(name)) {
        // Named keys take only their vk; no layout modifiers are added, unlike characters.
        if (named->special != KeySpecial::None || IsMouseButtonName(*named)) return refuse(HotKeyRefusal::Unusable);
        key.vk = named->vk;
        return key;
    }
    // A name the table does not know stands for its first character.
    if (!AddCharacter(key, name[0], characterKey)) return refuse(HotKeyRefusal::Unmappable);
    return key;
}

}  // namespace korvex
