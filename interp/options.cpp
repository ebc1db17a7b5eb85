// The OptionTable and the OPT / KORVEXSETOPTION built-in.
#include "interp/options.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <variant>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"

namespace korvex {

namespace {

// The kinds of option. Each names the field that holds its value and says
// what a value given to OPT becomes; `initial` is the default, which
// RuntimeOptions starts with and `Default` as the value puts back.

// 0 or 1: any non-zero value sets the flag.
struct FlagOption {
    bool RuntimeOptions::*value;
    bool initial;
};

// One character: the first unit of the value's text.
struct CharacterOption {
    char16_t RuntimeOptions::*value;
    char16_t initial;
};

// What a number option does with a value it does not allow.
enum class Disallowed : uint8_t {
    UseDefault,  // sets the default, with no error
    Refuse,      // @error 1, the option unchanged
};

// A number from `low` to `high`, or with `eitherSign` also from -high to -low.
struct NumberOption {
    int32_t RuntimeOptions::*value;
    int32_t initial;
    int32_t low;
    int32_t high = INT32_MAX;
    Disallowed disallowed = Disallowed::UseDefault;
    bool eitherSign = false;
};

// A set of mode bits: a value keeps the bits of `bits` and drops the rest;
// `Default` changes nothing.
struct BitsOption {
    int32_t RuntimeOptions::*value;
    int32_t initial;
    int32_t bits;
};

// Whether the tray icon is hidden: the icon's own state, which the host
// knows and changes (with no icon yet, it reads hidden and stays so).
struct TrayIconOption {};

struct OptionRow {
    std::u16string_view name;
    std::variant<FlagOption, CharacterOption, NumberOption, BitsOption, TrayIconOption> option;
};

constexpr OptionRow Flag(std::u16string_view name, bool RuntimeOptions::*value, bool initial) {
    return {name, FlagOption{value, initial}};
}
constexpr OptionRow AtLeast(std::u16string_view name, int32_t RuntimeOptions::*value, int32_t initial, int32_t low) {
    return {name, NumberOption{.value = value, .initial = initial, .low = low}};
}
constexpr OptionRow Range(std::u16string_view name, int32_t RuntimeOptions::*value, int32_t initial, int32_t low,
                          int32_t high) {
    return {name, NumberOption{.value = value, .initial = initial, .low = low, .high = high}};
}

constexpr bool LessIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) { return AsciiUpper(x) < AsciiUpper(y); });
}

constexpr OptionRow kOptionTable[] = {
    Range(u"CaretCoordMode", &RuntimeOptions::caretCoordMode, 1, 0, 2),
    Flag(u"ExpandEnvStrings", &RuntimeOptions::expandEnvStrings, false),
    Flag(u"ExpandVarStrings", &RuntimeOptions::expandVarStrings, false),
    Flag(u"GUICloseOnESC", &RuntimeOptions::guiCloseOnEsc, true),
    Range(u"GUICoordMode", &RuntimeOptions::guiCoordMode, 1, 0, 2),
    {u"GUIDataSeparatorChar", CharacterOption{&RuntimeOptions::guiDataSeparatorChar, u'|'}},
    Range(u"GUIEventOptions", &RuntimeOptions::guiEventOptions, 0, 0, 3),
    Flag(u"GUIOnEventMode", &RuntimeOptions::guiOnEventMode, false),
    Range(u"GUIResizeMode", &RuntimeOptions::guiResizeMode, 0, 0, 1023),
    AtLeast(u"MouseClickDelay", &RuntimeOptions::mouseClickDelay, 10, 0),
    AtLeast(u"MouseClickDownDelay", &RuntimeOptions::mouseClickDownDelay, 10, 0),
    AtLeast(u"MouseClickDragDelay", &RuntimeOptions::mouseClickDragDelay, 250, 0),
    Range(u"MouseCoordMode", &RuntimeOptions::mouseCoordMode, 1, 0, 2),
    Flag(u"MustDeclareVars", &RuntimeOptions::mustDeclareVars, false),
    Range(u"PixelCoordMode", &RuntimeOptions::pixelCoordMode, 1, 0, 2),
    Flag(u"SendAttachMode", &RuntimeOptions::sendAttachMode, false),
    Flag(u"SendCapsLockMode", &RuntimeOptions::sendCapsLockMode, true),
    AtLeast(u"SendKeyDelay", &RuntimeOptions::sendKeyDelay, 5, 0),
    AtLeast(u"SendKeyDownDelay", &RuntimeOptions::sendKeyDownDelay, 5, 0),
    Flag(u"SetExitCode", &RuntimeOptions::setExitCode, false),
    AtLeast(u"TCPTimeout", &RuntimeOptions::tcpTimeout, 100, 0),
    Flag(u"TrayAutoPause", &RuntimeOptions::trayAutoPause, true),
    Flag(u"TrayIconDebug", &RuntimeOptions::trayIconDebug, false),
    {u"TrayIconHide", TrayIconOption{}},
    {u"TrayMenuMode", BitsOption{&RuntimeOptions::trayMenuMode, 0, 1 | 2 | 4 | 8}},
    Flag(u"TrayOnEventMode", &RuntimeOptions::trayOnEventMode, false),
    Flag(u"WinDetectHiddenText", &RuntimeOptions::winDetectHiddenText, false),
    Flag(u"WinSearchChildren", &RuntimeOptions::winSearchChildren, false),
    Range(u"WinTextMatchMode", &RuntimeOptions::winTextMatchMode, 1, 1, 2),
    {u"WinTitleMatchMode", NumberOption{.value = &RuntimeOptions::winTitleMatchMode, .initial = 1, .low = 1, .high = 4,
                                        .disallowed = Disallowed::Refuse, .eitherSign = true}},
    AtLeast(u"WinWaitDelay", &RuntimeOptions::winWaitDelay, 250, 0),
};
// OPT searches the table by halves.
static_assert(std::is_sorted(std::begin(kOptionTable), std::end(kOptionTable),
                             [](const OptionRow& a, const OptionRow& b) { return LessIgnoringCase(a.name, b.name); }));

