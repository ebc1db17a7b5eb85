/*
 * Offers a call whose name no script function has to each registered resolver in order. The first
 * resolver that calls or fails ends the search; when none knows the name, the unknown-function
 * error is raised.
 */
#include "interp/extension_points.h"

#include "interp/evaluator.h"
#include "interp/interpreter.h"
#include "source/message_ids.h"

namespace korvex {

bool CallResolvedFunction(Interpreter& interp, Tokens tokens, size_t& position, Variant& result) {
    for (FunctionResolver resolver : interp.FunctionResolvers()) {
        switch (resolver(interp, tokens, position, result)) {
            case Resolution::Unknown: continue;
            case Resolution::Called: return true;
            case Resolution::Failed: return false;
        }
    }
    interp.RaiseError(kMsgUnknownFunction, TokenAt(tokens, position).column);
    return false;
}

}  // namespace korvex
