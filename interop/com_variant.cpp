/*
 * Converts values between the script's Variant and automation VARIANTs in both directions.
 * ToComVariant maps scalars directly and turns script arrays into VARIANT SAFEARRAYs, binary data
 * into byte SAFEARRAYs and structures into word vectors. It copies an Object's held VARIANT.
 * FromComVariant reads a VARIANT held by value or by reference and turns scalars into numbers,
 * text and booleans. It converts SAFEARRAYs of known element types into script arrays or binary
 * data, and keeps anything else inside a new ComObject. Both directions walk multi-dimensional
 * arrays with the last subscript changing fastest.
 */
#include "interop/com_variant.h"

#include <windows.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "interop/com_object.h"
#include "interop/dll_struct.h"
#include "platform/win32/wide_text.h"
#include "value/array.h"

namespace korvex {

namespace {

// Steps `subscripts` through `sizes` in our arrays' order (the last
// subscript fastest). False after the last element.
bool NextSubscripts(std::vector<int32_t>& subscripts, const std::vector<int32_t>& sizes) {
    // Works like an odometer. With sizes {2,3}, the steps go {0,0}, {0,1}, {0,2}, {1,0} up to
    // {1,2}; then every digit wraps to zero and false is returned.
    for (size_t d = subscripts.size(); d-- > 0;) {
        if (++subscripts[d] < sizes[d]) return true;
        subscripts[d] = 0;
    }
    return false;
}

// The address of the element at zero-based `subscripts` of a locked
// SAFEARRAY, whose own lower bounds are added here.
void* ElementAddress(SAFEARRAY* array, const std::vector<int32_t>& subscripts) {
    std::vector<LONG> indices(subscripts.size());
    for (size_t d = 0; d < subscripts.size(); ++d) {
        LONG lower = 0;
        // Dimensions are numbered from one in this call; a failed bound query leaves lower at
        // zero.
        SafeArrayGetLBound(array, static_cast<UINT>(d + 1), &lower);
        indices[d] = lower + subscripts[d];
    }
    void* element = nullptr;
    return SUCCEEDED(SafeArrayPtrOfIndex(array, indices.data(), &element)) ? element : nullptr;
}

// Creates a zero-based VARIANT SAFEARRAY with the script array's sizes. The flat element index and
// the subscripts advance together, so index n of a 2 x 3 array lands at (n / 3, n % 3).
bool ArrayToCom(const ArrayValue& array, VARIANT& out) {
    int dimensions = array.DimensionCount();
    std::vector<SAFEARRAYBOUND> bounds(dimensions);
    std::vector<int32_t> sizes(dimensions);
    for (int d = 0; d < dimensions; ++d) {
        sizes[d] = array.DimensionSize(d + 1);
        bounds[d] = {static_cast<ULONG>(sizes[d]), 0};
    }
    SAFEARRAY* made = SafeArrayCreate(VT_VARIANT, static_cast<UINT>(dimensions), bounds.data());
    if (!made) return false;
    // out holds the array before filling, so it stays attached even when some element fails and
    // false is returned.
    out.vt = VT_ARRAY | VT_VARIANT;
    out.parray = made;
    // An empty array returns before locking, because the do-while below always visits at least one
    // position.
    if (array.ElementCount() == 0) return true;
    if (FAILED(SafeArrayLock(made))) return false;
    bool complete = true;
    std::vector<int32_t> subscripts(dimensions, 0);
    int64_t index = 0;
    do {
        auto* element = static_cast<VARIANT*>(ElementAddress(made, subscripts));
        // A failed element makes the result false, but the remaining elements are still converted.
        if (element) complete = ToComVariant(*array.ElementAt(index), *element) && complete;
        ++index;
    } while (NextSubscripts(subscripts, sizes));
    SafeArrayUnlock(made);
    return complete;
}

bool BytesToCom(std::span<const uint8_t> bytes, VARIANT& out) {
    // An empty input gives a zero-element vector, and nothing is copied.
    SAFEARRAY* made = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!made) return false;
    out.vt = VT_ARRAY | VT_UI1;
    out.parray = made;
    if (!bytes.empty()) std::memcpy(made->pvData, bytes.data(), bytes.size());
    return true;
}

// A structure goes as a vector of 8-byte words: the tag "crts", its
// address, its bytes (the last word padded with zeros) and a zero word.
bool StructToCom(const DllStruct& structure, VARIANT& out) {
    // The byte size is rounded up to whole words. A 13-byte structure takes 2 data words, so the
    // vector holds 5 words with the tag, the address and the trailing zero word.
    size_t words = (static_cast<size_t>(structure.Size()) + 7) / 8;
    SAFEARRAY* made = SafeArrayCreateVector(VT_UI8, 0, static_cast<ULONG>(words + 3));
    if (!made) return false;
    out.vt = VT_ARRAY | VT_UI8;
    out.parray = made;
    auto* data = static_cast<uint8_t*>(made->pvData);
    // Zeroing first supplies the padding after the bytes and the final zero word.
    std::memset(data, 0, (words + 3) * 8);
    std::memcpy(data, "crts", 4);
    uint64_t address = reinterpret_cast<uint64_t>(structure.Data());
    std::memcpy(data + 8, &address, 8);
    std::memcpy(data + 16, structure.Data(), static_cast<size_t>(structure.Size()));
    return true;
}

}  // namespace

