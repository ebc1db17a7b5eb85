// BuiltinTable: every built-in function of the language with its argument
// bounds, sorted by name in UTF-16 code-unit order. A row's position is the
// built-in's index; the lexer stores it in the built-in-name token.
//
// Handlers live with their family (math, strings, files, windows, ...). Each
// family has a registration function that calls RegisterBuiltin for its
// handlers, and start-up calls those functions. (Self-registering static
// objects would be dropped by the linker from the static core library.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace korvex {

class Interpreter;
class Variant;
using ArgumentList = std::vector<Variant>;
// `result` arrives holding Int32 1. Returns 0 when the call completed
// (whatever @error says); non-zero when the handler has reported a script
// error or the run is stopping.
using BuiltinHandler = int (*)(Interpreter&, ArgumentList&, Variant& result);

struct BuiltinRow {
    std::u16string_view name;  // upper case
    int32_t minArgs;
    int32_t maxArgs;
    BuiltinHandler handler = nullptr;  // nullptr until its family registers it
};

size_t BuiltinCount();
// index < BuiltinCount().
const BuiltinRow& BuiltinAt(size_t index);
// The index of an upper-case name, or -1. Exact, unit by unit.
int32_t LookupBuiltin(std::u16string_view upperCaseName);
// nullptr when the built-in has no handler yet.
BuiltinHandler HandlerOf(size_t index);
// Sets the handler of an existing built-in. An unknown name is a programming
// error: it aborts with the name on standard error.
void RegisterBuiltin(std::u16string_view upperCaseName, BuiltinHandler handler);

}  // namespace korvex
