// How the native-interop built-ins fail: result 0 and the @error code.
#pragma once

#include <cstdint>

#include "interp/interpreter.h"

namespace korvex {

inline int FailWithError(Interpreter& interp, Variant& result, int32_t error) {
    interp.SetErrorValue(error);
    result.SetInt32(0);
    return 0;
}

}  // namespace korvex
