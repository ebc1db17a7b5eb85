// Variant: the one value type of the language. A type tag, an 8-byte payload
// and one Text slot: for a String the slot is the value, for every other type
// it caches the value's text form, filled by ToText on demand and dropped by
// every change. Numbers never touch the heap; moves only move the three words.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "value/text.h"

namespace korvex {

class ArrayValue;
class ObjectPayload;
class StructPayload;
struct BinaryRecord;

enum class VariantType : int32_t {
    Int32 = 1,
    Int64 = 2,
    Double = 3,
    String = 4,
    Array = 5,
    Reference = 6,
    Ptr = 7,
    Object = 8,
    Bool = 9,
    Keyword = 10,
    Binary = 11,
    DLLStruct = 12,
};

// The two keyword values a script can hold.
struct KeywordRecord {
    int32_t id;
    int32_t numericValue;
    Text text;

    static constexpr int32_t kDefaultId = 41;
    static constexpr int32_t kNullId = 42;
    static const KeywordRecord& Default();  // numeric -1, text "Default"
    static const KeywordRecord& Null();     // numeric 0, empty text
};

// Reads "0x"/"0X" followed by at most `digitLimit` hexadecimal digits. Returns
// nullopt when the text does not start with the prefix; with the prefix, any
// other unit, too many digits or no digits at all give 0.
std::optional<uint64_t> ParseHexDigits(std::u16string_view text, int digitLimit);

class Variant {
public:
    Variant() noexcept { payload_.i64 = 0; }  // Int32 0
    explicit Variant(Text text) noexcept : type_(VariantType::String), text_(std::move(text)) { payload_.i64 = 0; }
    Variant(const Variant& other) : type_(other.type_), text_(other.text_) {
        if (OwnsPayload(other.type_)) {
            CopyOwnedPayload(other);
        } else {
            payload_ = other.payload_;  // plain data or a designation
        }
    }
    Variant(Variant&& other) noexcept : type_(other.type_), payload_(other.payload_), text_(std::move(other.text_)) {
        other.type_ = VariantType::Int32;
        other.payload_.i64 = 0;
    }
    Variant& operator=(const Variant& other);
    // Inline, as the interpreter moves values all the time. The new value is
    // taken before the old one goes: the source may live inside the
    // destination (an element of the array being replaced), which only a
    // destination that owns a payload can hold.
    Variant& operator=(Variant&& other) noexcept {
        if (this == &other) return *this;
        if (OwnsPayload(type_)) {
            Variant taken(std::move(other));
            Swap(taken);
            return *this;
        }
        type_ = other.type_;
        payload_ = other.payload_;
        text_ = std::move(other.text_);
        other.type_ = VariantType::Int32;
        other.payload_.i64 = 0;
        return *this;
    }
    ~Variant() { Clear(); }

    VariantType Type() const noexcept { return type_; }
    // The name VarGetType shows: "Int32" ... "DLLStruct".
    std::u16string_view TypeName() const noexcept { return TypeNameOf(static_cast<int32_t>(type_)); }
    // For any tag value; "Unknown" outside 1..12.
    static std::u16string_view TypeNameOf(int32_t tag) noexcept;

