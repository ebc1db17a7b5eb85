// The facts about the machine, the user and the session that the macros show:
// the clock, shell folders, names, the Windows version, registry values the
// language reads, the desktop and the host's addresses. Each read asks the
// system afresh. Win32 in the product; the POSIX backend serves the native
// test build and answers what a Linux machine can (empty text otherwise).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::platform {

struct LocalDateTime {
    int32_t year = 0;
    int32_t month = 0;        // 1-12
    int32_t day = 0;          // 1-31
    int32_t hour = 0;         // 0-23
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;
    int32_t weekDay = 0;      // 0 = Sunday
    int32_t yearDay = 0;      // 0 = 1 January
};
LocalDateTime CurrentLocalTime();

// The shell folders scripts can name; the values are Windows' CSIDL numbers.
enum class ShellFolder : int32_t {
    Programs = 0x02,
    Personal = 0x05,
    Favorites = 0x06,
    Startup = 0x07,
    StartMenu = 0x0B,
    DesktopDirectory = 0x10,
    CommonStartMenu = 0x16,
    CommonPrograms = 0x17,
    CommonStartup = 0x18,
    CommonDesktopDirectory = 0x19,
    AppData = 0x1A,
    CommonFavorites = 0x1F,
    CommonAppData = 0x23,
    ProgramFiles = 0x26,
    ProgramFilesCommon = 0x2B,
    CommonDocuments = 0x2E,
};
// The folder's current path; empty when the system has none.
std::u16string ShellFolderPath(ShellFolder folder);

std::u16string ComputerName();
std::u16string UserName();
std::u16string WindowsDirectory();
// The directory of the system's libraries for a process of this bitness.
std::u16string SystemDirectory();
// The directory for temporary files, as the system gives it (with its
// trailing separator).
std::u16string TempDirectory();
// The active input locale's identifier, eight hexadecimal digits.
std::u16string KeyboardLayoutName();

struct OsVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    bool server = false;       // any product type other than a workstation
    uint32_t suiteMask = 0;
    std::u16string servicePack;
};
OsVersion CurrentOsVersion();

// "X86", "IA64", "X64" or "UNKNOWN": the machine's processor architecture
// (seen through WOW64 when the process runs under it).
std::u16string ProcessorArchitecture();

enum class RegistryRoot { LocalMachine, CurrentUser };
// The raw data of a registry value, whatever its type; false when the key or
// the value is missing or unreadable.
bool ReadRegistryBytes(RegistryRoot root, std::u16string_view subKey, std::u16string_view valueName,
                       std::vector<uint8_t>& data);

struct DesktopMetrics {
    int32_t right = 0;    // of the desktop window's rectangle
    int32_t bottom = 0;
    int32_t bitsPerPixel = 0;
    int32_t refreshRate = 0;
};
DesktopMetrics CurrentDesktopMetrics();

// The IPv4 addresses of the local host name, dotted, in the resolver's
// order; false when the name cannot be read or resolved.
bool HostIpv4Addresses(std::vector<std::u16string>& addresses);

uint32_t ProcessId();

}  // namespace korvex::platform
