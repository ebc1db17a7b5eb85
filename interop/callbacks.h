// The callbacks of the run: script functions that native code calls through
// a thunk of generated code (DllCallbackRegister). A HandleTable of the run's
// ProcessTables; whatever is still registered is freed when the run ends.
#pragma once

#include "interp/handle_table.h"
#include "interp/interpreter.h"

namespace korvex {

class CallbackTable : public HandleTable {
public:
    static CallbackTable& Of(Interpreter& interp) { return interp.Tables().Get<CallbackTable>(); }
};

}  // namespace korvex
