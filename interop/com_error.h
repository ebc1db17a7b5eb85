// How COM failures reach the script. Every failure sets @error to its code;
// while the script's error handler (ObjEvent "Korvex.Error") is installed
// and not already running, the failure also fills the handler's error
// object and queues the handler's call ahead of every other event.
#pragma once

#include <oaidl.h>

#include <cstdint>
#include <string_view>

#include "interp/interpreter.h"

namespace korvex {

// `code` is an HRESULT or a small number; `text` the description to give
// instead of the system's text for the code; `exception` what the server
// said when the failure was DISP_E_EXCEPTION.
void ReportComError(Interpreter& interp, int32_t code, std::u16string_view text = {},
                    const EXCEPINFO* exception = nullptr);

// Member syntax on a value that is not an Object (169): true when the
// handler takes it instead of the script stopping.
bool TakeNotAnObject(Interpreter& interp, std::u16string_view description);

// ObjEvent("Korvex.Error", function) and ObjEvent("Korvex.Error").
int InstallErrorHandler(Interpreter& interp, const Variant& function, Variant& result);
void ErrorHandlerName(Interpreter& interp, Variant& result);

}  // namespace korvex
