/*
 * Reads COM type information to find an object's dispatch-side ITypeInfo, the coclass it belongs
 * to, that coclass's default event interface, and an interface picked by name or IID from the same
 * type library. A returned ITypeInfo carries a reference the caller releases, and nullptr means
 * the information was missing. TYPEATTRs, type libraries and intermediate types fetched along the
 * way are released before returning. CoClassInfo and NamedInterfaceInfo both start from the type
 * library containing the object's first type info.
 */
#include "interop/com_type_info.h"

#include <windows.h>

#include <ocidl.h>

#include <string>

#include "platform/win32/wide_text.h"

namespace korvex {

ITypeInfo* DispatchTypeInfo(IDispatch* dispatch) {
    UINT count = 0;
    ITypeInfo* info = nullptr;
    if (FAILED(dispatch->GetTypeInfoCount(&count)) || count == 0 ||
        FAILED(dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) || !info)
        return nullptr;
    TYPEATTR* attributes = nullptr;
    // When the attributes cannot be read, the first type is returned unchanged.
    if (FAILED(info->GetTypeAttr(&attributes))) return info;
    bool dual = attributes->typekind == TKIND_INTERFACE && (attributes->wTypeFlags & TYPEFLAG_FDUAL);
    info->ReleaseTypeAttr(attributes);
    HREFTYPE reference;
    ITypeInfo* dispatchPart = nullptr;
    // For a dual interface, implemented-type index -1 yields its dispatch half. Its members are
    // then described with dispatch invoke kinds, which FactsOf compares against.
    if (dual && SUCCEEDED(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference)) &&
        SUCCEEDED(info->GetRefTypeInfo(reference, &dispatchPart))) {
        info->Release();
        return dispatchPart;
    }
    return info;
}

bool TypeGuid(ITypeInfo* info, GUID& guid) {
    TYPEATTR* attributes = nullptr;
    if (!info || FAILED(info->GetTypeAttr(&attributes))) return false;
    guid = attributes->guid;
    info->ReleaseTypeAttr(attributes);
    return true;
}

namespace {

// The type reached through implemented-type `index` of `info`.
ITypeInfo* ImplementedType(ITypeInfo* info, UINT index) {
    HREFTYPE reference;
    ITypeInfo* implemented = nullptr;
    if (FAILED(info->GetRefTypeOfImplType(index, &reference)) ||
        FAILED(info->GetRefTypeInfo(reference, &implemented)))
        return nullptr;
    return implemented;
}

// Whether the coclass `info` lists the interface `wanted` among its own.
bool Implements(ITypeInfo* coclass, const GUID& wanted) {
    TYPEATTR* attributes = nullptr;
    if (FAILED(coclass->GetTypeAttr(&attributes))) return false;
    bool found = false;
    for (UINT i = 0; i < attributes->cImplTypes && !found; ++i) {
        ITypeInfo* implemented = ImplementedType(coclass, i);
        GUID guid;
        found = implemented && TypeGuid(implemented, guid) && IsEqualGUID(guid, wanted);
        if (implemented) implemented->Release();
    }
    coclass->ReleaseTypeAttr(attributes);
    return found;
}

}  // namespace

ITypeInfo* CoClassInfo(IDispatch* dispatch) {
    IProvideClassInfo* provider = nullptr;
    ITypeInfo* coclass = nullptr;
    // IProvideClassInfo answers directly when the object supports it. Otherwise the coclass is
    // searched for in the type library.
    if (SUCCEEDED(dispatch->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&provider)))) {
        HRESULT got = provider->GetClassInfo(&coclass);
        provider->Release();
        if (SUCCEEDED(got) && coclass) return coclass;
    }
    ITypeInfo* own = nullptr;
    UINT count = 0;
    if (FAILED(dispatch->GetTypeInfoCount(&count)) || count == 0 ||
        FAILED(dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, &own)) || !own)
        return nullptr;
    GUID wanted;
    ITypeLib* library = nullptr;
    UINT unused;
    // Without the type's GUID or its containing library, there is nothing to search.
    bool known = TypeGuid(own, wanted) && SUCCEEDED(own->GetContainingTypeLib(&library, &unused));
    own->Release();
    if (!known) return nullptr;
    UINT types = library->GetTypeInfoCount();
    // The first coclass listing the object's interface GUID wins; each non-matching candidate is
    // released.
    for (UINT i = 0; i < types && !coclass; ++i) {
        TYPEKIND kind;
        ITypeInfo* candidate = nullptr;
        if (FAILED(library->GetTypeInfoType(i, &kind)) || kind != TKIND_COCLASS ||
            FAILED(library->GetTypeInfo(i, &candidate)))
            continue;
        if (Implements(candidate, wanted)) coclass = candidate;
        else candidate->Release();
    }
    library->Release();
    return coclass;
}

ITypeInfo* DefaultSourceInfo(ITypeInfo* coclass) {
    TYPEATTR* attributes = nullptr;
    if (FAILED(coclass->GetTypeAttr(&attributes))) return nullptr;
    ITypeInfo* source = nullptr;
    // Only an interface flagged both source and default counts; the first such one is returned
    // with its own reference.
    for (UINT i = 0; i < attributes->cImplTypes && !source; ++i) {
        INT flags = 0;
        if (SUCCEEDED(coclass->GetImplTypeFlags(i, &flags)) && (flags & IMPLTYPEFLAG_FSOURCE) &&
            (flags & IMPLTYPEFLAG_FDEFAULT))
            source = ImplementedType(coclass, i);
    }
    coclass->ReleaseTypeAttr(attributes);
    return source;
}

ITypeInfo* NamedInterfaceInfo(IDispatch* dispatch, std::u16string_view name) {
    ITypeInfo* own = nullptr;
    UINT count = 0;
    if (FAILED(dispatch->GetTypeInfoCount(&count)) || count == 0 ||
        FAILED(dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, &own)) || !own)
        return nullptr;
    ITypeLib* library = nullptr;
    UINT unused;
    HRESULT contained = own->GetContainingTypeLib(&library, &unused);
    own->Release();
    if (FAILED(contained)) return nullptr;
    std::wstring wide = platform::WideString(name);
    ITypeInfo* found = nullptr;
    IID iid;
    // A leading brace selects lookup by IID. A string that does not parse as an IID finds nothing.
    if (!wide.empty() && wide[0] == L'{') {
        if (SUCCEEDED(IIDFromString(wide.c_str(), &iid))) library->GetTypeInfoOfGuid(iid, &found);
    } else {
        UINT types = library->GetTypeInfoCount();
        // GetDocumentation with index i gives the name of type i. Names are compared ignoring
        // case, and the first match wins.
        for (UINT i = 0; i < types && !found; ++i) {
            BSTR typeName = nullptr;
            if (FAILED(library->GetDocumentation(static_cast<INT>(i), &typeName, nullptr, nullptr, nullptr))) continue;
            if (typeName && lstrcmpiW(typeName, wide.c_str()) == 0) library->GetTypeInfo(i, &found);
            SysFreeString(typeName);
        }
    }
    library->Release();
    return found;
}

}  // namespace korvex
