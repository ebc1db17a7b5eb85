#include "interp/library/builtins_registry.h"

#include "interp/dynamic.h"
#include "interp/library/builtins_math.h"
#include "interp/library/builtins_regex.h"
#include "interp/library/builtins_string.h"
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
