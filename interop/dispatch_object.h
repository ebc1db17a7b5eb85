// DispatchObject: an Object value over an IDispatch interface that a native
// call handed back. It holds one reference of its own and compares by COM
// identity; calling its members is COM automation's work, which this value
// does not do: a member step fails with @error 1.
#pragma once

#include <oaidl.h>

#include <memory>

#include "value/payloads.h"

namespace korvex {

class DispatchObject : public ObjectPayload {
public:
    // Takes over a reference the caller holds.
    explicit DispatchObject(IDispatch* dispatch) : dispatch_(dispatch) {}
    ~DispatchObject() override { dispatch_->Release(); }
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    std::unique_ptr<ObjectPayload> Clone() const override;
    bool IdenticalTo(const ObjectPayload& other) const override;
    uint64_t PointerWord() const override { return reinterpret_cast<uint64_t>(dispatch_); }
    bool Invoke(Interpreter& interp, MemberCall call, std::u16string_view name, std::span<Variant> arguments,
                Variant& result) override;

private:
    IDispatch* dispatch_;
};

}  // namespace korvex
