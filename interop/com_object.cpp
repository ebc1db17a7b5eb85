/*
 * Turns script member calls on an Object into IDispatch::Invoke calls, and For...In loops into
 * walks over an IEnumVARIANT. Invoke looks up the member's DISPID by name and asks FactsOf what
 * type information says about that member. InvokeArguments then converts the script arguments into
 * a reversed VARIANT array, with storage for [out] parameters, and IDispatch::Invoke is called.
 * Failures go to ReportComError; on success, [out] results are copied back into script variables.
 * Enumerate fetches the _NewEnum object and wraps its IEnumVARIANT as an IUnknown-held ComObject,
 * from which NextItem takes one item per call.
 */
#include "interop/com_object.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "interop/com_error.h"
#include "interop/com_interface.h"
#include "interop/com_type_info.h"
#include "interop/com_variant.h"
#include "platform/win32/wide_text.h"

namespace korvex {

namespace {

// The IUnknown that COM promises is the same for every interface of one object.
IUnknown* Identity(IUnknown* object) {
    IUnknown* unknown = nullptr;
    // A null object or a failed query yields the pointer that was given, so the comparison then
    // falls back to the raw interface pointers.
    if (!object || FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)))) return object;
    unknown->Release();  // only compared, never used
    return unknown;
}

// Only these two VARIANT types count as carrying an interface; an Object holding anything else has
// none for invocation, identity or PointerWord.
IUnknown* InterfaceOf(const VARIANT& held) {
    return held.vt == VT_DISPATCH || held.vt == VT_UNKNOWN ? held.punkVal : nullptr;
}

// What the type information says about one member.
struct MemberFacts {
    bool plainFunction = false;  // a method, never a property
    bool returnsNothing = false;
    std::vector<VARTYPE> outTypes;  // per parameter: the type of an [out] one, else VT_EMPTY
};

// A pointer type is followed one level. Automation scalar, string, variant and interface types
// keep their own type, and anything else goes as a VARIANT. For example, an [out] long* (VT_PTR to
// VT_I4) gives VT_I4, while an [out] SAFEARRAY* gives VT_VARIANT.
VARTYPE OutParameterType(const ELEMDESC& parameter) {
    if (!(parameter.paramdesc.wParamFlags & PARAMFLAG_FOUT)) return VT_EMPTY;
    const TYPEDESC* type = &parameter.tdesc;
    if (type->vt == VT_PTR) type = type->lptdesc;
    switch (type->vt) {
        case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8:
        case VT_INT: case VT_UINT: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BSTR:
        case VT_BOOL: case VT_VARIANT: case VT_DISPATCH: case VT_UNKNOWN: case VT_ERROR: return type->vt;
        default: return VT_VARIANT;
    }
}

// A described interface answers first, and only the call kind is taken from the caller. Otherwise
// the dispatch type information is scanned for the first FUNCDESC whose memid equals id and that
// is a method or property getter. plainFunction and returnsNothing can only be true for a method
// call, so a property-style read always asks for a result and uses METHOD|PROPERTYGET.
MemberFacts FactsOf(IDispatch* dispatch, DISPID id, bool call) {
    MemberFacts facts;
    if (DescribedOutTypes(dispatch, id, facts.outTypes)) {
        facts.plainFunction = call;
        return facts;
    }
    // Without type information all facts stay at their defaults: no [out] parameters, a result
    // requested, and both METHOD and PROPERTYGET in the invoke kind.
    ITypeInfo* info = DispatchTypeInfo(dispatch);
    if (!info) return facts;
    TYPEATTR* attributes = nullptr;
    if (SUCCEEDED(info->GetTypeAttr(&attributes))) {
        for (UINT i = 0; i < attributes->cFuncs; ++i) {
            FUNCDESC* function = nullptr;
            if (FAILED(info->GetFuncDesc(i, &function))) continue;
            bool match = function->memid == id &&
                         (function->invkind == INVOKE_FUNC || function->invkind == INVOKE_PROPERTYGET);
            if (match) {
                facts.plainFunction = call && function->invkind == INVOKE_FUNC;
                facts.returnsNothing = call && function->elemdescFunc.tdesc.vt == VT_VOID;
                // A member with more than 32 parameters records no [out] types, so all its
                // arguments go by value.
                if (function->cParams <= 32) {
                    for (SHORT p = 0; p < function->cParams; ++p)
                        facts.outTypes.push_back(OutParameterType(function->lprgelemdescParam[p]));
                }
            }
            info->ReleaseFuncDesc(function);
            if (match) break;
        }
        info->ReleaseTypeAttr(attributes);
    }
    info->Release();
    return facts;
}

