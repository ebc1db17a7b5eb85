// Variant: the type tag, copying, releasing and the setters.
#include "value/variant.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "value/array.h"
#include "value/payloads.h"

namespace korvex {

// A Binary's bytes. An empty one still owns one zero byte, so `bytes` is
// always a valid address.
struct BinaryRecord {
    // Held as int32_t. Allocate refuses any count above INT32_MAX, so the narrowing cast that
    // fills this field never drops bits.
    int32_t size;
    // Declared with one element. Allocate sizes the block from the offset of this field, so the
    // bytes continue past the struct's nominal end.
    uint8_t bytes[1];

    static BinaryRecord* Allocate(size_t count) {
        // The check comes before any allocation, so an oversized request fails at once, like an
        // out-of-memory.
        if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max())) FailAllocation();
        // calloc zeroes the whole block, which is why SetBinary(count) hands out zero bytes. A
        // count of 0 still allocates one byte, so `bytes` stays a valid address while `size` is 0.
        auto* record = static_cast<BinaryRecord*>(std::calloc(1, offsetof(BinaryRecord, bytes) + (count ? count : 1)));
        if (!record) FailAllocation();
        record->size = static_cast<int32_t>(count);
        return record;
    }
};

// Tag plus padding, payload and Text come to three 8-byte words. The build stops if any member
// grows, for example if Text gained a second word.
static_assert(sizeof(Variant) == 24, "a Variant is a tag, an 8-byte payload and a Text");

const KeywordRecord& KeywordRecord::Default() {
    // Built once, on the first call. Given() tells an omitted argument by comparing KeywordId with
    // kDefaultId.
    static const KeywordRecord record{kDefaultId, -1, Text(u"Default")};
    return record;
}

const KeywordRecord& KeywordRecord::Null() {
    // The empty Text owns no block, so the Null keyword allocates nothing.
    static const KeywordRecord record{kNullId, 0, Text()};
    return record;
}

std::u16string_view Variant::TypeNameOf(int32_t tag) noexcept {
    static constexpr std::u16string_view kNames[] = {
        u"Unknown", u"Int32", u"Int64", u"Double", u"String", u"Array", u"Reference",
        u"Ptr", u"Object", u"Bool", u"Keyword", u"Binary", u"DLLStruct",
    };
    // The names follow the VariantType numbering, so a tag indexes the table directly. Any tag
    // outside 1..12, including 0 and negatives, gets index 0, "Unknown", and never reads past the
    // table.
    return tag >= 1 && tag <= 12 ? kNames[tag] : kNames[0];
}

void Variant::CopyOwnedPayload(const Variant& other) {
    // Reached only when OwnsPayload(other.type_) holds; the copy constructor has already copied
    // type_ and text_. Zeroing first means any type without a case here leaves a 0 payload.
    payload_.i64 = 0;
    switch (other.type_) {
        case VariantType::Array:
            payload_.array = new ArrayValue(*other.payload_.array);
            break;
        case VariantType::Object:
            // A null object or struct stays null. Clone's unique_ptr is released into the raw
            // payload, which ReleaseOwnedPayload deletes later.
            payload_.object = other.payload_.object ? other.payload_.object->Clone().release() : nullptr;
            break;
        case VariantType::DLLStruct:
            payload_.structure = other.payload_.structure ? other.payload_.structure->Clone().release() : nullptr;
            break;
        case VariantType::Binary: {
            int32_t size = other.payload_.binary->size;
            // Allocate may end in FailAllocation. With the handler throwing std::bad_alloc, the
            // half-built copy never finishes construction.
            payload_.binary = BinaryRecord::Allocate(static_cast<size_t>(size));
            std::memcpy(payload_.binary->bytes, other.payload_.binary->bytes, static_cast<size_t>(size));
            break;
        }
        default: break;
    }
}

// Both assignments build the new value before the old one goes: the source
// may live inside the destination (an element of the array being replaced).
Variant& Variant::operator=(const Variant& other) {
    if (this != &other) {
        // If building the copy throws, *this is left untouched. The old value moves into `copy`
        // and is released when `copy` is destroyed at the end of this block.
        Variant copy(other);
        Swap(copy);
    }
    return *this;
}

void Variant::ReleaseOwnedPayload() noexcept {
    // Detach first, so that whatever the release destroys sees a settled value.
    VariantType type = type_;
    Payload payload = payload_;
    type_ = VariantType::Int32;
    payload_.i64 = 0;
    text_.Clear();
    switch (type) {
        // Each case takes the pointer from the local copy. The member has already been reset to
        // Int32 0.
        case VariantType::Array: delete payload.array; break;
        case VariantType::Object: delete payload.object; break;
        case VariantType::DLLStruct: delete payload.structure; break;
        case VariantType::Binary: std::free(payload.binary); break;
        default: break;
    }
}

