// CallBuiltin and the built-ins SETERROR, SETEXTENDED and DUMMYSPEEDTEST.
#include "interp/builtin_dispatch.h"

#include <utility>

#include "interp/builtin_table.h"
#include "interp/evaluator.h"
#include "source/message_ids.h"

namespace korvex {

// Evaluates every argument before checking the count or the handler, so the arguments' side
// effects happen even when the call then fails. Each failure path returns 1.
int CallBuiltin(Interpreter& interp, size_t index, Tokens tokens, size_t& position, Variant& result) {
    const Token& name = TokenAt(tokens, position);
    ++position;
    ArgumentLease lease(interp.Scratch());
    ArgumentList& arguments = lease.List();
    if (!EvaluateArgumentList(interp, tokens, position, arguments)) return 1;

    const BuiltinRow& row = interp.Builtins().At(index);
    int64_t count = static_cast<int64_t>(arguments.size());
    // Compared in 64 bits, so a very large size cannot wrap into range. For example, SETERROR with
    // 4 arguments exceeds its maxArgs of 3 and is reported at the name's column.
    if (count < row.minArgs || count > row.maxArgs) {
        interp.RaiseError(kMsgWrongArgumentCount, name.column);
        return 1;
    }
    if (!row.handler) {  // its family has not been written yet
        interp.RaiseError(kMsgNoSuchFunction, name.column);
        return 1;
    }
    // Preset before the handler runs, so a handler that sets nothing yields Int32 1 with @error
    // and @extended at 0.
    result.SetInt32(1);
    interp.SetErrorValue(0);
    interp.SetExtendedValue(0);
    int status = row.handler(interp, arguments, result);
    // A handler status of 0 still counts as failure once the run is stopping.
    return status != 0 || interp.Stopping() ? 1 : 0;
}

namespace {

// SetError(code [, extended [, value]])
int SetErrorBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    // arguments[0] is always present because the table's minimum is 1. A third argument replaces
    // the preset 1 as the return value.
    interp.SetErrorValue(arguments[0].ToInt32(), true);
    if (arguments.size() > 1) interp.SetExtendedValue(arguments[1].ToInt32(), true);
    if (arguments.size() > 2) result = std::move(arguments[2]);
    return 0;
}

// SetExtended(code [, value])
int SetExtendedBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    interp.SetExtendedValue(arguments[0].ToInt32(), true);
    if (arguments.size() > 1) result = std::move(arguments[1]);
    return 0;
}

// DummySpeedTest(...): the bare cost of a built-in call.
int DummySpeedTestBuiltin(Interpreter&, ArgumentList&, Variant&) { return 0; }

// Names and bounds must match the lexer's, or BuiltinTable aborts when it is built.
constexpr BuiltinRow kDispatchBuiltins[] = {
    {u"SETERROR", 1, 3, SetErrorBuiltin},
    {u"SETEXTENDED", 1, 2, SetExtendedBuiltin},
    {u"DUMMYSPEEDTEST", 0, 8, DummySpeedTestBuiltin},
};

}  // namespace

// The span refers to a constexpr array with static storage, so it stays valid for the whole run.
BuiltinFamily DispatchBuiltins() { return kDispatchBuiltins; }

}  // namespace korvex
