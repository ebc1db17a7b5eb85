// StructLayout: a native structure described by a definition string such as
// "int a; byte b[4]; struct; double x; endstruct", laid out as a 64-bit
// compiler would: every element at a multiple of its size, capped by the
// packing in force ("align n", 8 by default), the whole padded to its largest
// element. Pure text in, offsets out: nothing here touches memory or the system.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "value/text.h"

namespace korvex {

// What a type name makes of an element.
enum StructTypeFlag : int32_t {
    kStructAnsiChar = 1,
    kStructUnsigned = 2,
    kStructArray = 4,  // a char, wchar or byte type given an explicit count
    kStructFloat = 8,
    kStructByte = 16,
    kStructWideChar = 32,
    kStructPointer = 64,
};

struct StructElement {
    int32_t offset = 0;
    int32_t unitSize = 0;
    int32_t flags = 0;
    Text name;  // lower case; may be empty
    int32_t end = 0;  // just past the last unit
};

// The failures of a definition, as DllStructCreate reports them in @error.
enum class StructDefinitionError : int32_t {
    None = 0,
    Syntax = 1,
    BadType = 2,  // unknown type, bad count or align value, or a size beyond 2 GiB
};

struct StructLayout {
    std::vector<StructElement> elements;
    int32_t size = 0;  // may be 0: a definition of only "align" or empty structs
    StructDefinitionError error = StructDefinitionError::None;
};

StructLayout ParseStructDefinition(std::u16string_view definition);

}  // namespace korvex