// The arguments as IDispatch::Invoke takes them: converted, in reverse
// order; [out] parameters point to storage of their declared type.
class InvokeArguments {
public:
    // values_ is filled back to front because DISPPARAMS lists arguments last-first. storage_ and
    // byReference_ stay in script order, so WriteBack can index them by script position. For
    // example, arguments a, b, c land in values_ as c, b, a, while b's storage is storage_[1].
    InvokeArguments(std::span<Variant> arguments, const MemberFacts& facts)
        : values_(arguments.size()), storage_(arguments.size()), byReference_(arguments.size(), false) {
        size_t count = arguments.size();
        for (size_t i = 0; i < count; ++i) {
            VARIANT& slot = values_[count - 1 - i];
            VariantInit(&slot);
            VariantInit(&storage_[i]);
            // Arguments beyond the known parameters default to VT_EMPTY and go by value.
            VARTYPE out = i < facts.outTypes.size() ? facts.outTypes[i] : VARTYPE{VT_EMPTY};
            if (out == VT_EMPTY) {
                ToComVariant(arguments[i], slot);
                continue;
            }
            byReference_[i] = true;
            VARIANT& store = storage_[i];
            ToComVariant(arguments[i], store);
            // A VARIANT [out] parameter points at the whole storage VARIANT, so the callee may
            // change its type.
            if (out == VT_VARIANT) {
                slot.vt = VT_VARIANT | VT_BYREF;
                slot.pvarVal = &store;
                continue;
            }
            // A value that cannot be coerced to the declared type is replaced by a zeroed value of
            // that type, so the callee receives storage of the type it declared.
            if (FAILED(VariantChangeType(&store, &store, 0, out))) {
                VariantClear(&store);
                store.vt = out;
                store.llVal = 0;
            }
            slot.vt = out | VT_BYREF;
            slot.byref = &store.llVal;  // every scalar member starts at the same place
        }
    }
    // By-reference slots point into storage_ and own nothing, so only by-value slots are cleared
    // here. storage_ is cleared in full, including whatever the callee wrote into it.
    ~InvokeArguments() {
        for (VARIANT& value : values_)
            if (!(value.vt & VT_BYREF)) VariantClear(&value);
        for (VARIANT& value : storage_) VariantClear(&value);
    }
    InvokeArguments(const InvokeArguments&) = delete;
    InvokeArguments& operator=(const InvokeArguments&) = delete;

    // The named pointer is stored in the DISPPARAMS, as values_ is, so both must stay alive until
    // Invoke returns.
    DISPPARAMS Parameters(DISPID* named) {
        return {values_.data(), named, static_cast<UINT>(values_.size()), named ? 1u : 0u};
    }

    // What the callee left in the [out] parameters goes to the script
    // variables given for them; every other argument is left alone.
    void WriteBack(std::span<Variant> arguments) {
        for (size_t i = 0; i < arguments.size(); ++i) {
            Variant* target = arguments[i].ReferenceTarget();
            // Only arguments passed as [out] whose script value is a reference are written. A
            // chain of references is followed to the final variable.
            if (!byReference_[i] || !target) continue;
            while (target->ReferenceTarget()) target = target->ReferenceTarget();
            Variant value;
            FromComVariant(storage_[i], value);
            *target = std::move(value);
        }
    }

private:
    std::vector<VARIANT> values_;
    std::vector<VARIANT> storage_;
    std::vector<bool> byReference_;
};

