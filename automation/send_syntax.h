// The key text of Send and ControlSend, read into the list of key events the
// sender emits. "^c" is a Ctrl+C, "{ENTER 2}" two Enters, "{SHIFTDOWN}" holds
// Shift until a later "{SHIFTUP}"; in raw mode every character is typed as
// it stands. Reading the text needs no system: which virtual key a character
// is, and whether a modifier is already down, is the sender's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvex {

// The modifiers a key may be typed with or a script may hold down.
enum ModifierBit : uint8_t {
    kModLShift = 1,
    kModRShift = 2,
    kModCtrl = 4,
    kModAlt = 8,
    kModLWin = 16,
    kModRWin = 32,
};

// Which halves of a key stroke to send.
enum class KeyHalf : uint8_t { Both, Down, Up };

struct SendEvent {
    enum class Kind : uint8_t {
        Character,  // `ch`, `count` times
        Key,        // virtual key `vk`, `count` times
        Toggle,     // set the toggle state of `vk` to `on`
        Hold,       // press `vk` and hold `modifier` until a Release
        Release,    // release `vk` if the script holds `modifier`
        Asc,        // the character code `count`, typed as `digits` on the keypad
    };
    Kind kind = Kind::Character;
    // Character and Key: the prefixes typed before it ("+", "^", "!", "#").
    // A half key ("{a down}") goes out without modifier handling.
    uint8_t modifiers = 0;
    KeyHalf half = KeyHalf::Both;
    char16_t ch = 0;
    uint8_t vk = 0;
    bool extended = false;  // sent as an extended key whatever `vk` is
    bool on = false;
    uint8_t modifier = 0;  // Hold and Release: one ModifierBit
    uint32_t count = 1;
    std::u16string digits;

    friend bool operator==(const SendEvent&, const SendEvent&) = default;
};

// Reads `keys` and hands each event to `emit` as soon as it is read: a text
// of millions of keys is never held as events all at once.
void ReadSendText(std::u16string_view keys, bool raw, const std::function<void(const SendEvent&)>& emit);

// Where the brace opened at `open` closes, or nullopt when it does not. "{}}"
// is a brace holding "}".
std::optional<size_t> BraceEnd(std::u16string_view text, size_t open);

}  // namespace korvex
