// The OptionTable, its spec strings and the OPT / KORVEXSETOPTION built-in.
#include "interp/options.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "host/error_report.h"
#include "interp/builtins_registry.h"
#include "interp/interpreter.h"

namespace korvex {

namespace {

// Where an option's value lives: exactly one target fits the option's kind
// ('b' a flag, 'c' a character, the others a number), none for TrayIconHide,
// whose state is the tray icon itself.
struct OptionRow {
    std::u16string_view name;
    std::string_view spec;
    bool RuntimeOptions::*flag = nullptr;
    int32_t RuntimeOptions::*number = nullptr;
    char16_t RuntimeOptions::*character = nullptr;
};

constexpr OptionRow Flag(std::u16string_view name, std::string_view spec, bool RuntimeOptions::*target) {
    return {name, spec, target, nullptr, nullptr};
}
constexpr OptionRow Number(std::u16string_view name, std::string_view spec, int32_t RuntimeOptions::*target) {
    return {name, spec, nullptr, target, nullptr};
}

// Sorted by name without regard to case: OPT searches it by halves.
constexpr OptionRow kOptionTable[] = {
    Number(u"CaretCoordMode", "d1r0,2", &RuntimeOptions::caretCoordMode),
    Flag(u"ExpandEnvStrings", "d0b", &RuntimeOptions::expandEnvStrings),
    Flag(u"ExpandVarStrings", "d0b", &RuntimeOptions::expandVarStrings),
    Flag(u"GUICloseOnESC", "d1b", &RuntimeOptions::guiCloseOnEsc),
    Number(u"GUICoordMode", "d1r0,2", &RuntimeOptions::guiCoordMode),
    {u"GUIDataSeparatorChar", "d124c", nullptr, nullptr, &RuntimeOptions::guiDataSeparatorChar},
    Number(u"GUIEventOptions", "d0r0,3", &RuntimeOptions::guiEventOptions),
    Flag(u"GUIOnEventMode", "d0b", &RuntimeOptions::guiOnEventMode),
    Number(u"GUIResizeMode", "d0r0,1023", &RuntimeOptions::guiResizeMode),
    Number(u"MouseClickDelay", "d10m0", &RuntimeOptions::mouseClickDelay),
    Number(u"MouseClickDownDelay", "d10m0", &RuntimeOptions::mouseClickDownDelay),
    Number(u"MouseClickDragDelay", "d250m0", &RuntimeOptions::mouseClickDragDelay),
    Number(u"MouseCoordMode", "d1r0,2", &RuntimeOptions::mouseCoordMode),
    Flag(u"MustDeclareVars", "d0b", &RuntimeOptions::mustDeclareVars),
    Number(u"PixelCoordMode", "d1r0,2", &RuntimeOptions::pixelCoordMode),
    Flag(u"SendAttachMode", "d0b", &RuntimeOptions::sendAttachMode),
    Flag(u"SendCapsLockMode", "d1b", &RuntimeOptions::sendCapsLockMode),
    Number(u"SendKeyDelay", "d5m0", &RuntimeOptions::sendKeyDelay),
    Number(u"SendKeyDownDelay", "d5m0", &RuntimeOptions::sendKeyDownDelay),
    Flag(u"SetExitCode", "d0b", &RuntimeOptions::setExitCode),
    Number(u"TCPTimeout", "d100m0", &RuntimeOptions::tcpTimeout),
    Flag(u"TrayAutoPause", "d1b", &RuntimeOptions::trayAutoPause),
    Flag(u"TrayIconDebug", "d0b", &RuntimeOptions::trayIconDebug),
    {u"TrayIconHide", "d0#1"},
    Number(u"TrayMenuMode", "d0#2", &RuntimeOptions::trayMenuMode),
    Flag(u"TrayOnEventMode", "d0b", &RuntimeOptions::trayOnEventMode),
    Flag(u"WinDetectHiddenText", "d0b", &RuntimeOptions::winDetectHiddenText),
    Flag(u"WinSearchChildren", "d0b", &RuntimeOptions::winSearchChildren),
    Number(u"WinTextMatchMode", "d1r1,2", &RuntimeOptions::winTextMatchMode),
    Number(u"WinTitleMatchMode", "d1#3", &RuntimeOptions::winTitleMatchMode),
    Number(u"WinWaitDelay", "d250m0", &RuntimeOptions::winWaitDelay),
};

enum SpecialOption : int32_t { kTrayIconHide = 1, kTrayMenuMode = 2, kWinTitleMatchMode = 3 };
constexpr int32_t kTrayMenuModeBits = 1 | 2 | 4 | 8;

// A spec string read: "d<default>", then the kind letter and its parameters.
struct OptionSpec {
    int32_t defaultValue = 0;
    char kind = 0;       // 'b', 'c', 'm', 'r' or '#'
    int32_t first = 0;   // 'm': the minimum; 'r': the lowest; '#': which special option
    int32_t second = 0;  // 'r': the highest
};

// Spaces, an optional sign, decimal digits.
int32_t ReadSpecNumber(std::string_view spec, size_t& at) {
    while (at < spec.size() && spec[at] == ' ') ++at;
    bool negative = at < spec.size() && spec[at] == '-';
    if (at < spec.size() && (spec[at] == '-' || spec[at] == '+')) ++at;
    int64_t value = 0;
    for (; at < spec.size() && spec[at] >= '0' && spec[at] <= '9'; ++at)
        value = std::min<int64_t>(value * 10 + (spec[at] - '0'), INT32_MAX);
    return static_cast<int32_t>(negative ? -value : value);
}

OptionSpec ParseOptionSpec(std::string_view spec) {
    OptionSpec parsed;
    size_t at = 0;
    if (at < spec.size() && spec[at] == 'd') parsed.defaultValue = ReadSpecNumber(spec, ++at);
    if (at < spec.size()) parsed.kind = spec[at++];
    if (parsed.kind == 'm' || parsed.kind == 'r' || parsed.kind == '#') parsed.first = ReadSpecNumber(spec, at);
    if (parsed.kind == 'r' && at < spec.size() && spec[at] == ',') parsed.second = ReadSpecNumber(spec, ++at);
    return parsed;
}

char16_t FoldAscii(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit; }

bool LessIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) { return FoldAscii(x) < FoldAscii(y); });
}

