/*
 * Moves script values into and out of the 64-bit slot words of native calls, by CallType.
 * SlotFromValue narrows a value to its type's width, zero-fills the rest and carries floats as raw
 * bits. ValueFromSlot reads a slot back, extending with or without sign by type, converting ANSI
 * text and wrapping interfaces. Callbacks use ValueFromSlot for incoming arguments and
 * SlotFromValue for floating-point returns.
 */
#include "interop/call_values.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "interop/com_object.h"
#include "platform/platform.h"

namespace korvex {

namespace {

// memcpy moves the bits without breaking aliasing rules. The float sits in the low 32 bits and the
// upper half stays zero.
uint64_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

uint64_t SlotFromValue(CallType type, const Variant& value) {
    switch (type) {
        // The narrowing casts zero-extend: -1 gives 0xFF for Byte, 0xFFFF for Short and 0xFFFFFFFF
        // for Int, never a sign-extended 64-bit word. UInt reads through ToInt64, so 4294967295
        // still fits.
        case CallType::Byte: return static_cast<uint8_t>(value.ToInt32());
        case CallType::Short:
        case CallType::UShort: return static_cast<uint16_t>(value.ToInt64());
        case CallType::Int: return static_cast<uint32_t>(value.ToInt32());
        case CallType::UInt: return static_cast<uint32_t>(value.ToInt64());
        case CallType::Ptr: return value.ToPointer();
        case CallType::Float: return FloatBits(static_cast<float>(value.ToDouble()));
        case CallType::Double: {
            double number = value.ToDouble();
            uint64_t bits;
            std::memcpy(&bits, &number, sizeof bits);
            return bits;
        }
        case CallType::IDispatch: return value.AsObject() ? value.AsObject()->PointerWord() : 0;
        // Int64, UInt64, IntPtr, UIntPtr, the string types and Struct take the value's full 64
        // bits.
        default: return static_cast<uint64_t>(value.ToInt64());
    }
}

void ValueFromSlot(CallType type, uint64_t slot, Variant& value, bool takeOver) {
    switch (type) {
        // For None, value is left untouched.
        case CallType::None: return;
        // The sign depends on the type: slot 0xFFFF reads -1 as Short but 65535 as UShort. UInt is
        // stored as a 64-bit integer, so 0xFFFFFFFF reads 4294967295.
        case CallType::Byte: value.SetInt32(static_cast<uint8_t>(slot)); return;
        case CallType::Short: value.SetInt32(static_cast<int16_t>(slot)); return;
        case CallType::UShort: value.SetInt32(static_cast<uint16_t>(slot)); return;
        case CallType::Int: value.SetInt32(static_cast<int32_t>(slot)); return;
        case CallType::UInt: value.SetInt64(static_cast<uint32_t>(slot)); return;
        case CallType::Ptr:
        case CallType::Struct: value.SetPtr(slot); return;
        case CallType::Float: {
            float number;
            uint32_t bits = static_cast<uint32_t>(slot);
            std::memcpy(&number, &bits, sizeof number);
            value.SetDouble(number);
            return;
        }
        case CallType::Double: {
            double number;
            std::memcpy(&number, &slot, sizeof number);
            value.SetDouble(number);
            return;
        }
        case CallType::Str: {
            auto* text = reinterpret_cast<const char*>(slot);
            value.SetText(text ? Text(platform::AnsiToWide(text)) : Text());
            return;
        }
        case CallType::WStr: value.SetText(reinterpret_cast<const char16_t*>(slot)); return;
        case CallType::IDispatch: {
            auto* dispatch = reinterpret_cast<IDispatch*>(slot);
            if (!dispatch) {
                value.SetInt32(0);
                return;
            }
            // ComObject::Adopt is handed exactly one reference. AddRef adds one for a borrowed
            // interface, while a returned interface's own reference is used as it is.
            if (!takeOver) dispatch->AddRef();
            value.SetObject(ComObject::Adopt(dispatch));
            return;
        }
        // UInt64 lands here as a signed 64-bit value, so slot 0xFFFFFFFFFFFFFFFF reads as -1.
        default: value.SetInt64(static_cast<int64_t>(slot)); return;
    }
}

}  // namespace korvex
