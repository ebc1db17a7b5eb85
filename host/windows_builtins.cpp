#include "host/windows_builtins.h"

#include "system/clipboard.h"
#include "system/drives.h"
#include "system/environment.h"
#include "system/file_system.h"
#include "system/files.h"
#include "system/ini.h"
#include "system/machine.h"
#include "system/processes.h"
#include "system/registry.h"
#include "system/sound.h"
#include "system/std_streams.h"

namespace korvex {

void RegisterWindowsBuiltins() {
    // One line per family, e.g. RegisterFileBuiltins();
    RegisterRegistryBuiltins();
    RegisterIniBuiltins();
    RegisterProcessBuiltins();
    RegisterStdStreamBuiltins();
    RegisterEnvironmentBuiltins();
    RegisterClipboardBuiltins();
    RegisterSoundBuiltins();
    RegisterMachineBuiltins();
    RegisterFileBuiltins();
    RegisterFileSystemBuiltins();
    RegisterDriveBuiltins();
}

}  // namespace korvex
