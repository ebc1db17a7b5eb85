// The single-key notation of hot keys and accelerators: modifier prefixes
// ("+" Shift, "^" Ctrl, "!" Alt, "#" Win) and one key, a character ("^a")
// or a key name in braces ("!{F4}"). Pure: the keyboard layout is asked
// through the function the caller passes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvex {

struct HotKey {
    uint8_t vk = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool win = false;

    friend bool operator==(const HotKey&, const HotKey&) = default;
};

// The key that types a character under the current layout, as VkKeyScanW
// answers: the virtual key in the low byte, 0x100 Shift, 0x200 Ctrl, 0x400
// Alt needed; -1 when no key types it.
using CharacterKey = int (*)(char16_t);

// Why a text names no hot key. HotKeySet tells the two apart: a key that
// cannot be one is refused quietly, a character the keyboard cannot type is
// an error.
enum class HotKeyRefusal : uint8_t {
    Unusable,     // nothing after the prefixes, a "{" without "}", "{}", or
                  // a name of a key that is no key by itself (the modifier
                  // holds, "{ASC}", "{NUMPADENTER}") or of a mouse button
    Unmappable,   // a character no key of the layout types
};

// The hot key `text` names, or nullopt when it names none; then `refusal`,
// when given, says why. Only the first key is read: "ab" is "a".
std::optional<HotKey> ParseHotKey(std::u16string_view text, CharacterKey characterKey,
                                  HotKeyRefusal* refusal = nullptr);

}  // namespace korvex