// Returns false only when a conversion fails. A Reference is followed to its target, and an Object
// holding no VARIANT leaves out untouched yet succeeds.
bool ToComVariant(const Variant& value, VARIANT& out) {
    switch (value.Type()) {
        case VariantType::Int32: out.vt = VT_I4; out.lVal = value.ToInt32(); return true;
        case VariantType::Int64: out.vt = VT_I8; out.llVal = value.ToInt64(); return true;
        case VariantType::Double: out.vt = VT_R8; out.dblVal = value.ToDouble(); return true;
        case VariantType::Bool: out.vt = VT_BOOL; out.boolVal = value.ToInt32() ? VARIANT_TRUE : VARIANT_FALSE; return true;
        case VariantType::Ptr: out.vt = VT_UI8; out.ullVal = value.ToPointer(); return true;
        case VariantType::Reference: return ToComVariant(*value.ReferenceTarget(), out);
        case VariantType::Array: return ArrayToCom(*value.AsArray(), out);
        case VariantType::Binary: return BytesToCom(value.BinaryBytes(), out);
        case VariantType::DLLStruct: return StructToCom(*DllStruct::Of(value), out);
        case VariantType::Object: {
            const VARIANT* held = ComObject::HeldBy(value);
            return !held || SUCCEEDED(VariantCopy(&out, const_cast<VARIANT*>(held)));
        }
        case VariantType::Keyword:
            // The default keyword becomes the standard missing-parameter marker, so the callee
            // applies its own default; other keywords become VT_NULL.
            if (value.KeywordId() == KeywordRecord::kDefaultId) {
                out.vt = VT_ERROR;
                out.scode = DISP_E_PARAMNOTFOUND;
            } else {
                out.vt = VT_NULL;
            }
            return true;
        default: {
            // All remaining types go as text. A failed allocation returns false before vt is set.
            const Text& text = value.ToText();
            out.bstrVal = SysAllocStringLen(platform::AsWide(text.data()), static_cast<UINT>(text.size()));
            if (!out.bstrVal) return false;
            out.vt = VT_BSTR;
            return true;
        }
    }
}

// Gives a four-digit year followed by two-digit month, day, hour, minute and second with no
// separators, dropping milliseconds. If the conversion fails, the zero-initialised fields are
// printed.
Text DateDigits(double date) {
    SYSTEMTIME time{};
    VariantTimeToSystemTime(date, &time);
    char digits[32];
    std::snprintf(digits, sizeof digits, "%4d%02d%02d%02d%02d%02d", time.wYear, time.wMonth, time.wDay, time.wHour,
                  time.wMinute, time.wSecond);
    Text text;
    text.AppendAscii(digits);
    return text;
}

