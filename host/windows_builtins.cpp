#include "host/windows_builtins.h"

#include "system/ini.h"
#include "system/registry.h"

namespace korvex {

void RegisterWindowsBuiltins() {
    RegisterRegistryBuiltins();
    RegisterIniBuiltins();
}

}  // namespace korvex
