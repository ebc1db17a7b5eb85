// The core's built-ins for the fuzzers, with console output that goes
// nowhere: it would only flood the terminal.
#pragma once

#include <vector>

#include "interp/builtin_table.h"
#include "interp/library/builtins_registry.h"

namespace korvex {

inline const BuiltinTable& QuietCoreBuiltins() {
    static const BuiltinTable table = [] {
        std::vector<BuiltinRow> rows;
        for (BuiltinFamily family : CoreBuiltinFamilies())
            for (const BuiltinRow& row : family)
                if (row.name != u"CONSOLEWRITE" && row.name != u"CONSOLEWRITEERROR") rows.push_back(row);
        auto silent = [](Interpreter&, ArgumentList&, Variant&) { return 0; };
        rows.push_back({u"CONSOLEWRITE", 1, 1, silent});
        rows.push_back({u"CONSOLEWRITEERROR", 1, 1, silent});
        const BuiltinFamily families[] = {rows};
        return BuiltinTable(families);
    }();
    return table;
}

}  // namespace korvex