const OptionRow* FindOption(std::u16string_view name) {
    auto row = std::lower_bound(std::begin(kOptionTable), std::end(kOptionTable), name,
                                [](const OptionRow& r, std::u16string_view n) { return LessIgnoringCase(r.name, n); });
    if (row == std::end(kOptionTable) || LessIgnoringCase(name, row->name)) return nullptr;
    return row;
}

// ---- the value OPT returns: the one before the call --------------------------

void Read(Interpreter& interp, const FlagOption& option, Variant& result) {
    result.SetInt32(interp.Options().*option.value ? 1 : 0);
}
void Read(Interpreter& interp, const CharacterOption& option, Variant& result) {
    result.SetText(std::u16string_view(&(interp.Options().*option.value), 1));
}
void Read(Interpreter& interp, const NumberOption& option, Variant& result) {
    result.SetInt32(interp.Options().*option.value);
}
void Read(Interpreter& interp, const BitsOption& option, Variant& result) {
    result.SetInt32(interp.Options().*option.value);
}
void Read(Interpreter& interp, const TrayIconOption&, Variant& result) {
    result.SetInt32(interp.Hooks().trayIconVisible && interp.Hooks().trayIconVisible(interp) ? 0 : 1);
}

// ---- setting: `value`, or the default for the keyword Default ----------------
// False when the value is refused (the option then stays as it was).

bool Set(Interpreter& interp, const FlagOption& option, const Variant& value, bool toDefault) {
    interp.Options().*option.value = toDefault ? option.initial : value.ToInt32() != 0;
    return true;
}

bool Set(Interpreter& interp, const CharacterOption& option, const Variant& value, bool toDefault) {
    // The first unit of an empty text is its terminator, U+0000.
    interp.Options().*option.value = toDefault ? option.initial : value.ToText()[0];
    return true;
}

bool Allows(const NumberOption& option, int32_t number) {
    int64_t magnitude = option.eitherSign && number < 0 ? -int64_t{number} : number;
    return magnitude >= option.low && magnitude <= option.high;
}

bool Set(Interpreter& interp, const NumberOption& option, const Variant& value, bool toDefault) {
    int32_t number = toDefault ? option.initial : value.ToInt32();
    if (!Allows(option, number)) {
        if (option.disallowed == Disallowed::Refuse) return false;
        number = option.initial;
    }
    interp.Options().*option.value = number;
    return true;
}

bool Set(Interpreter& interp, const BitsOption& option, const Variant& value, bool toDefault) {
    if (!toDefault) interp.Options().*option.value = value.ToInt32() & option.bits;
    return true;
}

bool Set(Interpreter& interp, const TrayIconOption&, const Variant& value, bool toDefault) {
    bool hide = !toDefault && value.ToInt32() != 0;
    if (auto showTrayIcon = interp.Hooks().showTrayIcon) showTrayIcon(interp, !hide);
    return true;
}

// OPT(name [, value]) and KORVEXSETOPTION: the value before the call.
int OptBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    result.SetInt32(0);
    // Only a String names an option (no option name starts with '*', which
    // marks names that are not for scripts).
    const OptionRow* row = arguments[0].Type() == VariantType::String ? FindOption(arguments[0].ToText().view()) : nullptr;
    if (!row) {
        interp.SetErrorValue(1);
        return 0;
    }
    std::visit([&](const auto& option) { Read(interp, option, result); }, row->option);
    if (arguments.size() < 2) return 0;

    const Variant& value = arguments[1];
    bool toDefault = value.KeywordId() == KeywordRecord::kDefaultId;
    if (!std::visit([&](const auto& option) { return Set(interp, option, value, toDefault); }, row->option))
        interp.SetErrorValue(1);
    return 0;
}

}  // namespace

RuntimeOptions::RuntimeOptions() {
    for (const OptionRow& row : kOptionTable) {
        std::visit(
            [this](const auto& option) {
                if constexpr (requires { option.initial; }) this->*option.value = option.initial;
            },
            row.option);
    }
}

constexpr BuiltinRow kOptionBuiltins[] = {
    {u"OPT", 1, 2, OptBuiltin},
    {u"KORVEXSETOPTION", 1, 2, OptBuiltin},
};

BuiltinFamily OptionBuiltins() { return kOptionBuiltins; }

}  // namespace korvex