namespace {

// Element types that SafeArrayToScript reads through a by-reference view; the caller accepts
// VT_UI1 as well.
bool ArrayElementConverts(VARTYPE type) {
    switch (type) {
        case VT_I1: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BSTR:
        case VT_DISPATCH: case VT_BOOL: case VT_VARIANT: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8:
        case VT_INT: case VT_UINT: case VT_ERROR: return true;
        default: return false;
    }
}

void SafeArrayToScript(SAFEARRAY* array, VARTYPE elementType, Variant& out) {
    // Only a one-dimensional byte array becomes binary data. A multi-dimensional byte array takes
    // the general path, giving an array of Int32 elements.
    if (elementType == VT_UI1 && SafeArrayGetDim(array) == 1) {
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(array, 1, &lower);
        SafeArrayGetUBound(array, 1, &upper);
        // An empty or inverted bound range counts as zero elements, giving empty binary data.
        size_t count = upper >= lower ? static_cast<size_t>(upper - lower + 1) : 0;
        void* data = nullptr;
        if (count == 0 || FAILED(SafeArrayAccessData(array, &data))) {
            out.SetBinary(size_t{0});
            return;
        }
        out.SetBinary(std::span<const uint8_t>(static_cast<const uint8_t*>(data), count));
        SafeArrayUnaccessData(array);
        return;
    }
    int dimensions = static_cast<int>(SafeArrayGetDim(array));
    std::vector<int32_t> sizes(dimensions);
    for (int d = 0; d < dimensions; ++d) {
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(array, static_cast<UINT>(d + 1), &lower);
        SafeArrayGetUBound(array, static_cast<UINT>(d + 1), &upper);
        sizes[d] = upper >= lower ? static_cast<int32_t>(upper - lower + 1) : 0;
    }
    Variant made;
    // An array with no dimensions, or one the interpreter cannot create, yields empty text.
    if (dimensions == 0 || !CreateArray(made, sizes)) {
        out.SetText(Text());
        return;
    }
    ArrayValue& elements = *made.AsArray();
    // Elements keep their defaults when there are none or the lock fails. MutableElementAt runs
    // before the address check, so a skipped element still advances the flat index in step with
    // the subscripts.
    if (elements.ElementCount() > 0 && SUCCEEDED(SafeArrayLock(array))) {
        std::vector<int32_t> subscripts(dimensions, 0);
        int64_t index = 0;
        do {
            void* address = ElementAddress(array, subscripts);
            Variant& element = *elements.MutableElementAt(index++);
            if (!address) continue;
            if (elementType == VT_VARIANT) {
                FromComVariant(*static_cast<VARIANT*>(address), element);
            } else {
                // A non-VARIANT element is read through a by-reference VARIANT pointing at it, so
                // FromComVariant's pointer-reading path converts it.
                VARIANT view;
                view.vt = static_cast<VARTYPE>(elementType | VT_BYREF);
                view.byref = address;
                FromComVariant(view, element);
            }
        } while (NextSubscripts(subscripts, sizes));
        SafeArrayUnlock(array);
    }
    out = std::move(made);
}

// The Object keeps a value of its own: a form by reference is read through
// its pointer, which may not outlive the call or the array it points into.
void KeepAsObject(const VARIANT& in, Variant& out) {
    // VariantCopyInd dereferences a by-reference form and adds references to interfaces, so the
    // Object owns its copy. A failed copy yields empty text.
    auto object = std::make_unique<ComObject>();
    if (FAILED(VariantCopyInd(&object->Held(), const_cast<VARIANT*>(&in)))) {
        out.SetText(Text());
        return;
    }
    out.SetObject(std::move(object));
}

}  // namespace

