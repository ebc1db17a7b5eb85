// The key text of Send read into key events: prefixes, braces with names,
// counts, halves and toggles, the special names, raw mode and the texts that
// only look like syntax.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/send_syntax.h"

using namespace korvex;

namespace {

using Kind = SendEvent::Kind;

// Builds the expected event for a plain character and leaves kind at SendEvent's default, which
// Key and Other overwrite. The defaults, count 1 and KeyHalf::Both, describe one full press. The
// modifiers flags belong to this key alone: in "+a^b" only 'a' carries kModLShift.
SendEvent Char(char16_t ch, uint8_t modifiers = 0, uint32_t count = 1, KeyHalf half = KeyHalf::Both) {
    SendEvent e;
    e.ch = ch;
    e.modifiers = modifiers;
    e.count = count;
    e.half = half;
    return e;
}

// Key reuses Char with ch 0, so a named key equals the read event only when ch, modifiers, count
// and half all agree, and then it sets the key code. For example "{F5 0x3}" is expected as
// Key(0x74, 0, 3), and "{F5 0}" and "{F5 -4}" are still one press.
SendEvent Key(uint8_t vk, uint8_t modifiers = 0, uint32_t count = 1, KeyHalf half = KeyHalf::Both) {
    SendEvent e = Char(0, modifiers, count, half);
    e.kind = Kind::Key;
    e.vk = vk;
    return e;
}

// Builds the events that carry no count or half. Toggle uses on for the lock state, while Hold and
// Release use modifier to name the prefix flag the key stands for. So "{LSHIFT down}" is Hold of
// 0xA0 with kModLShift and "{RSHIFT up}" is Release of 0xA1 with kModRShift.
SendEvent Other(Kind kind, uint8_t vk, uint8_t modifier = 0, bool on = false) {
    SendEvent e;
    e.kind = kind;
    e.vk = vk;
    e.modifier = modifier;
    e.on = on;
    return e;
}

// Count holds the code and digits holds the characters to be typed. In "{ASC 6a5%}" the code stops
// at the letter, giving 6, but digits keeps every digit, "65". A bare "{ASC}" gives code 1 and no
// digits.
SendEvent Asc(uint32_t code, std::u16string digits) {
    SendEvent e;
    e.kind = Kind::Asc;
    e.count = code;
    e.digits = std::move(digits);
    return e;
}

// Numpad Enter shares 0x0D with Enter and differs only in extended, so each half must carry the
// flag. The count in "{NUMPADENTER 5}" is not kept: the expected count is 1.
SendEvent NumpadEnter(KeyHalf half) {
    SendEvent e = Key(0x0D, 0, 1, half);
    e.extended = true;
    return e;
}

struct SendCase {
    std::u16string text;
    std::vector<SendEvent> events;
};

// Collects events in the order ReadSendText hands them to the callback. Raw selects the mode in
// which every character is typed as itself.
std::vector<SendEvent> Read(std::u16string_view text, bool raw) {
    std::vector<SendEvent> events;
    ReadSendText(text, raw, [&](const SendEvent& e) { events.push_back(e); });
    return events;
}

// Prints every field that the equality test compares, so a mismatch shows which member differs.
// Digits are narrowed one unit at a time, which is enough for the ASCII digits used here.
std::string Describe(const std::vector<SendEvent>& events) {
    std::string out;
    for (const SendEvent& e : events) {
        out += "[kind " + std::to_string(static_cast<int>(e.kind)) + " ch " + std::to_string(e.ch) + " vk " +
               std::to_string(e.vk) + " mods " + std::to_string(e.modifiers) + " half " +
               std::to_string(static_cast<int>(e.half)) + " count " + std::to_string(e.count) + " mod " +
               std::to_string(e.modifier) + " on " + std::to_string(e.on) + " ext " + std::to_string(e.extended) +
               " digits " + std::string(e.digits.begin(), e.digits.end()) + "]";
    }
    return out;
}

}  // namespace

