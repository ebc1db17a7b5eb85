#include "interp/builtin_table.h"
#include "interp/library/builtins_registry.h"

namespace korvex {

// Each family's rows, defined next to its handlers. Adding a family adds a
// declaration here and its line in the list below.
BuiltinFamily DispatchBuiltins();  // interp/builtin_dispatch.cpp
BuiltinFamily ArrayBuiltins();     // interp/library/builtins_array.cpp
BuiltinFamily ConsoleBuiltins();   // interp/library/builtins_console.cpp
BuiltinFamily MathBuiltins();      // interp/library/builtins_math.cpp
BuiltinFamily StringBuiltins();    // interp/library/builtins_string.cpp
BuiltinFamily RegexBuiltins();     // interp/library/builtins_regex.cpp
BuiltinFamily OptionBuiltins();    // interp/options.cpp
BuiltinFamily DynamicBuiltins();   // interp/dynamic.cpp
BuiltinFamily RunLoopBuiltins();   // interp/run_loop.cpp

std::span<const BuiltinFamily> CoreBuiltinFamilies() {
    static const BuiltinFamily families[] = {
        DispatchBuiltins(),
        ArrayBuiltins(),
        ConsoleBuiltins(),
        MathBuiltins(),
        StringBuiltins(),
        RegexBuiltins(),
        OptionBuiltins(),
        DynamicBuiltins(),
        RunLoopBuiltins(),
    };
    return families;
}

const BuiltinTable& CoreBuiltins() {
    static const BuiltinTable table(CoreBuiltinFamilies());
    return table;
}

}  // namespace korvex