// Owns the EXCEPINFO that Invoke may fill. It is zeroed first, so the destructor frees null
// strings when nothing was written. Filled runs the deferred fill-in callback before the fields
// are read.
class ExceptionInfo {
public:
    ExceptionInfo() { std::memset(&info_, 0, sizeof info_); }
    ~ExceptionInfo() {
        SysFreeString(info_.bstrSource);
        SysFreeString(info_.bstrDescription);
        SysFreeString(info_.bstrHelpFile);
    }
    ExceptionInfo(const ExceptionInfo&) = delete;
    ExceptionInfo& operator=(const ExceptionInfo&) = delete;
    EXCEPINFO* get() { return &info_; }
    const EXCEPINFO* Filled() {
        if (info_.pfnDeferredFillIn) info_.pfnDeferredFillIn(&info_);
        return &info_;
    }

private:
    EXCEPINFO info_;
};

}  // namespace

// No AddRef happens here; the destructor's VariantClear releases the reference handed over.
std::unique_ptr<ComObject> ComObject::Adopt(IUnknown* unknown, VARTYPE type) {
    auto object = std::make_unique<ComObject>();
    object->held_.vt = type;
    object->held_.punkVal = unknown;
    return object;
}

const VARIANT* ComObject::HeldBy(const Variant& value) {
    auto* object = dynamic_cast<const ComObject*>(value.AsObject());
    return object ? &object->held_ : nullptr;
}

// QueryInterface adds the reference the caller must release. A non-Object value, or one holding no
// interface, leaves dispatch null.
IDispatch* ComObject::DispatchOf(const Variant& value) {
    const VARIANT* held = HeldBy(value);
    IUnknown* unknown = held ? InterfaceOf(*held) : nullptr;
    IDispatch* dispatch = nullptr;
    if (unknown && FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) return nullptr;
    return dispatch;
}

// VariantCopy adds a reference to a held interface, so the copy and the original each own one. A
// failed copy yields nullptr.
std::unique_ptr<ObjectPayload> ComObject::Clone() const {
    auto copy = std::make_unique<ComObject>();
    if (FAILED(VariantCopy(&copy->held_, const_cast<VARIANT*>(&held_)))) return nullptr;
    return copy;
}

// Two Objects are identical when their IUnknown identities match. An Object holding no interface
// is identical to nothing, not even another empty Object.
bool ComObject::IdenticalTo(const ObjectPayload& other) const {
    auto* object = dynamic_cast<const ComObject*>(&other);
    if (!object) return false;
    IUnknown* mine = InterfaceOf(held_);
    return mine && Identity(mine) == Identity(InterfaceOf(object->held_));
}

// Zero when no interface-typed value is held.
uint64_t ComObject::PointerWord() const { return reinterpret_cast<uint64_t>(InterfaceOf(held_)); }

bool ComObject::Invoke(Interpreter& interp, MemberCall call, std::u16string_view name, std::span<Variant> arguments,
                       Variant& result) {
    IUnknown* unknown = InterfaceOf(held_);
    if (!unknown) {
        ReportComError(interp, 1, u"NULL Pointer assignment");
        return false;
    }
    IDispatch* dispatch = nullptr;
    if (FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
        ReportComError(interp, 2, u"Not an Object type");
        return false;
    }
    // An empty name invokes the default member.
    DISPID id = DISPID_VALUE;
    if (!name.empty()) {
        std::wstring wide = platform::WideString(name);
        LPOLESTR names[] = {wide.data()};
        HRESULT found = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        if (FAILED(found)) {
            dispatch->Release();
            ReportComError(interp, found);
            return false;
        }
    }
    bool put = call == MemberCall::PropertyPut;
    // Property puts skip type information, so they get no [out] parameters and request no result.
    MemberFacts facts = put ? MemberFacts{} : FactsOf(dispatch, id, call == MemberCall::Method);
    WORD kind = facts.plainFunction ? DISPATCH_METHOD : DISPATCH_METHOD | DISPATCH_PROPERTYGET;
    // For a put, the assigned value is the last argument; an Object value chooses PUTREF.
    if (put) kind = arguments.back().Type() == VariantType::Object ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
    InvokeArguments converted(arguments, facts);
    // The last script argument sits at values_[0], which is the slot DISPID_PROPERTYPUT names as
    // the assigned value.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS parameters = converted.Parameters(put ? &named : nullptr);
    VARIANT value;
    VariantInit(&value);
    ExceptionInfo exception;
    UINT badArgument = 0;
    HRESULT outcome = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters,
                                       facts.returnsNothing || put ? nullptr : &value, exception.get(), &badArgument);
    // When the server does not find the chosen put kind, the other kind is tried once with the
    // same converted arguments.
    if (put && outcome == DISP_E_MEMBERNOTFOUND) {
        kind = kind == DISPATCH_PROPERTYPUT ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
        outcome = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters, nullptr, exception.get(),
                                   &badArgument);
    }
    dispatch->Release();
    if (FAILED(outcome)) {
        VariantClear(&value);
        // Exception details are passed only for DISP_E_EXCEPTION, after any deferred fill-in has
        // run.
        ReportComError(interp, outcome, {}, outcome == DISP_E_EXCEPTION ? exception.Filled() : nullptr);
        return false;
    }
    // Success resets the interpreter's error value before the result and [out] values are handed
    // back.
    interp.SetErrorValue(0);
    if (!put) FromComVariant(value, result);
    VariantClear(&value);
    // WriteBack must run before converted is destroyed, since the [out] values live in its
    // storage.
    converted.WriteBack(arguments);
    return true;
}

