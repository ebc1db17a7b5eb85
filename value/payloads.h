// The payloads of Object and DLLStruct values. The value layer treats them as
// opaque: the COM and C-structure code derives from these classes, and a
// Variant copies, releases and compares them only through the calls below.
// The evaluator reaches an Object's members through Invoke.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace korvex {

class Interpreter;
class Variant;

// How a member is reached, as IDispatch tells the kinds apart.
enum class MemberCall : uint8_t {
    Method,       // obj.name(args), or obj(args) for the default member
    PropertyGet,  // obj.name
    PropertyPut,  // obj.name = value, obj.name(args) = value: the value is the last argument
};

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
    // One member step: reads, calls or sets the member `name` (empty: the
    // default member) with `arguments`, and leaves what it gave in `result`
    // (unchanged by a put). An argument that is a Reference designates the
    // script variable given as it, which an out-parameter may write. False when the step failed: the object has set
    // @error, or reported the error that stops the script.
    virtual bool Invoke(Interpreter& interp, MemberCall call, std::u16string_view name, std::span<Variant> arguments,
                        Variant& result) = 0;
    // For...In over the object: puts an enumerator (an Object) of its items
    // into `enumerator`. False when it has none (the object has reported
    // why, if it is an error): the loop is passed over.
    virtual bool Enumerate(Interpreter&, Variant&) { return false; }
    // On an enumerator: the next item into `item`; false after the last one,
    // or when the step failed (reported).
    virtual bool NextItem(Interpreter&, Variant&) { return false; }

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
