/*
 * Holds the fixed table of brace key names and looks them up by a case-insensitive linear scan.
 * Ordinary entries carry a virtual-key code; entries built by Special carry vk 0 and a KeySpecial
 * tag that callers treat on their own.
 */
#include "automation/key_names.h"

#include <iterator>

#include "value/text.h"

namespace korvex {

namespace {

// The vk of a special entry is always 0, so callers must check `special` before using vk.
constexpr KeyName Special(std::u16string_view name, KeySpecial special) { return {name, 0, special}; }

// Looked up front to back: where two names could match, the earlier wins.
constexpr KeyName kKeyNames[] = {
    Special(u"ALT", KeySpecial::Alt),
    {u"BACKSPACE", 0x08},
    {u"BS", 0x08},
    {u"DEL", 0x2E},
    {u"DELETE", 0x2E},
    {u"DOWN", 0x28},
    {u"END", 0x23},
    {u"ENTER", 0x0D},
    {u"ESC", 0x1B},
    {u"ESCAPE", 0x1B},
    {u"F1", 0x70},
    {u"F2", 0x71},
    {u"F3", 0x72},
    {u"F4", 0x73},
    {u"F5", 0x74},
    {u"F6", 0x75},
    {u"F7", 0x76},
    {u"F8", 0x77},
    {u"F9", 0x78},
    {u"F10", 0x79},
    {u"F11", 0x7A},
    {u"F12", 0x7B},
    {u"HOME", 0x24},
    {u"INS", 0x2D},
    {u"INSERT", 0x2D},
    {u"LEFT", 0x25},
    {u"PGDN", 0x22},
    {u"PGUP", 0x21},
    {u"RIGHT", 0x27},
    {u"SPACE", 0x20},
    {u"TAB", 0x09},
    {u"UP", 0x26},
    {u"PRINTSCREEN", 0x2C},
    {u"LWIN", 0x5B},
    {u"RWIN", 0x5C},
    {u"SCROLLLOCK", 0x91},
    {u"NUMLOCK", 0x90},
    {u"BREAK", 0x03},
    {u"PAUSE", 0x13},
    {u"CAPSLOCK", 0x14},
    {u"NUMPAD0", 0x60},
    {u"NUMPAD1", 0x61},
    {u"NUMPAD2", 0x62},
    {u"NUMPAD3", 0x63},
    {u"NUMPAD4", 0x64},
    {u"NUMPAD5", 0x65},
    {u"NUMPAD6", 0x66},
    {u"NUMPAD7", 0x67},
    {u"NUMPAD8", 0x68},
    {u"NUMPAD9", 0x69},
    {u"NUMPADMULT", 0x6A},
    {u"NUMPADADD", 0x6B},
    {u"NUMPADSUB", 0x6D},
    {u"NUMPADDOT", 0x6E},
    {u"NUMPADDIV", 0x6F},
    {u"APPSKEY", 0x5D},
    {u"LCTRL", 0xA2},
    {u"RCTRL", 0xA3},
    {u"LALT", 0xA4},
    {u"RALT", 0xA5},
    Special(u"LSHIFT", KeySpecial::LShift),
    Special(u"RSHIFT", KeySpecial::RShift),
    {u"SLEEP", 0x5F},
    Special(u"NUMPADENTER", KeySpecial::NumpadEnter),
    {u"BROWSER_BACK", 0xA6},
    {u"BROWSER_FORWARD", 0xA7},
    {u"BROWSER_REFRESH", 0xA8},
    {u"BROWSER_STOP", 0xA9},
    {u"BROWSER_SEARCH", 0xAA},
    // Spelled so since the first version; scripts rely on it.
    {u"BROWSER_FAVORTIES", 0xAB},
    {u"BROWSER_HOME", 0xAC},
    {u"VOLUME_MUTE", 0xAD},
    {u"VOLUME_DOWN", 0xAE},
    {u"VOLUME_UP", 0xAF},
    {u"MEDIA_NEXT", 0xB0},
    {u"MEDIA_PREV", 0xB1},
    {u"MEDIA_STOP", 0xB2},
    {u"MEDIA_PLAY_PAUSE", 0xB3},
    {u"LAUNCH_MAIL", 0xB4},
    {u"LAUNCH_MEDIA", 0xB5},
    {u"LAUNCH_APP1", 0xB6},
    {u"LAUNCH_APP2", 0xB7},
    {u"MOUSE_LBUTTON", 0x01},
    {u"MOUSE_RBUTTON", 0x02},
    {u"MOUSE_MBUTTON", 0x04},
    {u"MOUSE_XBUTTON1", 0x05},
    {u"MOUSE_XBUTTON2", 0x06},
    Special(u"CTRLDOWN", KeySpecial::CtrlDown),
    Special(u"CTRLUP", KeySpecial::CtrlUp),
    Special(u"ALTDOWN", KeySpecial::AltDown),
    Special(u"ALTUP", KeySpecial::AltUp),
    Special(u"SHIFTDOWN", KeySpecial::ShiftDown),
    Special(u"SHIFTUP", KeySpecial::ShiftUp),
    Special(u"LWINDOWN", KeySpecial::LWinDown),
    Special(u"LWINUP", KeySpecial::LWinUp),
    Special(u"RWINDOWN", KeySpecial::RWinDown),
    Special(u"RWINUP", KeySpecial::RWinUp),
    Special(u"ASC", KeySpecial::Asc),
};
// Pins the entry count, so adding or removing a name must update this number.
static_assert(std::size(kKeyNames) == 98);

}  // namespace

// The span views the static table and stays valid for the whole run.
std::span<const KeyName> KeyNames() { return kKeyNames; }

// Returns the first entry whose name matches, comparing letters only in ASCII case.
const KeyName* FindKeyName(std::u16string_view name) {
    for (const KeyName& key : kKeyNames)
        if (EqualsIgnoringAsciiCase(key.name, name)) return &key;
    return nullptr;
}

// Table names are upper case, so this test holds for each table entry whose name starts "MOUSE_";
// any new name with that prefix would also count as a mouse button.
bool IsMouseButtonName(const KeyName& key) { return key.name.starts_with(u"MOUSE_"); }

}  // namespace korvex
