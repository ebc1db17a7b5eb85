// What an object's type information tells: its dispatch view, its coclass,
// and the interfaces of its type library.
#pragma once

#include <oaidl.h>

#include <string_view>

namespace korvex {

// The dispatch view of the object's type (a dual interface followed to its
// dispatch part); nullptr without type information. The caller releases it.
ITypeInfo* DispatchTypeInfo(IDispatch* dispatch);

// The coclass the object is an instance of: from IProvideClassInfo, or the
// coclass of its type library that implements its interface. nullptr when
// neither tells. The caller releases it.
ITypeInfo* CoClassInfo(IDispatch* dispatch);

// The coclass's default source (event) interface; nullptr when it has none.
ITypeInfo* DefaultSourceInfo(ITypeInfo* coclass);

// The interface named by `name` (a type name, case ignored, or an IID in
// braces) in the object's type library; nullptr when it has none such.
ITypeInfo* NamedInterfaceInfo(IDispatch* dispatch, std::u16string_view name);

// The GUID of a type; false when it cannot be read.
bool TypeGuid(ITypeInfo* info, GUID& guid);

}  // namespace korvex