// All cases are read in interpreted mode. A brace whose content is not a known name sends its
// first character, so "{Hello}" is just 'H'. An unclosed brace types the '{' and the rest as plain
// text.
TEST(SendSyntaxTest, InterpretedTextBecomesTheseEvents) {
    const SendCase cases[] = {
        {u"ab", {Char(u'a'), Char(u'b')}},
        {u"+a^b", {Char(u'a', kModLShift), Char(u'b', kModCtrl)}},
        {u"^!+#x", {Char(u'x', kModCtrl | kModAlt | kModLShift | kModLWin)}},
        // Prefixes last for one key; a trailing one sends nothing.
        {u"+ab+", {Char(u'a', kModLShift), Char(u'b')}},
        {u"{ENTER}{enter 2}{F5 0x3}{F5 0}{F5 -4}", {Key(0x0D), Key(0x0D, 0, 2), Key(0x74, 0, 3), Key(0x74), Key(0x74)}},
        {u"^{F4}", {Key(0x73, kModCtrl)}},
        {u"{a 3}{a  \t 2}", {Char(u'a', 0, 3), Char(u'a', 0, 2)}},
        // Counts past 32 bits stop at the largest; a bad hexadecimal one is 0.
        {u"{a 99999999999}{a 0xZZ}{a 0x123456789}", {Char(u'a', 0, 0x7FFFFFFF), Char(u'a', 0, 0), Char(u'a', 0, 0)}},
        {u"{a down}{a UP}{TAB down}", {Char(u'a', 0, 1, KeyHalf::Down), Char(u'a', 0, 1, KeyHalf::Up), Key(0x09, 0, 1, KeyHalf::Down)}},
        // Not a name: the first character is the key.
        {u"{!}{+}{^}{#}{{}{}}{Hello}{ }", {Char(u'!'), Char(u'+'), Char(u'^'), Char(u'#'), Char(u'{'), Char(u'}'), Char(u'H'), Char(u' ')}},
        {u"{}a", {Char(u'a')}},
        {u"{abc", {Char(u'{'), Char(u'a'), Char(u'b'), Char(u'c')}},
        {u"+{abc", {Char(u'{', kModLShift), Char(u'a'), Char(u'b'), Char(u'c')}},
        {u"{CAPSLOCK on}{NumLock OFF}{CAPSLOCK}", {Other(Kind::Toggle, 0x14, 0, true), Other(Kind::Toggle, 0x90), Key(0x14)}},
        {u"{CTRLDOWN}{ctrlup}{SHIFTDOWN}{SHIFTUP}{ALTDOWN}{ALTUP}{LWINDOWN}{LWINUP}{RWINDOWN}{RWINUP}",
         {Other(Kind::Hold, 0x11, kModCtrl), Other(Kind::Release, 0x11, kModCtrl), Other(Kind::Hold, 0x10, kModLShift),
          Other(Kind::Release, 0x10, kModLShift), Other(Kind::Hold, 0x12, kModAlt), Other(Kind::Release, 0x12, kModAlt),
          Other(Kind::Hold, 0x5B, kModLWin), Other(Kind::Release, 0x5B, kModLWin), Other(Kind::Hold, 0x5C, kModRWin),
          Other(Kind::Release, 0x5C, kModRWin)}},
        {u"{ALT down}{ALT up}{LSHIFT down}{RSHIFT up}{ALT}{ALT 5}",
         {Other(Kind::Hold, 0x12, kModAlt), Other(Kind::Release, 0x12, kModAlt), Other(Kind::Hold, 0xA0, kModLShift),
          Other(Kind::Release, 0xA1, kModRShift), Key(0x12), Key(0x12)}},
        {u"{NUMPADENTER 5}{NUMPADENTER down}{NUMPADENTER up}",
         {NumpadEnter(KeyHalf::Both), NumpadEnter(KeyHalf::Down), NumpadEnter(KeyHalf::Up)}},
        // ASC types only the digits of its argument.
        {u"{ASC 065}{ASC 0x41}{ASC 0x041}{ASC 6a5%}{ASC}", {Asc(65, u"065"), Asc(65, u"65"), Asc(65, u"065"), Asc(6, u"65"), Asc(1, u"")}},
    };
    // Both lists are printed in full beside the input so a failing row can be read without a
    // debugger.
    for (const SendCase& c : cases) {
        std::vector<SendEvent> events = Read(c.text, false);
        EXPECT_EQ(events, c.events) << std::string(c.text.begin(), c.text.end()) << "\n got " << Describe(events)
                                    << "\n want " << Describe(c.events);
    }
}

// In raw mode prefixes and braces mean nothing: "+{a}!" becomes five plain characters with no
// modifiers.
TEST(SendSyntaxTest, RawTextTypesEveryCharacter) {
    std::vector<SendEvent> want;
    for (char16_t c : std::u16string_view(u"+{a}!")) want.push_back(Char(c));
    EXPECT_EQ(Read(u"+{a}!", true), want);
}
