#include "interop/dispatch_object.h"

#include "interp/interpreter.h"

namespace korvex {

namespace {

// The IUnknown that COM promises is the same for every interface of one object.
IUnknown* Identity(IDispatch* dispatch) {
    IUnknown* unknown = nullptr;
    if (FAILED(dispatch->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)))) return dispatch;
    unknown->Release();  // only compared, never used
    return unknown;
}

}  // namespace

std::unique_ptr<ObjectPayload> DispatchObject::Clone() const {
    dispatch_->AddRef();
    return std::make_unique<DispatchObject>(dispatch_);
}

bool DispatchObject::IdenticalTo(const ObjectPayload& other) const {
    auto* dispatch = dynamic_cast<const DispatchObject*>(&other);
    return dispatch && Identity(dispatch_) == Identity(dispatch->dispatch_);
}

bool DispatchObject::Invoke(Interpreter& interp, MemberCall, std::u16string_view, std::span<Variant>, Variant&) {
    interp.SetErrorValue(1);
    return false;
}

}  // namespace korvex
