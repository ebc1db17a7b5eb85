// The type strings of native calls and callbacks.
#include <gtest/gtest.h>

#include <string>

#include "interop/call_types.h"

using namespace korvex;

namespace {

// "type" or "type*", "-" when refused.
std::string Show(std::optional<CallTypeSpec> spec) {
    // A refused parse comes back as an empty optional, so there is no enum value to print.
    if (!spec) return "-";
    // The enum value is printed as its number so the table can hold plain strings; for example a
    // by-reference DWORD prints as "5*".
    return std::to_string(static_cast<int>(spec->type)) + (spec->byRef ? "*" : "");
}

}  // namespace

// Each text is parsed twice, once as a parameter type and once as a return type. The rows show
// that calling-convention suffixes (in any case) and "none" are accepted only as return types,
// that text after ";" is ignored, and that blanks around "*" are allowed.
TEST(CallTypes, ReadsTypesAndReturnTypes) {
    struct {
        const char16_t* text;
        std::string parameter;
        std::string returned;
    } cases[] = {
        {u"int", "4", "4"},
        {u"DWORD*", "5*", "5*"},
        {u" wstr * ", "7*", "7*"},
        {u"hwnd;ignored", "8", "8"},
        {u"int:cdecl", "-", "4"},
        {u"INT:STDCALL", "-", "4"},
        {u"double:winapi", "-", "10"},
        {u"int:fastcall", "-", "-"},
        {u":cdecl", "-", "-"},
        {u"none", "-", "0"},
        {u"none:cdecl", "-", "0"},
        {u"", "-", "-"},
        {u"*", "-", "-"},
        {u"integer", "-", "-"},
        {u"struct*", "16*", "16*"},
    };
    for (const auto& c : cases) {
        // Only the text's length is streamed, which labels a failing row without printing UTF-16.
        EXPECT_EQ(Show(ParseCallType(c.text)), c.parameter) << std::u16string(c.text).size();
        EXPECT_EQ(Show(ParseReturnType(c.text)), c.returned) << std::u16string(c.text).size();
    }
}

// An empty text gives zero types rather than a refusal. One trailing ";" is allowed, but an empty
// piece between separators or an unknown type refuses the whole list.
TEST(CallTypes, CountsCallbackParametersBySeparators) {
    struct {
        const char16_t* text;
        size_t count;  // SIZE_MAX: refused
    } cases[] = {
        {u"", 0}, {u"int", 1}, {u"int;", 1}, {u"int;ptr", 2}, {u"int; ptr ;double;", 3},
        {u"int;;ptr", SIZE_MAX}, {u";", SIZE_MAX}, {u"int;bogus", SIZE_MAX},
    };
    for (const auto& c : cases) {
        auto types = ParseParameterTypes(c.text);
        // A refusal is mapped to SIZE_MAX so that refusals and counts compare in one expectation.
        EXPECT_EQ(types ? types->size() : SIZE_MAX, c.count) << std::u16string(c.text).size();
    }
}
