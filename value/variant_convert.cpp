// Variant conversions: to integers, floating point, pointers, truth, text and
// bytes. All of them are pure; only ToText fills the text cache.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/platform.h"
#include "value/number_text.h"
#include "value/payloads.h"
#include "value/variant.h"

namespace korvex {

namespace {

// Upper-case digits, so Ptr and Binary text forms read like "0x0AFF".
constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexDigitValue(char16_t unit) {
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
    // -1 marks a unit that is not a hex digit; callers test for a value below 0.
    return -1;
}

bool HasHexPrefix(std::u16string_view text) {
    // Only "0x" or "0X" at the very start counts. No white space or sign may come before it.
    return text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
}

// Leading white space, an optional sign and decimal digits, saturating at the
// bounds; no digits gives 0.
int64_t ParseIntegerPrefix(std::u16string_view text, int64_t lowest, int64_t highest) {
    size_t i = 0, n = text.size();
    while (i < n && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    bool negative = false;
    // At most one sign is read; a second sign ends the parse with no digits, giving 0.
    if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    // The magnitude is gathered unsigned, so the most negative bound fits too.
    uint64_t limit = negative ? 0 - static_cast<uint64_t>(lowest) : static_cast<uint64_t>(highest);
    uint64_t magnitude = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        uint64_t digit = text[i] - u'0';
        // Saturation check with the int32 bounds: the limit is 2147483647. Magnitude 214748364
        // followed by digit 7 gives (2147483640)/10 = 214748364, which is not greater, so the
        // result is 2147483647. Digit 8 gives 214748363, which is smaller, so the value clamps to
        // the limit, and every later digit keeps it there.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    // Negating in unsigned arithmetic and converting back makes a magnitude of 2^63 come out as
    // INT64_MIN.
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

// Up to `count` bytes, little-endian (1 to `count` bytes; anything else is 0).
uint64_t ReadLittleEndian(std::span<const uint8_t> bytes, size_t count) {
    // Too many bytes give 0 rather than a truncated value, so a 5-byte Binary converts to Int32 0.
    if (bytes.empty() || bytes.size() > count) return 0;
    uint64_t value = 0;
    // Works from the last byte down, so bytes {0x01, 0x02} give 0x0201.
    for (size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
    return value;
}

void AppendLittleEndian(std::vector<uint8_t>& out, uint64_t value, size_t count) {
    for (size_t i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void AppendHex(Text& out, uint64_t value, int digits) {
    char16_t units[16];
    // Fills from the right, one nibble per unit, zero-padded to `digits`. The buffer holds at most
    // 16.
    for (int i = digits - 1; i >= 0; --i, value >>= 4) units[i] = static_cast<char16_t>(kHexDigits[value & 15]);
    out.Append(std::u16string_view(units, static_cast<size_t>(digits)));
}

Text DecimalText(int64_t value) {
    // 24 chars hold any int64, including the 20 chars of INT64_MIN with its sign.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    Text text;
    text.AppendAscii(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
    return text;
}

}  // namespace

std::optional<uint64_t> ParseHexDigits(std::u16string_view text, int digitLimit) {
    if (!HasHexPrefix(text)) return std::nullopt;
    std::u16string_view digits = text.substr(2);
    // A negative limit counts as 0, so every digit exceeds it. "0x" with no digits passes this
    // test, skips the loop and returns 0.
    if (digits.size() > static_cast<size_t>(digitLimit < 0 ? 0 : digitLimit)) return 0;
    uint64_t value = 0;
    for (char16_t unit : digits) {
        int digit = HexDigitValue(unit);
        if (digit < 0) return 0;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    return value;
}

int32_t Variant::ConvertToInt32() const noexcept {
    switch (type_) {
        case VariantType::Int32: return payload_.i32;
        // Keeps the low 32 bits, so Int64 4294967297 gives 1.
        case VariantType::Int64: return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(payload_.i64)));
        case VariantType::Ptr: return static_cast<int32_t>(static_cast<uint32_t>(payload_.ptr));
        case VariantType::Double: {
            // Range test on the truncated value; NaN fails both comparisons.
            double t = std::trunc(payload_.d);
            // Both out-of-range values and NaN give INT32_MIN.
            if (t >= -2147483648.0 && t <= 2147483647.0) return static_cast<int32_t>(t);
            return std::numeric_limits<int32_t>::min();
        }
        case VariantType::String:
            // An engaged optional holds even 0, so a prefixed string never falls through to
            // decimal parsing. "0xFFFFFFFF" gives -1 from its bits, while "0x123456789" (nine
            // digits) and "0x1G" both give 0.
            if (auto hex = ParseHexDigits(text_.view(), 8)) return static_cast<int32_t>(static_cast<uint32_t>(*hex));
            // Decimal text saturates at the bounds: "99999999999" gives 2147483647, and " -12abc"
            // gives -12.
            return static_cast<int32_t>(ParseIntegerPrefix(text_.view(), std::numeric_limits<int32_t>::min(),
                                                           std::numeric_limits<int32_t>::max()));
        case VariantType::Bool: return payload_.b ? 1 : 0;
        // The Default keyword gives -1 and Null gives 0.
        case VariantType::Keyword: return payload_.keyword.numericValue;
        case VariantType::Binary: return static_cast<int32_t>(static_cast<uint32_t>(ReadLittleEndian(BinaryBytes(), 4)));
        // Array, Reference, Object and DLLStruct give 0.
        default: return 0;
    }
}

// A Double with a fraction that lies within 10 units in the last place below
// the next integer away from zero is taken as that integer, so results of
// float arithmetic such as 2.9999999999999996 count as 3. A Double without a
// fraction is already an integer and is never moved. NaN and values outside
// the 64-bit range give the smallest 64-bit integer, as ToInt32 does for its
// range.
static int64_t DoubleToInt64(double x) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // Written as a negated range test so that NaN, which fails every comparison, also takes this
    // branch.
    if (!(x >= -kTwoTo63 && x < kTwoTo63)) return std::numeric_limits<int64_t>::min();
    double magnitude = std::fabs(x);
    double whole = std::trunc(magnitude);
    // Below 2^52 every double with a fraction has room for whole + 1 in range.
    if (whole != magnitude) {
        // Positive doubles order like their bit patterns, so this difference counts units in the
        // last place up to the next integer. For 2.9999999999999996 it is 1, giving 3; for 2.5 it
        // is huge, so 2.5 stays 2.
        uint64_t toNext = std::bit_cast<uint64_t>(whole + 1.0) - std::bit_cast<uint64_t>(magnitude);
        if (toNext <= 10) whole += 1.0;
    }
    // The sign is restored after rounding the magnitude, so -2.5 gives -2 and -2.9999999999999996
    // gives -3.
    return static_cast<int64_t>(x < 0 ? -whole : whole);
}

int64_t Variant::ConvertToInt64() const noexcept {
    switch (type_) {
        case VariantType::Int32: return payload_.i32;
        case VariantType::Int64: return payload_.i64;
        case VariantType::Ptr: return static_cast<int64_t>(payload_.ptr);
        case VariantType::Double: return DoubleToInt64(payload_.d);
        case VariantType::String:
            // Sixteen digits are allowed here, so "0xFFFFFFFFFFFFFFFF" gives -1.
            if (auto hex = ParseHexDigits(text_.view(), 16)) return static_cast<int64_t>(*hex);
            return ParseIntegerPrefix(text_.view(), std::numeric_limits<int64_t>::min(),
                                      std::numeric_limits<int64_t>::max());
        case VariantType::Bool: return payload_.b ? 1 : 0;
        case VariantType::Binary: return static_cast<int64_t>(ReadLittleEndian(BinaryBytes(), 8));
        default: return 0;
    }
}

double Variant::ConvertToDouble() const noexcept {
    switch (type_) {
        case VariantType::Int32: return payload_.i32;
        case VariantType::Int64: return static_cast<double>(payload_.i64);
        // The pointer bits are read as signed before converting, so the top bit gives a negative
        // double.
        case VariantType::Ptr: return static_cast<double>(static_cast<int64_t>(payload_.ptr));
        case VariantType::Double: return payload_.d;
        case VariantType::String:
            // Only eight hex digits are accepted for a double, so "0x100000000" gives 0.
            if (auto hex = ParseHexDigits(text_.view(), 8)) return static_cast<double>(*hex);
            return ParseDoublePrefix(text_.view());
        case VariantType::Bool: return payload_.b ? 1.0 : 0.0;
        case VariantType::Keyword: return payload_.keyword.numericValue;
        default: return 0.0;
    }
}

uint64_t Variant::ToPointer() const noexcept {
    switch (type_) {
        case VariantType::Int32:
        case VariantType::Int64:
        case VariantType::Double:
        // Numbers and strings go through ToInt64, so Double 2.9999999999999996 gives pointer 3.
        case VariantType::String: return static_cast<uint64_t>(ToInt64());
        case VariantType::Ptr: return payload_.ptr;
        case VariantType::Object: return payload_.object ? payload_.object->PointerWord() : 0;
        default: return 0;
    }
}

bool Variant::IsTrue() const noexcept {
    switch (type_) {
        case VariantType::Int32: return payload_.i32 != 0;
        case VariantType::Int64: return payload_.i64 != 0;
        case VariantType::Ptr: return payload_.ptr != 0;
        case VariantType::Double: return payload_.d != 0.0;  // NaN is true
        // Only emptiness counts, so the String "0" is true.
        case VariantType::String: return !text_.empty();
        case VariantType::Bool: return payload_.b;
        case VariantType::Binary: return !BinaryBytes().empty();
        // Keyword, Array, Reference and Object are false.
        default: return false;
    }
}

// Builds the text form without touching the cache; ToText stores the result.
Text Variant::MakeTextForm() const {
    Text text;
    switch (type_) {
        // Int32 is widened to int64 for DecimalText.
        case VariantType::Int32: return DecimalText(payload_.i32);
        case VariantType::Int64: return DecimalText(payload_.i64);
        case VariantType::Double: text.AppendAscii(FormatDouble(payload_.d)); break;
        case VariantType::Ptr:
            text.AppendAscii("0x");
            // A Ptr always shows 16 digits: 255 gives "0x00000000000000FF".
            AppendHex(text, payload_.ptr, 16);
            break;
        case VariantType::Bool: text.AppendAscii(payload_.b ? "True" : "False"); break;
        case VariantType::Binary: {
            std::span<const uint8_t> bytes = BinaryBytes();
            if (bytes.empty()) break;
            // Reserving first makes a Binary whose text would pass kMaxLength fail before any
            // units are built. {0x0A, 0xFF} gives "0x0AFF"; an empty Binary gives empty text.
            text.Reserve(2 + 2 * bytes.size());
            text.AppendAscii("0x");
            for (uint8_t byte : bytes) AppendHex(text, byte, 2);
            break;
        }
        default: break;  // String and Keyword hold their text already; the rest have none
    }
    return text;
}

const Text& Variant::ToText() const {
    // The cache is filled only when empty, and setters clear it through Become. A value whose form
    // is empty, such as an Array, gets MakeTextForm again on every call.
    if (type_ != VariantType::String && type_ != VariantType::Keyword && text_.empty()) text_ = MakeTextForm();
    return text_;
}

std::vector<uint8_t> Variant::ToBinary() const {
    std::vector<uint8_t> out;
    switch (type_) {
        // Four little-endian bytes, so 1 gives {01, 00, 00, 00}.
        case VariantType::Int32: AppendLittleEndian(out, static_cast<uint32_t>(payload_.i32), 4); break;
        case VariantType::Int64: AppendLittleEndian(out, static_cast<uint64_t>(payload_.i64), 8); break;
        case VariantType::Ptr: AppendLittleEndian(out, payload_.ptr, 8); break;
        // Eight raw IEEE-754 bytes of the double.
        case VariantType::Double: AppendLittleEndian(out, std::bit_cast<uint64_t>(payload_.d), 8); break;
        case VariantType::Bool: out.push_back(payload_.b ? 1 : 0); break;
        case VariantType::Keyword: AppendLittleEndian(out, static_cast<uint32_t>(payload_.keyword.numericValue), 4); break;
        case VariantType::Binary: {
            std::span<const uint8_t> bytes = BinaryBytes();
            out.assign(bytes.begin(), bytes.end());
            break;
        }
        case VariantType::String: {
            std::u16string_view text = text_.view();
            // An even-length hex string becomes its bytes: "0x0AFF" gives {0x0A, 0xFF}, and "0x"
            // alone gives no bytes. An odd length or any non-hex digit falls back to the code-page
            // bytes of the whole text, "0x" included.
            if (HasHexPrefix(text) && text.size() % 2 == 0) {
                size_t i = 2;
                for (; i < text.size(); i += 2) {
                    int high = HexDigitValue(text[i]), low = HexDigitValue(text[i + 1]);
                    if (high < 0 || low < 0) break;
                    out.push_back(static_cast<uint8_t>(high << 4 | low));
                }
                if (i == text.size()) break;
                // Drops the bytes decoded before the invalid digit.
                out.clear();
            }
            // Every byte of the code-page form: a double-byte code page gives
            // more bytes than the text has units.
            std::string ansi = platform::WideToAnsi(text);
            out.assign(ansi.begin(), ansi.end());
            break;
        }
        default: break;
    }
    return out;
}

}  // namespace korvex
