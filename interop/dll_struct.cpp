/*
 * Gives the DLLStruct value its memory and reads and writes its elements. The owning constructor
 * allocates zeroed memory that copies share through `owned_`, while the other constructor only
 * points at memory the script supplies. SelectElement turns a name or 1-based number into an
 * element. AccessElement finds the bytes (the whole element or one unit), writes the optional
 * value, then builds the result from that memory through the text, unit or binary paths. Every
 * load and store goes through memcpy, so an element at any offset is reached without an aligned
 * access.
 */
#include "interop/dll_struct.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace korvex {

DllStruct::DllStruct(std::shared_ptr<const StructLayout> layout) : layout_(std::move(layout)) {
    // calloc zero-fills; a layout of size 0 still gets one byte, so Data() is never null for an
    // owning structure.
    auto* memory = static_cast<uint8_t*>(std::calloc(std::max<size_t>(layout_->size, 1), 1));
    if (!memory) FailAllocation();
    // The std::free deleter matches calloc; Clone copies this shared_ptr, so every copy sees the
    // same bytes and the last one frees them.
    owned_.reset(memory, std::free);
    data_ = memory;
}

// owned_ stays empty here: the memory is only described and is never freed by this value.
DllStruct::DllStruct(std::shared_ptr<const StructLayout> layout, uint8_t* memory)
    : layout_(std::move(layout)), data_(memory) {}

DllStruct* DllStruct::Of(const Variant& value) {
    // dynamic_cast yields nullptr when the payload is some other StructPayload, so callers can
    // test the result alone.
    return dynamic_cast<DllStruct*>(const_cast<StructPayload*>(value.AsStruct()));
}

const StructElement* SelectElement(const DllStruct& structure, const Variant& selector) {
    const std::vector<StructElement>& elements = structure.Layout().elements;
    // Names compare case-insensitively and the first match wins, so a later element with the same
    // name can only be reached by number.
    if (selector.Type() == VariantType::String) {
        for (const StructElement& element : elements)
            if (platform::CompareText(element.name.view(), selector.ToText().view(),
                                      platform::CompareMode::LowerCaseUnits) == 0)
                return &element;
        return nullptr;
    }
    // Any non-String selector counts as a number: with three elements, 3 gives elements[2], while
    // 0 or 4 gives nullptr.
    int64_t number = selector.ToInt64();
    if (number < 1 || number > static_cast<int64_t>(elements.size())) return nullptr;
    return &elements[static_cast<size_t>(number - 1)];
}