const OptionRow* FindOption(std::u16string_view name) {
    auto row = std::lower_bound(std::begin(kOptionTable), std::end(kOptionTable), name,
                                [](const OptionRow& r, std::u16string_view n) { return LessIgnoringCase(r.name, n); });
    if (row == std::end(kOptionTable) || LessIgnoringCase(name, row->name)) return nullptr;
    return row;
}

// Stores a numeric or flag value under the option's rules. A value out of
// an 'm' or 'r' range is quietly replaced by the default; false only for an
// invalid WinTitleMatchMode, which stays unchanged.
bool StoreValue(RuntimeOptions& options, const OptionRow& row, const OptionSpec& spec, int32_t value) {
    switch (spec.kind) {
        case 'b': options.*row.flag = value != 0; return true;
        case 'm': options.*row.number = value < spec.first ? spec.defaultValue : value; return true;
        case 'r':
            options.*row.number = value < spec.first || value > spec.second ? spec.defaultValue : value;
            return true;
        case '#':
            if (spec.first == kTrayMenuMode) options.*row.number = value & kTrayMenuModeBits;
            if (spec.first == kWinTitleMatchMode) {
                if (value < -4 || value > 4 || value == 0) return false;
                options.*row.number = value;
            }
            return true;
        default: return true;
    }
}

// OPT(name [, value]) and KORVEXSETOPTION: the value before the call;
// `Default` as the value restores the option's default (TrayMenuMode aside).
int OptBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    result.SetInt32(0);
    // Only a String names an option (no option name starts with '*', which
    // marks names that are not for scripts).
    const OptionRow* row = arguments[0].Type() == VariantType::String ? FindOption(arguments[0].ToText().view()) : nullptr;
    if (!row) {
        interp.SetErrorValue(1);
        return 0;
    }
    OptionSpec spec = ParseOptionSpec(row->spec);
    RuntimeOptions& options = interp.Options();
    bool trayIconHide = spec.kind == '#' && spec.first == kTrayIconHide;
    if (spec.kind == 'c')
        result.SetText(std::u16string_view(&(options.*row->character), 1));
    else if (trayIconHide)
        result.SetInt32(interp.Hooks().trayIconVisible && interp.Hooks().trayIconVisible(interp) ? 0 : 1);
    else
        result.SetInt32(spec.kind == 'b' ? (options.*row->flag ? 1 : 0) : options.*row->number);
    if (arguments.size() < 2) return 0;

    const Variant& value = arguments[1];
    bool toDefault = value.KeywordId() == KeywordRecord::kDefaultId;
    // For TrayMenuMode, Default means "leave the mode as it is".
    if (toDefault && spec.kind == '#' && spec.first == kTrayMenuMode) return 0;
    if (spec.kind == 'c') {
        // The first unit of an empty text is its terminator, U+0000.
        options.*row->character = toDefault ? static_cast<char16_t>(spec.defaultValue) : value.ToText()[0];
    } else if (trayIconHide) {
        bool hide = (toDefault ? spec.defaultValue : value.ToInt32()) != 0;
        if (auto showTrayIcon = interp.Hooks().showTrayIcon) showTrayIcon(interp, !hide);
    } else if (!StoreValue(options, *row, spec, toDefault ? spec.defaultValue : value.ToInt32())) {
        interp.SetErrorValue(1);
    }
    interp.Reporter().SetExitCodeOption(options.setExitCode);
    return 0;
}

}  // namespace

RuntimeOptions::RuntimeOptions() {
    for (const OptionRow& row : kOptionTable) {
        OptionSpec spec = ParseOptionSpec(row.spec);
        if (spec.kind == 'c')
            this->*row.character = static_cast<char16_t>(spec.defaultValue);
        else
            StoreValue(*this, row, spec, spec.defaultValue);
    }
}

void RegisterOptionBuiltins() {
    RegisterBuiltin(u"OPT", OptBuiltin);
    RegisterBuiltin(u"KORVEXSETOPTION", OptBuiltin);
}

}  // namespace korvex