void Variant::SetPtr(uint64_t value) noexcept {
    Become(VariantType::Ptr);
    // Ptr owns nothing, so copying a Ptr variant copies only the number.
    payload_.ptr = value;
}

void Variant::SetText(Text text) noexcept {
    Become(VariantType::String);
    text_ = std::move(text);
}

uint8_t* Variant::SetBinary(size_t count) {
    // The record is allocated before Become. If allocation fails, the old value is still intact.
    BinaryRecord* record = BinaryRecord::Allocate(count);
    Become(VariantType::Binary);
    payload_.binary = record;
    return record->bytes;
}

void Variant::SetBinary(std::span<const uint8_t> bytes) {
    BinaryRecord* record = BinaryRecord::Allocate(bytes.size());
    // An empty span's data() need not point anywhere, so memcpy runs only when there are bytes.
    if (!bytes.empty()) std::memcpy(record->bytes, bytes.data(), bytes.size());
    Become(VariantType::Binary);
    payload_.binary = record;
}

void Variant::SetKeyword(const KeywordRecord& keyword) {
    // Copying the Text shares its block instead of copying units. Every field is taken into locals
    // before Become clears this value and its text.
    Text text = keyword.text;
    int32_t id = keyword.id, numericValue = keyword.numericValue;
    Become(VariantType::Keyword);
    payload_.keyword.id = id;
    payload_.keyword.numericValue = numericValue;
    text_ = std::move(text);
}

ArrayValue& Variant::SetArray(ArrayValue array) {
    auto* header = new ArrayValue(std::move(array));
    Become(VariantType::Array);
    payload_.array = header;
    return *header;
}

// A Reference does not own its target. OwnsPayload excludes it, so Clear never deletes the target
// and copies only duplicate the pointer.
void Variant::SetReference(Variant* target) noexcept {
    Become(VariantType::Reference);
    payload_.reference = target;
}

void Variant::SetObject(std::unique_ptr<ObjectPayload> object) noexcept {
    // A null object is allowed; copying and ToPointer both handle a null Object payload.
    Become(VariantType::Object);
    payload_.object = object.release();
}

void Variant::SetStruct(std::unique_ptr<StructPayload> structure) noexcept {
    Become(VariantType::DLLStruct);
    payload_.structure = structure.release();
}

std::span<const uint8_t> Variant::BinaryBytes() const noexcept {
    if (type_ != VariantType::Binary) return {};
    return {payload_.binary->bytes, static_cast<size_t>(payload_.binary->size)};
}

int64_t Variant::ByteSize() const noexcept {
    switch (type_) {
        case VariantType::Int32: return 4;
        case VariantType::Int64:
        case VariantType::Double:
        case VariantType::Ptr: return 8;
        // Two bytes per unit plus the terminator, so "abc" gives 8. Keyword, Array, Reference and
        // Object give 0.
        case VariantType::String: return 2 * static_cast<int64_t>(text_.size()) + 2;
        case VariantType::Bool: return 1;
        case VariantType::Binary: return payload_.binary->size;
        case VariantType::DLLStruct: return payload_.structure ? payload_.structure->ByteSize() : 0;
        default: return 0;
    }
}

void Variant::MakeText() {
    if (type_ == VariantType::String) return;
    // A Keyword keeps its own text_, so it becomes a String of that text: "Default", or empty for
    // Null.
    SetText(ToText());  // the cached form becomes the value without copying units
}

void Variant::MakeDouble() noexcept {
    if (type_ != VariantType::Double) SetDouble(ToDouble());
}

void Variant::MakeBinary() {
    if (type_ != VariantType::Binary) SetBinary(ToBinary());
}

void Variant::AppendText(std::u16string_view units) {
    MakeText();
    // A number first becomes its text form, so Int32 5 with "x" appended gives "5x". Text::Append
    // fails past kMaxLength.
    text_.Append(units);
}

void Variant::AppendAsciiText(std::string_view ascii) {
    MakeText();
    text_.AppendAscii(ascii);
}

void Variant::AppendBytes(std::span<const uint8_t> bytes) {
    MakeBinary();
    std::span<const uint8_t> own = BinaryBytes();
    // A new record holds old and new bytes together. A total above INT32_MAX fails here, before
    // this value changes.
    BinaryRecord* record = BinaryRecord::Allocate(own.size() + bytes.size());
    if (!own.empty()) std::memcpy(record->bytes, own.data(), own.size());
    if (!bytes.empty()) std::memcpy(record->bytes + own.size(), bytes.data(), bytes.size());
    Become(VariantType::Binary);  // `bytes` may point into the old record: copied above, freed only now
    payload_.binary = record;
}

}  // namespace korvex