    // ---- construction and assignment (each releases the old value first) ----
    // Back to Int32 0. Inline for the values that own nothing but their text,
    // which is what arithmetic and comparisons make all the time.
    void Clear() noexcept {
        if (OwnsPayload(type_)) {
            ReleaseOwnedPayload();
        } else {
            type_ = VariantType::Int32;
            payload_.i64 = 0;
            text_.Clear();
        }
    }
    void Copy(const Variant& other) { *this = other; }
    // The scalar setters are inline: the interpreter sets a number on
    // nearly every operation.
    void SetInt32(int32_t value) noexcept {
        Become(VariantType::Int32);
        payload_.i32 = value;
    }
    void SetInt64(int64_t value) noexcept {
        Become(VariantType::Int64);
        payload_.i64 = value;
    }
    void SetDouble(double value) noexcept {
        Become(VariantType::Double);
        payload_.d = value;
    }
    void SetBool(bool value) noexcept {
        Become(VariantType::Bool);
        payload_.b = value;
    }
    void SetPtr(uint64_t value) noexcept;
    void SetText(Text text) noexcept;
    void SetText(const char16_t* zeroTerminated) { SetText(Text(zeroTerminated)); }  // nullptr: empty
    void SetText(std::u16string_view units) { SetText(Text(units)); }
    // A Binary of `count` zero bytes; returns its bytes for the caller to
    // fill. A Binary holds at most 2^31 - 1 bytes: more fails like an
    // allocation (FailAllocation).
    uint8_t* SetBinary(size_t count);
    void SetBinary(std::span<const uint8_t> bytes);
    void SetKeyword(const KeywordRecord& keyword);
    // mode 0: Int32 when the value fits, else Int64; mode 1: Int32 from the
    // low 32 bits; any other mode: Int64.
    void FromInt64(int64_t value, int mode) noexcept {
        if (mode == 1 || (mode == 0 && value >= INT32_MIN && value <= INT32_MAX))
            SetInt32(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))));
        else
            SetInt64(value);
    }
    // Takes over the header (and its share of the element storage).
    ArrayValue& SetArray(ArrayValue array);
    // Designates `target`, which the holder keeps alive.
    void SetReference(Variant* target) noexcept;
    void SetObject(std::unique_ptr<ObjectPayload> object) noexcept;
    void SetStruct(std::unique_ptr<StructPayload> structure) noexcept;

    // ---- payload access (nullptr / empty when the type differs) ----
    const ArrayValue* AsArray() const noexcept { return type_ == VariantType::Array ? payload_.array : nullptr; }
    ArrayValue* AsArray() noexcept { return type_ == VariantType::Array ? payload_.array : nullptr; }
    Variant* ReferenceTarget() const noexcept { return type_ == VariantType::Reference ? payload_.reference : nullptr; }
    const ObjectPayload* AsObject() const noexcept { return type_ == VariantType::Object ? payload_.object : nullptr; }
    ObjectPayload* AsObject() noexcept { return type_ == VariantType::Object ? payload_.object : nullptr; }
    const StructPayload* AsStruct() const noexcept { return type_ == VariantType::DLLStruct ? payload_.structure : nullptr; }
    StructPayload* AsStruct() noexcept { return type_ == VariantType::DLLStruct ? payload_.structure : nullptr; }
    std::span<const uint8_t> BinaryBytes() const noexcept;
    int32_t KeywordId() const noexcept { return type_ == VariantType::Keyword ? payload_.keyword.id : 0; }

    // ---- conversions (the value keeps its type) ----
    // Inline for the type that needs no conversion.
    int32_t ToInt32() const noexcept { return type_ == VariantType::Int32 ? payload_.i32 : ConvertToInt32(); }
    int64_t ToInt64() const noexcept {
        return type_ == VariantType::Int64 ? payload_.i64
               : type_ == VariantType::Int32 ? payload_.i32
                                             : ConvertToInt64();
    }
    double ToDouble() const noexcept { return type_ == VariantType::Double ? payload_.d : ConvertToDouble(); }
    uint64_t ToPointer() const noexcept;
    bool IsTrue() const noexcept;
    // The String itself, or the cached text form of any other value; the
    // reference lasts until the value next changes.
    const Text& ToText() const;
    std::vector<uint8_t> ToBinary() const;
    int64_t ByteSize() const noexcept;

    // ---- turning the value itself into another type ----
    void MakeText();
    void MakeDouble() noexcept;
    void MakeBinary();
    // Turns the value into a String (MakeText) and appends `units`.
    void AppendText(std::u16string_view units);
    void AppendAsciiText(std::string_view ascii);
    // Turns the value into a Binary (MakeBinary) and appends `bytes`, which
    // may lie inside this value.
    void AppendBytes(std::span<const uint8_t> bytes);

private:
    union Payload {
        int32_t i32;
        int64_t i64;
        double d;
        uint64_t ptr;
        bool b;
        struct {
            int32_t id;
            int32_t numericValue;
        } keyword;  // the keyword's text lives in text_
        ArrayValue* array;
        Variant* reference;
        ObjectPayload* object;
        BinaryRecord* binary;
        StructPayload* structure;
    };

    static constexpr bool OwnsPayload(VariantType type) noexcept {
        return type == VariantType::Array || type == VariantType::Object || type == VariantType::DLLStruct ||
               type == VariantType::Binary;
    }
    void CopyOwnedPayload(const Variant& other);
    void ReleaseOwnedPayload() noexcept;
    void Swap(Variant& other) noexcept {
        std::swap(type_, other.type_);
        std::swap(payload_, other.payload_);
        std::swap(text_, other.text_);
    }
    // Releases the old value and sets the new tag; the caller fills the payload.
    void Become(VariantType type) noexcept {
        Clear();
        type_ = type;
    }
    int32_t ConvertToInt32() const noexcept;
    int64_t ConvertToInt64() const noexcept;
    double ConvertToDouble() const noexcept;
    Text MakeTextForm() const;

    VariantType type_ = VariantType::Int32;
    Payload payload_;
    mutable Text text_;
};

// The arguments of a built-in or a member call, in order.
using ArgumentList = std::vector<Variant>;

// An optional argument that is present and not the Default keyword.
inline bool Given(const ArgumentList& arguments, size_t index) {
    return index < arguments.size() && arguments[index].KeywordId() != KeywordRecord::kDefaultId;
}

}  // namespace korvex
