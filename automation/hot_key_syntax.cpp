#include "automation/hot_key_syntax.h"

#include "automation/key_names.h"
#include "automation/send_syntax.h"

namespace korvex {

namespace {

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

std::optional<HotKey> ParseHotKey(std::u16string_view text, CharacterKey characterKey) {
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
    if (i == text.size()) return std::nullopt;
    // The key is the first character or braced name; anything after it is
    // not read.
    if (text[i] != u'{') {
        if (!AddCharacter(key, text[i], characterKey)) return std::nullopt;
        return key;
    }
    std::optional<size_t> close = BraceEnd(text, i);
    if (!close) return std::nullopt;
    std::u16string_view name = text.substr(i + 1, *close - i - 1);
    if (name.empty()) return std::nullopt;
    if (const KeyName* named = FindKeyName(name)) {
        if (named->special != KeySpecial::None || IsMouseButtonName(*named)) return std::nullopt;
        key.vk = named->vk;
        return key;
    }
    if (!AddCharacter(key, name[0], characterKey)) return std::nullopt;
    return key;
}

}  // namespace korvex
