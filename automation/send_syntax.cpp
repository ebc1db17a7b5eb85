#include "automation/send_syntax.h"


#include "automation/key_names.h"
#include "value/number_text.h"
#include "value/text.h"

namespace korvex {

namespace {

// Virtual keys the special names stand for.
constexpr uint8_t kVkReturn = 0x0D, kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12;
constexpr uint8_t kVkLWin = 0x5B, kVkRWin = 0x5C, kVkLShift = 0xA0, kVkRShift = 0xA1;

// What follows the name in a brace: a half, a toggle state or a count.
struct BraceArgument {
    KeyHalf half = KeyHalf::Both;
    std::optional<bool> toggle;
    uint32_t count = 1;
    std::u16string text;  // as given; a hexadecimal count in decimal
};

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (AsciiUpper(c) >= u'A' && AsciiUpper(c) <= u'F'); }

// "0x" and up to eight hexadecimal digits; anything else counts 0.
uint32_t HexCount(std::u16string_view digits) {
    if (digits.size() > 8) return 0;
    uint32_t value = 0;
    for (char16_t c : digits) {
        if (!IsHexDigit(c)) return 0;
        char16_t upper = AsciiUpper(c);
        value = value * 16 + (upper <= u'9' ? upper - u'0' : upper - u'A' + 10);
    }
    return value;
}

// A decimal count as the C library's atol reads it, held to 1 up to the
// largest 32-bit count: a count past that must not wrap round to a small one.
uint32_t DecimalCount(std::u16string_view text) {
    int32_t value = LeadingInt32(text);
    return value < 1 ? 1 : static_cast<uint32_t>(value);
}

BraceArgument ReadArgument(std::u16string_view text) {
    BraceArgument argument;
    argument.text = text;
    if (EqualsIgnoringAsciiCase(text, u"UP")) {
        argument.half = KeyHalf::Up;
    } else if (EqualsIgnoringAsciiCase(text, u"DOWN")) {
        argument.half = KeyHalf::Down;
    } else if (EqualsIgnoringAsciiCase(text, u"ON")) {
        argument.toggle = true;
    } else if (EqualsIgnoringAsciiCase(text, u"OFF")) {
        argument.toggle = false;
    } else if (text.size() >= 2 && text[0] == u'0' && AsciiUpper(text[1]) == u'X') {
        argument.count = HexCount(text.substr(2));
        std::string decimal = std::to_string(argument.count);
        argument.text.assign(text.size() > 2 && text[2] == u'0' ? 1 : 0, u'0');
        argument.text.append(decimal.begin(), decimal.end());
    } else if (!text.empty()) {
        argument.count = DecimalCount(text);
    }
    return argument;
}

class SendTextReader {
public:
    explicit SendTextReader(const std::function<void(const SendEvent&)>& emit) : emit_(emit) {}

    void Character(char16_t ch, uint32_t count = 1, KeyHalf half = KeyHalf::Both) {
        SendEvent event;
        event.ch = ch;
        event.count = count;
        event.half = half;
        Add(std::move(event));
    }

    // The content of one brace, "{...}" without its braces.
    void Brace(std::u16string_view content) {
        if (content.empty()) return;
        size_t space = content.find(u' ');
        std::u16string_view name = content.substr(0, space);
        std::u16string_view rest;
        if (space != std::u16string_view::npos) {
            rest = content.substr(space + 1);
            while (!rest.empty() && (rest[0] == u' ' || rest[0] == u'\t')) rest.remove_prefix(1);
        }
        BraceArgument argument = ReadArgument(rest);
        const KeyName* key = FindKeyName(name);
        if (!key) {
            // Not a name: its first character is the key, so "{+}" and "{{}"
            // type what the text would otherwise read as syntax. "{ }" is a
            // space.
            Character(name.empty() ? content[0] : name[0], argument.count, argument.half);
            return;
        }
        if (key->special == KeySpecial::None) {
            OrdinaryKey(key->vk, argument);
            return;
        }
        SpecialKey(key->special, argument);
    }

    // The prefixes typed since the last key.
    uint8_t pending = 0;

private:
    void Add(SendEvent event) {
        if (event.kind == SendEvent::Kind::Character || event.kind == SendEvent::Kind::Key) event.modifiers = pending;
        emit_(event);
    }

    void Key(uint8_t vk, uint32_t count, KeyHalf half, bool extended = false) {
        SendEvent event;
        event.kind = SendEvent::Kind::Key;
        event.vk = vk;
        event.count = count;
        event.half = half;
        event.extended = extended;
        Add(std::move(event));
    }

