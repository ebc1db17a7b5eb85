/*
 * Turns the type strings that scripts give native calls into CallTypeSpec values. ParseCallType
 * does the core work: it cuts at the first ';', trims blanks, lowers ASCII letters, peels a
 * trailing '*' as by-reference, and looks the rest up in a name table where several names alias
 * one type. ParseReturnType first checks and strips a calling-convention suffix and accepts
 * "none". ParseParameterTypes walks a ';'-separated list, calling ParseCallType once per item.
 */
#include "interop/call_types.h"

#include <algorithm>
#include <string>

namespace korvex {

namespace {

struct CallTypeName {
    std::u16string_view name;
    CallType type;
};

// Entries must be lowercase, because names are lowered before matching. The scan is linear and the
// first match wins. "none" is absent, so only ParseReturnType accepts it.
constexpr CallTypeName kCallTypes[] = {
    {u"byte", CallType::Byte},       {u"ubyte", CallType::Byte},         {u"boolean", CallType::Byte},
    {u"short", CallType::Short},     {u"ushort", CallType::UShort},      {u"word", CallType::UShort},
    {u"int", CallType::Int},         {u"bool", CallType::Int},           {u"long", CallType::Int},
    {u"uint", CallType::UInt},       {u"ulong", CallType::UInt},         {u"dword", CallType::UInt},
    {u"str", CallType::Str},         {u"wstr", CallType::WStr},          {u"ptr", CallType::Ptr},
    {u"hwnd", CallType::Ptr},        {u"handle", CallType::Ptr},         {u"float", CallType::Float},
    {u"double", CallType::Double},   {u"lresult", CallType::IntPtr},     {u"lparam", CallType::IntPtr},
    {u"int_ptr", CallType::IntPtr},  {u"long_ptr", CallType::IntPtr},    {u"wparam", CallType::UIntPtr},
    {u"uint_ptr", CallType::UIntPtr}, {u"ulong_ptr", CallType::UIntPtr}, {u"dword_ptr", CallType::UIntPtr},
    {u"int64", CallType::Int64},     {u"uint64", CallType::UInt64},      {u"idispatch", CallType::IDispatch},
    {u"struct", CallType::Struct},
};

// Only ASCII A to Z fold, so "WStr" becomes "wstr" while every other unit passes through
// unchanged.
std::u16string Lowered(std::u16string_view text) {
    std::u16string lowered(text);
    for (char16_t& unit : lowered)
        if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
    return lowered;
}

// Only spaces and tabs count as blanks, so " \tint " becomes "int". An all-blank text gives an
// empty view.
std::u16string_view TrimBlanks(std::u16string_view text) {
    size_t first = text.find_first_not_of(u" \t");
    if (first == std::u16string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(u" \t") - first + 1);
}

}  // namespace

std::optional<CallTypeSpec> ParseCallType(std::u16string_view text) {
    std::u16string lowered = Lowered(TrimBlanks(text.substr(0, text.find(u';'))));
    std::u16string_view name = lowered;
    CallTypeSpec spec;
    // Trimming again after dropping the '*' lets "int *" match as a by-reference int. A lone "*"
    // leaves an empty name, which matches nothing.
    if (!name.empty() && name.back() == u'*') {
        spec.byRef = true;
        name = TrimBlanks(name.substr(0, name.size() - 1));
    }
    for (const CallTypeName& entry : kCallTypes) {
        if (entry.name == name) {
            spec.type = entry.type;
            return spec;
        }
    }
    return std::nullopt;
}

std::optional<CallTypeSpec> ParseReturnType(std::u16string_view text) {
    std::u16string lowered = Lowered(text);
    std::u16string_view type = lowered;
    // For "Double:CDECL", the lowered text splits at index 6 into "double" and "cdecl". The
    // convention is compared untrimmed, so "int: cdecl" fails. A colon at index 0 is not split
    // off, so ":cdecl" then fails as an unknown type.
    size_t colon = type.find(u':');
    if (colon != std::u16string_view::npos && colon > 0) {
        std::u16string_view convention = type.substr(colon + 1);
        if (convention != u"cdecl" && convention != u"stdcall" && convention != u"winapi") return std::nullopt;
        type = type.substr(0, colon);
    }
    // "none" returns a default spec, whose type is CallType::None.
    if (TrimBlanks(type) == u"none") return CallTypeSpec{};
    return ParseCallType(type);
}

std::optional<std::vector<CallTypeSpec>> ParseParameterTypes(std::u16string_view text) {
    std::vector<CallTypeSpec> types;
    // As many types as separators, plus the last one when the list does not
    // end with ';'.
    size_t count = static_cast<size_t>(std::count(text.begin(), text.end(), u';'));
    // "int;ptr;" counts 2, and "int;ptr" counts 1 + 1 = 2. Empty text counts 0 and gives an empty
    // list.
    if (text.size() > 1 && text.back() != u';') ++count;
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        // std::min keeps substr's start inside the text. ParseCallType reads each item only up to
        // its own ';', so an empty item, as in "int;;ptr", fails the whole list.
        std::optional<CallTypeSpec> spec = ParseCallType(text.substr(std::min(at, text.size())));
        if (!spec) return std::nullopt;
        types.push_back(*spec);
        // Moves at just past the next ';', or to the end when none is left.
        at = text.find(u';', at);
        at = at == std::u16string_view::npos ? text.size() : at + 1;
    }
    return types;
}

}  // namespace korvex
