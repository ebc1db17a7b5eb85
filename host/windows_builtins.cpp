#include "host/windows_builtins.h"

namespace korvex {

void RegisterWindowsBuiltins() {
    // One line per family, e.g. RegisterFileBuiltins();
}

}  // namespace korvex
