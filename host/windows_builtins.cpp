/*
 * Assembles the executable's built-in table and its pre-run setup from pieces defined across the
 * program. ProgramBuiltins gathers the core families, then every family returned by the functions
 * declared below, into one BuiltinTable built once on first use. InstallSubsystems calls each
 * declared install function in a fixed order, so that each subsystem is in place before the
 * script's first line. Nothing here discovers families or subsystems: a new family needs both its
 * declaration and its entry in windowsFamilies, and a new subsystem needs both its declaration and
 * its call.
 */
#include "host/windows_builtins.h"

#include <iterator>
#include <vector>

#include "interp/builtin_table.h"
#include "interp/library/builtins_registry.h"

namespace korvex {

// Each family's rows, defined next to its handlers. Adding a family adds a
// declaration here and its line in the list below.
BuiltinFamily RegistryBuiltins();       // system/registry.cpp
// Each of these returns the rows of one family, defined in the file named beside it. A family
// declared here but left out of windowsFamilies never reaches the table.
BuiltinFamily IniBuiltins();            // system/ini.cpp
BuiltinFamily ProcessBuiltins();        // system/processes.cpp
BuiltinFamily StdStreamBuiltins();      // system/std_streams.cpp
BuiltinFamily EnvironmentBuiltins();    // system/environment.cpp
BuiltinFamily ClipboardBuiltins();      // system/clipboard.cpp
BuiltinFamily SoundBuiltins();          // system/sound.cpp
BuiltinFamily MachineBuiltins();        // system/machine.cpp
BuiltinFamily FileBuiltins();           // system/files.cpp
BuiltinFamily FileSystemBuiltins();     // system/file_system.cpp
BuiltinFamily DirectoryBuiltins();      // system/directories.cpp
BuiltinFamily FileAttributeBuiltins();  // system/file_attributes.cpp
BuiltinFamily FileShellBuiltins();      // system/file_shell.cpp
BuiltinFamily DriveBuiltins();          // system/drives.cpp
BuiltinFamily DllStructBuiltins();      // interop/dll_struct_builtins.cpp
BuiltinFamily DllCallBuiltins();        // interop/dll_call.cpp
BuiltinFamily CallbackBuiltins();       // interop/callbacks.cpp
BuiltinFamily ComBuiltins();            // interop/com_builtins.cpp
BuiltinFamily PluginBuiltins();         // interop/plugins.cpp
BuiltinFamily KeyboardBuiltins();       // automation/keyboard_builtins.cpp
BuiltinFamily MouseBuiltins();          // automation/mouse.cpp
BuiltinFamily PixelBuiltins();          // automation/pixels.cpp
BuiltinFamily WindowBuiltins();         // automation/window_builtins.cpp
BuiltinFamily TcpBuiltins();            // net/tcp_builtins.cpp
BuiltinFamily UdpBuiltins();            // net/udp_builtins.cpp
BuiltinFamily PingBuiltins();           // net/ping.cpp
BuiltinFamily InetBuiltins();           // net/inet_builtins.cpp
BuiltinFamily GuiWindowBuiltins();      // gui/window_builtins.cpp
BuiltinFamily GuiEventBuiltins();       // gui/gui_events.cpp
BuiltinFamily RegisteredMessageBuiltins();  // gui/registered_messages.cpp
BuiltinFamily BasicControlBuiltins();   // gui/controls_basic.cpp
BuiltinFamily MainWindowBuiltins();     // host/main_window.cpp
BuiltinFamily TrayBuiltins();           // host/tray_builtins.cpp
BuiltinFamily HotKeyBuiltins();         // host/hot_keys.cpp
BuiltinFamily EventBuiltins();          // host/event_builtins.cpp
BuiltinFamily ControlBuiltins();        // automation/control_builtins.cpp
BuiltinFamily ControlCommandBuiltins(); // automation/control_command.cpp
BuiltinFamily ListViewBuiltins();       // automation/list_view_access.cpp
BuiltinFamily TreeViewBuiltins();       // automation/tree_view_access.cpp

// Each subsystem that must be in place before the first line; adding one
// adds its declaration here and its call below.
void InstallWindowSearch(Interpreter& interp);  // automation/window_search.cpp
void InstallKeySender(Interpreter& interp);     // automation/key_sender.cpp
void InstallGui(Interpreter& interp);           // gui/gui_events.cpp
void InstallHotKeys(Interpreter& interp);       // host/hot_keys.cpp
// This matches the declaration in host/tray_icon.h, so both name the same function.
void InstallTrayIcon(Interpreter& interp);      // host/tray_icon.cpp
void InstallComEvents(Interpreter& interp);     // interop/com_events.cpp
void InstallPlugins(Interpreter& interp);       // interop/plugins.cpp
void InstallInternetTransfers(Interpreter& interp);  // net/inet_transfers.cpp

// Calls each install in the order listed, with the interpreter whose run is about to start.
// Nothing is returned, so any failure stays with the subsystem itself.
void InstallSubsystems(Interpreter& interp) {
    InstallWindowSearch(interp);
    InstallKeySender(interp);
    InstallGui(interp);
    InstallHotKeys(interp);
    InstallTrayIcon(interp);
    InstallComEvents(interp);
    InstallPlugins(interp);
    InstallInternetTransfers(interp);
}

// The table is a function-local static, so the lambda runs on the first call only. C++ guarantees
// that this initialisation happens once even when threads race, and every later call returns the
// same object.
const BuiltinTable& ProgramBuiltins() {
    static const BuiltinTable table = [] {
        // The order of this array is the order in which the Windows families join the table, after
        // every core family.
        const BuiltinFamily windowsFamilies[] = {
            RegistryBuiltins(),
            IniBuiltins(),
            ProcessBuiltins(),
            StdStreamBuiltins(),
            EnvironmentBuiltins(),
            ClipboardBuiltins(),
            SoundBuiltins(),
            MachineBuiltins(),
            FileBuiltins(),
            FileSystemBuiltins(),
            DirectoryBuiltins(),
            FileAttributeBuiltins(),
            FileShellBuiltins(),
            DriveBuiltins(),
            DllStructBuiltins(),
            DllCallBuiltins(),
            CallbackBuiltins(),
            ComBuiltins(),
            PluginBuiltins(),
            KeyboardBuiltins(),
            MouseBuiltins(),
            PixelBuiltins(),
            WindowBuiltins(),
            TcpBuiltins(),
            UdpBuiltins(),
            PingBuiltins(),
            InetBuiltins(),
            GuiWindowBuiltins(),
            GuiEventBuiltins(),
            RegisteredMessageBuiltins(),
            BasicControlBuiltins(),
            MainWindowBuiltins(),
            TrayBuiltins(),
            HotKeyBuiltins(),
            EventBuiltins(),
            ControlBuiltins(),
            ControlCommandBuiltins(),
            ListViewBuiltins(),
            TreeViewBuiltins(),
        };
        // CoreBuiltinFamilies is called twice, once for begin and once for end, so both calls must
        // yield the same range.
        std::vector<BuiltinFamily> families(CoreBuiltinFamilies().begin(), CoreBuiltinFamilies().end());
        // Appending keeps the core families first. With N core families, RegistryBuiltins lands at
        // index N and TreeViewBuiltins at N + 38.
        families.insert(families.end(), std::begin(windowsFamilies), std::end(windowsFamilies));
        return BuiltinTable(families);
    }();
    // The reference points at the static, so it stays valid for the rest of the program.
    return table;
}

}  // namespace korvex