void FromComVariant(const VARIANT& in, Variant& out) {
    VARTYPE type = in.vt & VT_TYPEMASK;
    bool byRef = (in.vt & VT_BYREF) != 0;
    // A by-reference VARIANT with a null pointer reads as empty text.
    if (byRef && !in.byref) {
        out.SetText(Text());
        return;
    }
    if (in.vt & VT_ARRAY) {
        // A by-reference array holds a pointer to the SAFEARRAY pointer.
        SAFEARRAY* array = byRef ? *in.pparray : in.parray;
        if (!array) {
            out.SetText(Text());
        } else if (type == VT_UI1 || ArrayElementConverts(type)) {
            SafeArrayToScript(array, type, out);
        } else {
            // Arrays of element types missing from the list are kept whole as an Object.
            KeepAsObject(in, out);
        }
        return;
    }
    // Reads the value of type T, held in the VARIANT or behind its pointer.
    auto read = [&](auto field) { return byRef ? *reinterpret_cast<decltype(field)*>(in.byref) : field; };
    switch (type) {
        case VT_EMPTY: case VT_NULL: out.SetText(Text()); return;
        case VT_I1: out.SetInt32(read(in.cVal)); return;
        case VT_I2: out.SetInt32(read(in.iVal)); return;
        case VT_I4: out.SetInt32(read(in.lVal)); return;
        case VT_UI1: out.SetInt32(read(in.bVal)); return;
        case VT_UI2: out.SetInt32(read(in.uiVal)); return;
        case VT_UI4: out.FromInt64(read(in.ulVal), 0); return;  // 2^31 and above: Int64
        case VT_I8: out.SetInt64(read(in.llVal)); return;
        // Values above the signed 64-bit range come out negative.
        case VT_UI8: out.SetInt64(static_cast<int64_t>(read(in.ullVal))); return;
        case VT_R4: out.SetDouble(read(in.fltVal)); return;
        case VT_R8: out.SetDouble(read(in.dblVal)); return;
        // Currency is an integer scaled by 10000, so a stored 12345 becomes 1.2345.
        case VT_CY: out.SetDouble(static_cast<double>(read(in.cyVal).int64) / 10000.0); return;
        // Dates become digit text, not numbers.
        case VT_DATE: out.SetText(DateDigits(read(in.date))); return;
        case VT_BOOL: out.SetBool(read(in.boolVal) != VARIANT_FALSE); return;
        case VT_DECIMAL: {
            DECIMAL decimal = read(in.decVal);
            double number = 0;
            // A decimal is converted to double, so precision beyond a double's is lost.
            VarR8FromDec(&decimal, &number);
            out.SetDouble(number);
            return;
        }
        case VT_BSTR: {
            BSTR text = read(in.bstrVal);
            // A null BSTR reads as empty text. The length comes from SysStringLen, so embedded
            // null characters are kept.
            out.SetText(text ? std::u16string_view(platform::AsUtf16(text), SysStringLen(text)) : std::u16string_view());
            return;
        }
        case VT_VARIANT:
            // A by-reference VARIANT is followed to its target; a VT_VARIANT held by value falls
            // through to KeepAsObject.
            if (byRef) {
                FromComVariant(*in.pvarVal, out);
                return;
            }
            break;
        case VT_DISPATCH:
        case VT_UNKNOWN: {
            IUnknown* unknown = read(in.punkVal);
            if (!unknown) {
                out.SetInt32(0);  // a null interface is no object
                return;
            }
            // A by-value or by-reference interface is rewrapped as a plain by-value VARIANT, so
            // KeepAsObject's copy adds its own reference.
            VARIANT plain;
            plain.vt = type;
            plain.punkVal = unknown;
            KeepAsObject(plain, out);
            return;
        }
        default: break;
    }
    // Types handled nowhere above, such as VT_ERROR, are kept as an Object.
    KeepAsObject(in, out);
}

}  // namespace korvex
