// BuiltinTable: the handler of every built-in, by index. The names, their
// order and their argument bounds are the lexer's (source/builtin_names.h).
//
// Handlers live with their family (math, strings, files, windows, ...). Each
// family file declares one constant list of rows next to its handlers, like
// Lua's luaL_Reg arrays, and a function that returns it; a list of families
// (interp/library/builtins_registry.cpp for the core, host/windows_builtins.cpp
// for korvex.exe) is the only central place. The table is built once from such
// a list and never changes. (Self-registering static objects would be dropped
// by the linker from the static core library, and a table that families write
// into at start-up could be changed by anyone at any time.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "source/builtin_names.h"
#include "value/variant.h"

namespace korvex {

class Interpreter;
// `result` arrives holding Int32 1. Returns 0 when the call completed
// (whatever @error says); non-zero when the handler has reported a script
// error or the run is stopping.
using BuiltinHandler = int (*)(Interpreter&, ArgumentList&, Variant& result);

struct BuiltinRow {
    std::u16string_view name;  // upper case
    int32_t minArgs;
    int32_t maxArgs;
    BuiltinHandler handler = nullptr;  // nullptr: no family serves the name yet
};

// The rows of one family.
using BuiltinFamily = std::span<const BuiltinRow>;

class BuiltinTable {
public:
    // Serves the rows of `families`; a name none of them serves has no
    // handler. A row whose name is not a built-in, whose bounds differ from
    // the name's, or whose name another row serves too is a programming
    // error: it aborts with the name on standard error.
    explicit BuiltinTable(std::span<const BuiltinFamily> families = {});

    size_t Count() const noexcept { return rows_.size(); }
    // index < Count() (= BuiltinCount()).
    const BuiltinRow& At(size_t index) const { return rows_[index]; }

private:
    std::vector<BuiltinRow> rows_;
};

// The table of no family: every name, no handler.
const BuiltinTable& UnservedBuiltins();

}  // namespace korvex