// Only an IDispatch-held Object can be enumerated. The enumerator member is looked up as _NewEnum,
// then as get__NewEnum, and falls back to DISPID_NEWENUM when neither resolves.
bool ComObject::Enumerate(Interpreter& interp, Variant& enumerator) {
    IDispatch* dispatch = held_.vt == VT_DISPATCH ? held_.pdispVal : nullptr;
    if (!dispatch) {
        ReportComError(interp, 2, u"Null Object assignment in FOR..IN loop");
        return false;
    }
    DISPID id = DISPID_NEWENUM;
    for (const wchar_t* name : {L"_NewEnum", L"get__NewEnum"}) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        if (SUCCEEDED(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id))) break;
        // A failed lookup may have written to id, so it is reset before the next name is tried.
        id = DISPID_NEWENUM;
    }
    DISPPARAMS none{};
    VARIANT value;
    VariantInit(&value);
    ExceptionInfo exception;
    HRESULT outcome = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                       &none, &value, exception.get(), nullptr);
    IUnknown* source = SUCCEEDED(outcome) && (value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH) ? value.punkVal : nullptr;
    IEnumVARIANT* items = nullptr;
    // A successful call whose result offers no IEnumVARIANT becomes E_NOINTERFACE and is reported
    // as a failure.
    if (SUCCEEDED(outcome) && (!source || FAILED(source->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items)))))
        outcome = E_NOINTERFACE;
    // Clearing value releases the returned object; items keeps the reference gained from
    // QueryInterface.
    VariantClear(&value);
    if (FAILED(outcome)) {
        ReportComError(interp, outcome, {}, outcome == DISP_E_EXCEPTION ? exception.Filled() : nullptr);
        return false;
    }
    // The enumerator is held as VT_UNKNOWN, the form NextItem checks for, and it takes over the
    // query's reference.
    enumerator.SetObject(Adopt(items, VT_UNKNOWN));
    return true;
}

// Each call queries IEnumVARIANT again and fetches one item. False ends the loop: S_FALSE, or any
// fetch count other than one, means no more items and reports no error.
bool ComObject::NextItem(Interpreter& interp, Variant& item) {
    IUnknown* unknown = held_.vt == VT_UNKNOWN ? held_.punkVal : nullptr;
    IEnumVARIANT* items = nullptr;
    if (!unknown || FAILED(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items)))) {
        ReportComError(interp, 2, u"Incorrect Object type in FOR..IN loop");
        return false;
    }
    VARIANT next;
    VariantInit(&next);
    ULONG fetched = 0;
    HRESULT outcome = items->Next(1, &next, &fetched);
    items->Release();
    if (outcome != S_OK || fetched != 1) {
        VariantClear(&next);
        return false;
    }
    FromComVariant(next, item);
    VariantClear(&next);
    return true;
}

}  // namespace korvex
