// Short constructors for Variants in test tables, and a printable form
// "Type:text" that checks a result's type and value in one comparison.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "value/array.h"
#include "value/variant.h"

namespace korvex::test {

// Limits and special doubles named for the tables.
inline constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
inline constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
inline constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
inline constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// Each maker sets one type on a fresh Variant, so a table row builds a typed value in one
// expression.
inline Variant I32(int32_t v) { Variant x; x.SetInt32(v); return x; }
inline Variant I64(int64_t v) { Variant x; x.SetInt64(v); return x; }
inline Variant Dbl(double v) { Variant x; x.SetDouble(v); return x; }
inline Variant Str(std::u16string_view s) { Variant x; x.SetText(s); return x; }
inline Variant Boolean(bool v) { Variant x; x.SetBool(v); return x; }
inline Variant Pointer(uint64_t v) { Variant x; x.SetPtr(v); return x; }
inline Variant Bin(std::initializer_list<uint8_t> bytes) {
    Variant x;
    x.SetBinary(std::span<const uint8_t>(bytes.begin(), bytes.size()));
    return x;
}
inline Variant DefaultKeyword() { Variant x; x.SetKeyword(KeywordRecord::Default()); return x; }
inline Variant NullKeyword() { Variant x; x.SetKeyword(KeywordRecord::Null()); return x; }
// Defaults to one dimension of size 1; the result of CreateArray is ignored, so a refused shape
// leaves the Variant as default-constructed.
inline Variant Arr(std::initializer_list<int32_t> sizes = {1}) {
    Variant x;
    CreateArray(x, std::span<const int32_t>(sizes.begin(), sizes.size()));
    return x;
}

// Turns UTF-16 units into UTF-8 through Text so failure messages print readably.
inline std::string Utf8(std::u16string_view units) { return Text(units).ToUtf8(); }
// Int32 5 shows as "Int32:5" and an Array as "Array:", since its text is empty.
inline std::string Show(const Variant& v) { return Utf8(v.TypeName()) + ":" + v.ToText().ToUtf8(); }
inline std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> bytes) { return bytes; }

}  // namespace korvex::test
