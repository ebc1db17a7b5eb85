#include "interp/builtins_registry.h"

#include "interp/builtins_math.h"
#include "interp/builtins_regex.h"
#include "interp/builtins_string.h"

namespace korvex {

void RegisterCoreBuiltins() {
    RegisterDispatchBuiltins();
    RegisterArrayBuiltins();
    RegisterConsoleBuiltins();
    RegisterMathBuiltins();
    RegisterStringBuiltins();
    RegisterRegexBuiltins();
}

}  // namespace korvex