    void HoldOrRelease(bool hold, uint8_t vk, uint8_t modifier) {
        SendEvent event;
        event.kind = hold ? SendEvent::Kind::Hold : SendEvent::Kind::Release;
        event.vk = vk;
        event.modifier = modifier;
        Add(std::move(event));
    }

    void OrdinaryKey(uint8_t vk, const BraceArgument& argument) {
        if (argument.toggle) {
            SendEvent event;
            event.kind = SendEvent::Kind::Toggle;
            event.vk = vk;
            event.on = *argument.toggle;
            Add(std::move(event));
            return;
        }
        Key(vk, argument.half == KeyHalf::Both ? argument.count : 1, argument.half);
    }

    // ALT, LSHIFT and RSHIFT hold their modifier with "down" and let it go
    // with "up"; otherwise they are one plain stroke.
    void ModifierKey(uint8_t vk, uint8_t modifier, const BraceArgument& argument) {
        if (argument.half == KeyHalf::Both)
            Key(vk, 1, KeyHalf::Both);
        else
            HoldOrRelease(argument.half == KeyHalf::Down, vk, modifier);
    }

    void SpecialKey(KeySpecial special, const BraceArgument& argument) {
        switch (special) {
            case KeySpecial::None: break;
            case KeySpecial::Alt: ModifierKey(kVkMenu, kModAlt, argument); break;
            case KeySpecial::LShift: ModifierKey(kVkLShift, kModLShift, argument); break;
            case KeySpecial::RShift: ModifierKey(kVkRShift, kModRShift, argument); break;
            case KeySpecial::NumpadEnter: Key(kVkReturn, 1, argument.half, true); break;
            case KeySpecial::CtrlDown: HoldOrRelease(true, kVkControl, kModCtrl); break;
            case KeySpecial::CtrlUp: HoldOrRelease(false, kVkControl, kModCtrl); break;
            case KeySpecial::AltDown: HoldOrRelease(true, kVkMenu, kModAlt); break;
            case KeySpecial::AltUp: HoldOrRelease(false, kVkMenu, kModAlt); break;
            case KeySpecial::ShiftDown: HoldOrRelease(true, kVkShift, kModLShift); break;
            case KeySpecial::ShiftUp: HoldOrRelease(false, kVkShift, kModLShift); break;
            case KeySpecial::LWinDown: HoldOrRelease(true, kVkLWin, kModLWin); break;
            case KeySpecial::LWinUp: HoldOrRelease(false, kVkLWin, kModLWin); break;
            case KeySpecial::RWinDown: HoldOrRelease(true, kVkRWin, kModRWin); break;
            case KeySpecial::RWinUp: HoldOrRelease(false, kVkRWin, kModRWin); break;
            case KeySpecial::Asc: {
                // Only the digits are typed: anything else in the argument
                // would otherwise become some arbitrary keypad key.
                SendEvent event;
                event.kind = SendEvent::Kind::Asc;
                event.count = argument.count;
                for (char16_t c : argument.text)
                    if (c >= u'0' && c <= u'9') event.digits.push_back(c);
                Add(std::move(event));
                break;
            }
        }
    }

    const std::function<void(const SendEvent&)>& emit_;
};

}  // namespace

std::optional<size_t> BraceEnd(std::u16string_view text, size_t open) {
    if (open + 2 < text.size() && text[open + 1] == u'}' && text[open + 2] == u'}') return open + 2;
    size_t close = text.find(u'}', open + 1);
    if (close == std::u16string_view::npos) return std::nullopt;
    return close;
}

void ReadSendText(std::u16string_view keys, bool raw, const std::function<void(const SendEvent&)>& emit) {
    SendTextReader reader(emit);
    for (size_t i = 0; i < keys.size(); ++i) {
        char16_t c = keys[i];
        if (raw) {
            reader.Character(c);
            continue;
        }
        switch (c) {
            case u'!': reader.pending |= kModAlt; continue;
            case u'+': reader.pending |= kModLShift; continue;
            case u'^': reader.pending |= kModCtrl; continue;
            case u'#': reader.pending |= kModLWin; continue;
            default: break;
        }
        std::optional<size_t> close = c == u'{' ? BraceEnd(keys, i) : std::nullopt;
        if (close) {
            reader.Brace(keys.substr(i + 1, *close - i - 1));
            i = *close;
        } else {
            reader.Character(c);
        }
        reader.pending = 0;
    }
}

}  // namespace korvex
