// ObjCreateInterface: a raw interface as an Object, and with a description
// of its methods an IDispatch that calls them by vtable slot.
#pragma once

#include <oaidl.h>

#include <vector>

#include "interp/interpreter.h"

namespace korvex {

// ObjCreateInterface(class_or_pointer, iid[, description[, queryInterface]]).
int ObjCreateInterfaceBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result);

// The types of the by-reference parameters of method `id` (VT_EMPTY for the
// others) when `dispatch` is a described interface; false for any other object.
bool DescribedOutTypes(IDispatch* dispatch, DISPID id, std::vector<VARTYPE>& outTypes);

}  // namespace korvex