namespace {

bool IsNumber(const Variant& value) {
    VariantType type = value.Type();
    return type == VariantType::Int32 || type == VariantType::Int64 || type == VariantType::Double;
}

template <class T>
T Load(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <class T>
void Store(uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

// A string element: the ANSI bytes or UTF-16 units up to the element's end,
// cut at the first NUL.
void ReadText(const StructElement& element, const uint8_t* at, Variant& result) {
    // For example, a wide element from offset 8 to end 18 holds 10 bytes, or 5 units; an element
    // with no NUL is read whole.
    size_t bytes = static_cast<size_t>(element.end - element.offset);
    if (element.flags & kStructAnsiChar) {
        std::string_view text(reinterpret_cast<const char*>(at), bytes);
        result.SetText(platform::AnsiToWide(text.substr(0, text.find('\0'))));
        return;
    }
    std::u16string units(bytes / 2, u'\0');
    std::memcpy(units.data(), at, units.size() * 2);
    result.SetText(std::u16string_view(units).substr(0, units.find(u'\0')));
}

// Copies as much of the text as fits, with its NUL when there is room for it:
// a text that fills the element exactly is stored without one.
void WriteText(const StructElement& element, uint8_t* at, const Variant& value) {
    // With char[4], "abcd" needs 5 bytes, so min(5, 4) stores 4 without a NUL; "ab" stores 3 bytes
    // and leaves the fourth unchanged.
    size_t capacity = static_cast<size_t>(element.end - element.offset);
    if (element.flags & kStructAnsiChar) {
        std::string bytes = platform::WideToAnsi(value.ToText().view());
        std::memcpy(at, bytes.c_str(), std::min(bytes.size() + 1, capacity));
        return;
    }
    const Text& text = value.ToText();
    std::memcpy(at, text.data(), std::min(text.size() + 1, capacity / 2) * 2);
}

// One unit of a numeric, pointer or single-character element.
void ReadUnit(const StructElement& element, const uint8_t* at, Variant& result) {
    int32_t flags = element.flags;
    bool isUnsigned = flags & kStructUnsigned;
    if (flags & kStructAnsiChar) {
        // The byte becomes the character code directly, with no code-page conversion.
        result.SetText(Text(std::u16string(1, static_cast<char16_t>(*at))));
    } else if (flags & kStructWideChar) {
        result.SetText(Text(std::u16string(1, Load<char16_t>(at))));
    } else if (flags & kStructPointer) {
        result.SetPtr(Load<uint64_t>(at));
    } else if (flags & kStructFloat) {
        result.SetDouble(element.unitSize == 4 ? Load<float>(at) : Load<double>(at));
    } else if (element.unitSize == 1) {
        // A one-byte number reads as 0..255 whether or not kStructUnsigned is set.
        result.SetInt32(*at);
    } else if (element.unitSize == 2) {
        result.SetInt32(isUnsigned ? Load<uint16_t>(at) : Load<int16_t>(at));
    } else if (element.unitSize == 4) {
        // Four-byte values become Int64 so that 0xFFFFFFFF reads as 4294967295 when unsigned and
        // as -1 when signed.
        result.SetInt64(isUnsigned ? static_cast<int64_t>(Load<uint32_t>(at)) : Load<int32_t>(at));
    } else {
        // Eight-byte integers always read signed, so an unsigned value above the Int64 maximum
        // reads negative.
        result.SetInt64(Load<int64_t>(at));
    }
}

void WriteUnit(const StructElement& element, uint8_t* at, const Variant& value) {
    int32_t flags = element.flags;
    if (flags & (kStructAnsiChar | kStructWideChar)) {
        // A number is the character's code; a text gives its first unit.
        uint64_t code = IsNumber(value) ? static_cast<uint64_t>(value.ToInt64()) : value.ToText()[0];
        if (flags & kStructAnsiChar) {
            *at = static_cast<uint8_t>(code);
        } else {
            Store(at, static_cast<uint16_t>(code));
        }
    } else if (flags & kStructPointer) {
        Store(at, value.ToPointer());
    } else if (flags & kStructFloat) {
        if (element.unitSize == 4) {
            Store(at, static_cast<float>(value.ToDouble()));
        } else {
            Store(at, value.ToDouble());
        }
    } else {
        // The low bytes of the 64-bit value, little-endian.
        uint64_t bits = static_cast<uint64_t>(value.ToInt64());
        // Storing 300 (0x12C) into a one-byte element keeps only 0x2C, which reads back as 44.
        std::memcpy(at, &bits, static_cast<size_t>(element.unitSize));
    }
}

}  // namespace

ElementError AccessElement(const DllStruct& structure, const StructElement& element, std::optional<int64_t> index,
                           const Variant* value, Variant& result) {
    uint8_t* at = structure.Data() + element.offset;
    if (index) {
        // The unit count is the byte span divided by unitSize: int[4] is 16 bytes, or 4 units, so
        // index 4 starts at byte 12, 5 is beyond the element and 0 is below one.
        if (*index < 1) return kIndexBelowOne;
        int64_t units = (element.end - element.offset) / element.unitSize;
        if (*index - 1 >= units) return kIndexBeyondElement;
        at += (*index - 1) * element.unitSize;
    }
    // Only an array with no index is taken whole; an index, or a non-array element, goes through
    // the one-unit path.
    bool whole = !index && (element.flags & kStructArray);
    if (whole && (element.flags & kStructByte)) {
        // Bytes beyond the value's length keep what they held; the result is
        // what was copied.
        if (value) {
            std::vector<uint8_t> bytes = value->ToBinary();
            size_t count = std::min(bytes.size(), static_cast<size_t>(element.end - element.offset));
            std::memcpy(at, bytes.data(), count);
            result.SetBinary(std::span<const uint8_t>(at, count));
        } else {
            result.SetBinary(std::span<const uint8_t>(at, static_cast<size_t>(element.end - element.offset)));
        }
        return kElementFound;
    }
    // A whole array of any other kind goes through the text helpers: ANSI bytes when
    // kStructAnsiChar is set, UTF-16 units otherwise.
    if (whole) {
        if (value) WriteText(element, at, *value);
        ReadText(element, at, result);
        return kElementFound;
    }
    // The write comes before the read, so the result shows what memory now holds, such as 44 after
    // writing 300 to a byte.
    if (value) WriteUnit(element, at, *value);
    ReadUnit(element, at, result);
    return kElementFound;
}

}  // namespace korvex
