// The payloads of Object and DLLStruct values. The value layer treats them as
// opaque: the COM and C-structure code derives from these classes, and a
// Variant copies, releases and compares them only through the calls below.
#pragma once

#include <cstdint>
#include <memory>

namespace korvex {

// An Object value: a COM automation value held by the Variant.
class ObjectPayload {
public:
    virtual ~ObjectPayload() = default;
    // A copy that holds its own reference to the same COM value. May return
    // nullptr when the copy fails; the new Object then holds nothing and
    // equals nothing.
    virtual std::unique_ptr<ObjectPayload> Clone() const = 0;
    // True when both hold the very same COM value (the `=` of two Objects).
    virtual bool IdenticalTo(const ObjectPayload& other) const = 0;
    // The data word of the COM value (the interface pointer), for ToPointer.
    virtual uint64_t PointerWord() const = 0;

protected:
    ObjectPayload() = default;
    ObjectPayload(const ObjectPayload&) = default;
    ObjectPayload& operator=(const ObjectPayload&) = default;
};

// A DLLStruct value: a structure definition and its (shared) data block.
class StructPayload {
public:
    virtual ~StructPayload() = default;
    // A new structure object with its own copy of the definition that shares
    // the data block.
    virtual std::unique_ptr<StructPayload> Clone() const = 0;
    // The size of the structure in bytes.
    virtual int64_t ByteSize() const = 0;

protected:
    StructPayload() = default;
    StructPayload(const StructPayload&) = default;
    StructPayload& operator=(const StructPayload&) = default;
};

}  // namespace korvex
