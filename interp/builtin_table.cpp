/*
 * Builds the fixed table that maps a built-in's index to its handler. The constructor first copies
 * every lexer name with its argument bounds, so a row's index is the name's lexer index. It then
 * lays each family's handlers onto those rows. An unknown name, differing bounds or a second
 * handler for the same name aborts. UnservedBuiltins keeps one table with no handlers, built on
 * first use.
 */
#include "interp/builtin_table.h"

#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace korvex {

namespace {

[[noreturn]] void Abort(std::u16string_view name, const std::string& problem) {
    platform::WriteStderr("BuiltinTable: " + platform::WideToUtf8(name) + " " + problem + "\n");
    std::abort();
}

}  // namespace

BuiltinTable::BuiltinTable(std::span<const BuiltinFamily> families) {
    for (const BuiltinName& name : BuiltinNames()) rows_.push_back({name.name, name.minArgs, name.maxArgs});
    for (BuiltinFamily family : families) {
        for (const BuiltinRow& row : family) {
            int32_t index = LookupBuiltin(row.name);
            if (index < 0) Abort(row.name, "is not a built-in");
            BuiltinRow& served = rows_[static_cast<size_t>(index)];
            if (row.minArgs != served.minArgs || row.maxArgs != served.maxArgs)
                Abort(row.name, "takes " + std::to_string(served.minArgs) + " to " + std::to_string(served.maxArgs) +
                                    " arguments");
            // Bounds are checked before duplicates, so a duplicate row with wrong bounds reports
            // the bounds.
            if (served.handler) Abort(row.name, "is served twice");
            served.handler = row.handler;
        }
    }
}

const BuiltinTable& UnservedBuiltins() {
    static const BuiltinTable table;
    return table;
}

}  // namespace korvex
