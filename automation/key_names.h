// KeyNames: the names a key text may give in braces ("{ENTER}", "{F5}") and
// the single-key notation of hot keys uses. Most name a virtual key; the
// special ones hold a modifier down, let it go, or type a character code,
// and the sender gives each its own treatment. Pure: no system calls, so the
// table and its lookups are tested natively.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace korvex {

enum class KeySpecial : uint8_t {
    None,         // an ordinary key: `vk` says which
    Alt,          // Alt, LShift, RShift: "down"/"up" hold and release the modifier
    LShift,
    RShift,
    NumpadEnter,  // Enter sent as an extended key
    CtrlDown,
    CtrlUp,
    AltDown,
    AltUp,
    ShiftDown,
    ShiftUp,
    LWinDown,
    LWinUp,
    RWinDown,
    RWinUp,
    Asc,  // types a character code on the numeric keypad
};

struct KeyName {
    std::u16string_view name;  // upper case
    uint8_t vk;                // virtual-key code of an ordinary key, 0 for a special one
    KeySpecial special = KeySpecial::None;
};

// Every name, in the order lookups try them.
std::span<const KeyName> KeyNames();

// The entry named `name`, without regard to the case of ASCII letters, or
// nullptr.
const KeyName* FindKeyName(std::u16string_view name);

// The mouse buttons have names too ("{MOUSE_LBUTTON}"); they are no key a hot
// key can be made of.
bool IsMouseButtonName(const KeyName& key);

}  // namespace korvex
