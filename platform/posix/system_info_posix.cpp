// POSIX backend of the system facts, for the native test build. A Linux
// machine has no shell folders, Windows directories, registry, keyboard
// layout name or desktop: those read as empty or zero.
#include "platform/system_info.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "platform/platform.h"

namespace korvex::platform {

// The clock is read once and split into local fields, so the milliseconds belong to the same
// instant as the seconds. tm counts years from 1900 and months from 0, which is why 1900 and 1 are
// added.
LocalDateTime CurrentLocalTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    LocalDateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    // Nanoseconds are truncated to whole milliseconds, so 999,999,999 ns gives 999.
    t.millisecond = static_cast<int32_t>(now.tv_nsec / 1000000);
    t.weekDay = local.tm_wday;
    t.yearDay = local.tm_yday;
    return t;
}

std::u16string ShellFolderPath(ShellFolder) { return {}; }

std::u16string ComputerName() {
    char name[256] = {};
    // One byte is held back from gethostname, so the zeroed last byte always ends the name, even
    // when the name fills the buffer.
    return gethostname(name, sizeof name - 1) == 0 ? Utf8ToWide(name) : std::u16string();
}

std::u16string UserName() {
    // The name is looked up for the effective user in the password database. A uid with no entry
    // yields empty text.
    const passwd* user = getpwuid(geteuid());
    return user && user->pw_name ? Utf8ToWide(user->pw_name) : std::u16string();
}

std::u16string WindowsDirectory() { return {}; }
std::u16string SystemDirectory() { return {}; }

std::u16string TempDirectory() {
    std::u16string directory;
    // An unset or empty TMPDIR falls back to /tmp, and a missing separator is added, so "/var/tmp"
    // becomes "/var/tmp/". This matches the trailing separator the header promises.
    if (!GetEnvironment(u"TMPDIR", directory) || directory.empty()) directory = u"/tmp";
    if (directory.back() != u'/') directory += u'/';
    return directory;
}

std::u16string KeyboardLayoutName() { return {}; }

OsVersion CurrentOsVersion() { return {}; }

std::u16string ProcessorArchitecture() {
    utsname machine{};
    if (uname(&machine) != 0) return u"UNKNOWN";
    std::string_view name = machine.machine;
    if (name == "x86_64") return u"X64";
    // This matches any four-character name of the form i?86, such as i386 or i686: "i686" has size
    // 4, starts with i and ends in "86". Names such as aarch64 fall through to UNKNOWN.
    if (name.size() == 4 && name[0] == 'i' && name.substr(2) == "86") return u"X86";
    if (name == "ia64") return u"IA64";
    return u"UNKNOWN";
}

bool ReadRegistryBytes(RegistryRoot, std::u16string_view, std::u16string_view, std::vector<uint8_t>& data) {
    data.clear();
    return false;
}

DesktopMetrics CurrentDesktopMetrics() { return {}; }

bool HostIpv4Addresses(std::vector<std::u16string>& addresses) {
    addresses.clear();
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;  // one entry per address, not one per socket type
    addrinfo* found = nullptr;
    // getaddrinfo allocates the list only on success, so this early return has nothing to free.
    if (getaddrinfo(name, nullptr, &hints, &found) != 0) return false;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        char dotted[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        // An entry whose address cannot be formatted is skipped, so the list may be shorter than
        // the resolver's.
        if (inet_ntop(AF_INET, &address->sin_addr, dotted, sizeof dotted)) addresses.push_back(Utf8ToWide(dotted));
    }
    freeaddrinfo(found);
    return true;
}

uint32_t ProcessId() { return static_cast<uint32_t>(getpid()); }

}  // namespace korvex::platform
