// Win32 backend of the system facts the macros show.
#include "platform/system_info.h"

#include <winsock2.h>
#include <windows.h>
#include <shlobj.h>

#include "platform/win32/wide_text.h"

namespace korvex::platform {

namespace {

// For the calls that return the length they wrote, or, when the buffer is
// too small, the size they need (terminator included); 0 on failure.
template <typename Call>
std::u16string ReadGrowing(Call call) {
    // The buffer starts at MAX_PATH + 1 units and grows to the size the call asks for, at most
    // four times. For example, a 300-unit need answers 300, the buffer becomes 301 units, and the
    // retry's length of 299 fits. A failing call, or a path still growing after four tries, yields
    // empty text.
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (int attempt = 0; attempt < 4; ++attempt) {
        UINT n = call(buffer.data(), static_cast<UINT>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::u16string(AsUtf16(buffer.data()), n);
        buffer.resize(static_cast<size_t>(n) + 1);
    }
    return {};
}

bool RunsUnderWow64() {
    BOOL wow64 = FALSE;
    // A failed IsWow64Process is taken as not running under WOW64.
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// Resolving names needs Winsock, which nothing else may have started yet.
bool WinsockReady() {
    // Winsock is started once per process and the result is cached, including a failure, so a
    // failed start is never retried.
    static const bool ready = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

}  // namespace

LocalDateTime CurrentLocalTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    // SYSTEMTIME carries no day of the year, so it is summed from the days before the month, one
    // more after February in a leap year, and the day. For example, 1 March of a leap year gives
    // 59 + 1 + 1 - 1 = 60.
    static constexpr int32_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    int32_t year = now.wYear;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The clamped month only indexes the table, so an out-of-range wMonth cannot read outside it.
    // The reported month stays as the system gave it.
    int32_t month = now.wMonth >= 1 && now.wMonth <= 12 ? now.wMonth : 1;
    LocalDateTime t;
    t.year = year;
    t.month = now.wMonth;
    t.day = now.wDay;
    t.hour = now.wHour;
    t.minute = now.wMinute;
    t.second = now.wSecond;
    t.millisecond = now.wMilliseconds;
    t.weekDay = now.wDayOfWeek;
    t.yearDay = kDaysBeforeMonth[month - 1] + (leap && month > 2 ? 1 : 0) + now.wDay - 1;
    return t;
}

std::u16string ShellFolderPath(ShellFolder folder) {
    wchar_t path[MAX_PATH + 1] = {};
    // The folder's CSIDL number is passed straight through. SHGFP_TYPE_CURRENT asks for where the
    // folder is now, not its default location, and a failure yields empty text.
    if (FAILED(SHGetFolderPathW(nullptr, static_cast<int>(folder), nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return std::u16string(AsUtf16(path));
}

std::u16string ComputerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    // On success, size holds the name's length without the terminator, so the text is cut to that
    // length.
    return GetComputerNameW(name, &size) ? std::u16string(AsUtf16(name), size) : std::u16string();
}

std::u16string UserName() {
    wchar_t name[257] = {};  // the longest user name and its terminator
    DWORD size = 257;
    // GetUserNameW's returned size counts the terminator, so the text is taken up to the
    // terminator instead.
    return GetUserNameW(name, &size) ? std::u16string(AsUtf16(name)) : std::u16string();
}

std::u16string WindowsDirectory() {
    return ReadGrowing([](wchar_t* buffer, UINT size) { return GetWindowsDirectoryW(buffer, size); });
}

std::u16string SystemDirectory() {
    // A 32-bit process on 64-bit Windows gets the 32-bit system directory, whose libraries it
    // loads.
    if (RunsUnderWow64())
        return ReadGrowing([](wchar_t* buffer, UINT size) { return GetSystemWow64DirectoryW(buffer, size); });
    return ReadGrowing([](wchar_t* buffer, UINT size) { return GetSystemDirectoryW(buffer, size); });
}

std::u16string TempDirectory() {
    // GetTempPathW takes the size first, so the lambda swaps the arguments into ReadGrowing's
    // order.
    return ReadGrowing([](wchar_t* buffer, UINT size) { return static_cast<UINT>(GetTempPathW(size, buffer)); });
}

std::u16string KeyboardLayoutName() {
    // KL_NAMELENGTH covers the eight hexadecimal digits and the terminator.
    wchar_t name[KL_NAMELENGTH] = {};
    return GetKeyboardLayoutNameW(name) ? std::u16string(AsUtf16(name)) : std::u16string();
}

OsVersion CurrentOsVersion() {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    OsVersion version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Because its size is announced, the extended structure also gets the product type, suite mask
    // and service pack. On failure every field stays zero.
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return version;
#pragma GCC diagnostic pop
    version.major = info.dwMajorVersion;
    version.minor = info.dwMinorVersion;
    version.build = info.dwBuildNumber;
    version.server = info.wProductType != VER_NT_WORKSTATION;
    version.suiteMask = info.wSuiteMask;
    version.servicePack = std::u16string(AsUtf16(info.szCSDVersion));
    return version;
}

std::u16string ProcessorArchitecture() {
    SYSTEM_INFO info{};
    // Under WOW64, GetSystemInfo reports the emulated architecture, so the native call is used to
    // see the real processor.
    if (RunsUnderWow64())
        GetNativeSystemInfo(&info);
    else
        GetSystemInfo(&info);
    switch (info.wProcessorArchitecture) {
        case PROCESSOR_ARCHITECTURE_INTEL: return u"X86";
        case PROCESSOR_ARCHITECTURE_IA64: return u"IA64";
        case PROCESSOR_ARCHITECTURE_AMD64: return u"X64";
        default: return u"UNKNOWN";
    }
}

bool ReadRegistryBytes(RegistryRoot root, std::u16string_view subKey, std::u16string_view valueName,
                       std::vector<uint8_t>& data) {
    // Each UTF-16 unit is copied into a wchar_t, which is the same unit on Windows.
    std::wstring key(subKey.begin(), subKey.end());
    std::wstring value(valueName.begin(), valueName.end());
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, key.c_str(), 0,
                      KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return false;
    LSTATUS status = ERROR_MORE_DATA;
    // The value may grow between the size query and the read.
    for (int attempt = 0; attempt < 4 && status == ERROR_MORE_DATA; ++attempt) {
        DWORD size = 0;
        // The first query learns the size. If the value grows before the read, the read answers
        // ERROR_MORE_DATA and the loop asks again, up to four times.
        status = RegQueryValueExW(opened, value.c_str(), nullptr, nullptr, nullptr, &size);
        if (status != ERROR_SUCCESS) break;
        data.assign(size, 0);
        status = RegQueryValueExW(opened, value.c_str(), nullptr, nullptr, data.data(), &size);
        // The read's size is smaller than the queried one if the value shrank, so the buffer is
        // trimmed to it.
        if (status == ERROR_SUCCESS) data.resize(size);
    }
    RegCloseKey(opened);
    // On failure the caller gets an empty vector, never partial data.
    if (status != ERROR_SUCCESS) data.clear();
    return status == ERROR_SUCCESS;
}

DesktopMetrics CurrentDesktopMetrics() {
    DesktopMetrics metrics;
    RECT desktop{};
    // Each part that fails leaves its fields at zero.
    if (GetWindowRect(GetDesktopWindow(), &desktop)) {
        metrics.right = desktop.right;
        metrics.bottom = desktop.bottom;
    }
    if (HDC screen = GetDC(nullptr)) {
        metrics.bitsPerPixel = GetDeviceCaps(screen, BITSPIXEL);
        metrics.refreshRate = GetDeviceCaps(screen, VREFRESH);
        ReleaseDC(nullptr, screen);
    }
    return metrics;
}

bool HostIpv4Addresses(std::vector<std::u16string>& addresses) {
    addresses.clear();
    if (!WinsockReady()) return false;
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return false;
    const hostent* host = gethostbyname(name);
    // Only a list of four-byte IPv4 addresses is read; anything else reports failure, so the four
    // byte reads below stay within each entry.
    if (!host || host->h_addrtype != AF_INET || host->h_length != 4) return false;
    for (char** entry = host->h_addr_list; *entry; ++entry) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(*entry);
        // Each byte prints as a decimal number, and the four are joined by dots in the order they
        // are stored.
        std::string dotted = std::to_string(bytes[0]) + '.' + std::to_string(bytes[1]) + '.' +
                             std::to_string(bytes[2]) + '.' + std::to_string(bytes[3]);
        // The ASCII digits and dots widen unit by unit to UTF-16.
        addresses.emplace_back(dotted.begin(), dotted.end());
    }
    return true;
}

uint32_t ProcessId() { return GetCurrentProcessId(); }

}  // namespace korvex::platform
