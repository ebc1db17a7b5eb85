// The type strings of native calls: "int", "wstr*", "double:cdecl", and the
// parameter lists of callbacks ("int;ptr;"). Every argument of a call takes
// one 8-byte slot; the type says how a script value fills it and how the
// slot reads back after the call.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace korvex {

enum class CallType : uint8_t {
    None,  // a return type only: the function returns nothing
    Byte,
    Short,
    UShort,
    Int,
    UInt,
    Str,   // a writable ANSI buffer
    WStr,  // a writable UTF-16 buffer
    Ptr,
    Float,
    Double,
    IntPtr,
    UIntPtr,
    Int64,
    UInt64,
    IDispatch,
    Struct,
};

struct CallTypeSpec {
    CallType type = CallType::None;
    bool byRef = false;  // "type*": the address of the slot is passed
};

// One parameter type, up to the first ';', case and surrounding blanks
// ignored. nullopt for an empty or unknown type (and for "none").
std::optional<CallTypeSpec> ParseCallType(std::u16string_view text);

// A return type: a call type or "none", optionally followed by ":cdecl",
// ":stdcall" or ":winapi" (one convention on 64-bit Windows, so the name is
// checked and dropped). nullopt when invalid.
std::optional<CallTypeSpec> ParseReturnType(std::u16string_view text);

// The parameter types of a callback, separated by ';' (a trailing ';' ends
// the list). nullopt when one of them is invalid.
std::optional<std::vector<CallTypeSpec>> ParseParameterTypes(std::u16string_view text);

// Whether the slot travels in a floating-point register.
inline bool IsFloating(CallTypeSpec spec) {
    return !spec.byRef && (spec.type == CallType::Float || spec.type == CallType::Double);
}

}  // namespace korvex
