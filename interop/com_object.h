// ComObject: the Object value, an automation VARIANT of its own (normally an
// IDispatch; enumerators are held as IUnknown). Copies add a reference;
// member steps go through IDispatch::Invoke, and For...In walks the object's
// IEnumVARIANT.
#pragma once

#include <oaidl.h>

#include <memory>

#include "value/payloads.h"
#include "value/variant.h"

namespace korvex {

class ComObject : public ObjectPayload {
public:
    ComObject() { VariantInit(&held_); }
    ~ComObject() override { VariantClear(&held_); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    // An Object over `unknown`, taking over the reference the caller holds.
    static std::unique_ptr<ComObject> Adopt(IUnknown* unknown, VARTYPE type = VT_DISPATCH);
    // The VARIANT an Object holds; nullptr for other values.
    static const VARIANT* HeldBy(const Variant& value);
    // The IDispatch of an Object with its own reference; nullptr when none.
    static IDispatch* DispatchOf(const Variant& value);

    VARIANT& Held() { return held_; }

    std::unique_ptr<ObjectPayload> Clone() const override;
    bool IdenticalTo(const ObjectPayload& other) const override;
    uint64_t PointerWord() const override;
    bool Invoke(Interpreter& interp, MemberCall call, std::u16string_view name, std::span<Variant> arguments,
                Variant& result) override;
    bool Enumerate(Interpreter& interp, Variant& enumerator) override;
    bool NextItem(Interpreter& interp, Variant& item) override;

private:
    VARIANT held_;
};

}  // namespace korvex
