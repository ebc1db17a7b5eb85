// DllStruct: the DLLStruct value, raw memory laid out by a StructLayout.
// Copies of the value share the memory (the last owner frees it) and the
// layout, which never changes once parsed; memory the script supplies is
// described, never owned. Elements are read and written here with the
// conversions of each kind; the built-ins and the native calls use both.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "interop/struct_layout.h"
#include "value/payloads.h"
#include "value/variant.h"

namespace korvex {

class DllStruct : public StructPayload {
public:
    // Zero-filled memory of its own: at least one byte, even for a
    // definition without elements, so that the pointer is never null.
    explicit DllStruct(std::shared_ptr<const StructLayout> layout);
    // Over memory the script names.
    DllStruct(std::shared_ptr<const StructLayout> layout, uint8_t* memory);

    std::unique_ptr<StructPayload> Clone() const override { return std::make_unique<DllStruct>(*this); }
    int64_t ByteSize() const override { return layout_->size; }

    uint8_t* Data() const { return data_; }
    int32_t Size() const { return layout_->size; }
    const StructLayout& Layout() const { return *layout_; }

    // The structure a value holds; nullptr for any other value.
    static DllStruct* Of(const Variant& value);

private:
    std::shared_ptr<const StructLayout> layout_;
    std::shared_ptr<uint8_t> owned_;  // empty over script memory
    uint8_t* data_ = nullptr;
};

// The failures of element access, as the built-ins report them in @error.
enum ElementError : int32_t {
    kElementFound = 0,
    kNoSuchElement = 2,
    kIndexBeyondElement = 3,
    kIndexBelowOne = 5,
};

// The element a script names: by name (case ignored, the first that
// matches) for a String, else by its 1-based number; nullptr when none.
const StructElement* SelectElement(const DllStruct& structure, const Variant& selector);

// Where a unit of `element` lies: the whole element (nullopt index) or its
// unit `index` (1-based). Writes `value` first when given, then reads the
// element into `result`.
ElementError AccessElement(const DllStruct& structure, const StructElement& element, std::optional<int64_t> index,
                           const Variant* value, Variant& result);

}  // namespace korvex
