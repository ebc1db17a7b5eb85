/*
 * Collects the core built-in families by calling each family's registration function in a fixed
 * sequence, dispatch's own first and the run loop's last.
 */
#include "interp/builtins_registry.h"

#include "interp/builtins_math.h"
#include "interp/builtins_regex.h"
#include "interp/builtins_string.h"
#include "interp/dynamic.h"
#include "interp/options.h"
#include "interp/run_loop.h"

namespace korvex {

void RegisterCoreBuiltins() {
    RegisterDispatchBuiltins();
    RegisterArrayBuiltins();
    RegisterConsoleBuiltins();
    RegisterMathBuiltins();
    RegisterStringBuiltins();
    RegisterRegexBuiltins();
    RegisterOptionBuiltins();
    RegisterDynamicBuiltins();
    RegisterRunLoopBuiltins();
}

}  // namespace korvex
