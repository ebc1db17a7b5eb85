// Macros: the read-only values named @NAME. Each read computes the value
// afresh from the interpreter, the host's facts, the clock, the environment
// or the system. The core's macros come first, in the table below; then the
// rows other families registered (tray icon, hot keys, transfers); last the
// event macros the host publishes for its event functions.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "interp/interpreter.h"
#include "platform/host_services.h"
#include "platform/platform.h"
#include "platform/system_info.h"
#include "source/line_store.h"

namespace korvex {

namespace {

using platform::ShellFolder;

// Chooses how ReadFixedMacro turns a row into a value. Only Computed uses `read`; Folder keeps its
// ShellFolder in `number`, and Environment keeps the variable's name in `text`.
enum class MacroKind : uint8_t {
    Computed,     // `read` computes it
    Number,       // the Int32 `number`
    Fixed,        // the String `text`
    Folder,       // the path of the shell folder `number`
    Environment,  // the environment variable named `text`, empty when unset
};

// A row of kMacroTable. Which of `read`, `number` and `text` matter depends on `kind`; the others
// keep their defaults, so the whole table can be constexpr.
struct CoreMacroRow {
    std::u16string_view name;
    MacroKind kind;
    MacroReader read = nullptr;
    int32_t number = 0;
    std::u16string_view text = {};
};

// These builders fill the aggregate in field order (name, kind, read, number, text) and leave the
// fields a kind ignores at their defaults.
constexpr CoreMacroRow Computed(std::u16string_view name, MacroReader read) {
    return {name, MacroKind::Computed, read};
}
constexpr CoreMacroRow Number(std::u16string_view name, int32_t value) {
    return {name, MacroKind::Number, nullptr, value};
}
constexpr CoreMacroRow Fixed(std::u16string_view name, std::u16string_view value) {
    return {name, MacroKind::Fixed, nullptr, 0, value};
}
// The ShellFolder is stored through `number` and cast back in ReadFixedMacro, so each folder value
// used here has to fit in int32_t.
constexpr CoreMacroRow Folder(std::u16string_view name, ShellFolder folder) {
    return {name, MacroKind::Folder, nullptr, static_cast<int32_t>(folder)};
}
constexpr CoreMacroRow Environment(std::u16string_view name, std::u16string_view variable) {
    return {name, MacroKind::Environment, nullptr, 0, variable};
}

// The version as stored in the executable's resources; @KORVEXVERSION shows
// it as "3.3.9.4".
constexpr std::u16string_view kVersionText = u"3, 3, 9, 4";

// ---- readers ---------------------------------------------------------------

// A date or time field as a String of fixed width with leading zeros.
void SetPadded(Variant& value, int32_t number, size_t width) {
    std::string digits = std::to_string(number);
    // Padding is added on the left only, and a number wider than `width` is kept whole. For
    // example, 7 with width 2 gives "07", and 12345 with width 4 stays "12345".
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    value.SetText(Text::FromUtf8(digits));
}

// A text value of the registry, up to its terminator; empty when missing.
std::u16string RegistryText(platform::RegistryRoot root, std::u16string_view key, std::u16string_view name) {
    std::vector<uint8_t> data;
    if (!platform::ReadRegistryBytes(root, key, name, data)) return {};
    // The bytes are taken as UTF-16 units. An odd trailing byte is lost to the division, and only
    // whole units are copied.
    std::u16string text(data.size() / 2, u'\0');
    std::memcpy(text.data(), data.data(), text.size() * 2);
    // The text is cut at the first NUL. When there is none, find gives npos and substr keeps the
    // whole text.
    return text.substr(0, text.find(u'\0'));
}

// The name Windows versions are known by to scripts.
std::u16string_view OsVersionName(const platform::OsVersion& v) {
    // Only major and minor are compared, plus the server flag and the embedded suite bit. Any pair
    // not listed here falls through to UNKNOWN.
    constexpr uint32_t kSuiteEmbedded = 0x40;
    auto is = [&v](uint32_t major, uint32_t minor) { return v.major == major && v.minor == minor; };
    if (is(6, 2)) return u"WIN_8";
    if (is(6, 1)) return v.server ? u"WIN_2008R2" : u"WIN_7";
    if (is(6, 0)) return v.server ? u"WIN_2008" : u"WIN_VISTA";
    // This test has to come before the next one, which also accepts 5.2. Only a 5.2 that is not a
    // server reaches the XP names.
    if (is(5, 2) && v.server) return u"WIN_2003";
    if (is(5, 2) || is(5, 1)) return (v.suiteMask & kSuiteEmbedded) ? u"WIN_XPe" : u"WIN_XP";
    if (is(5, 0)) return u"WIN_2000";
    return u"UNKNOWN";
}

std::u16string_view TrimSpaces(std::u16string_view text) {
    size_t first = text.find_first_not_of(u' ');
    // Only the space character is trimmed, not tabs. An empty or all-space text gives the empty
    // view, and "  Service Pack 3 " gives "Service Pack 3".
    if (first == std::u16string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

// Long mode, from CPUID function 0x80000001 (EDX bit 29).
bool ProcessorHasLongMode() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // The highest extended function is checked first. When it is below 0x80000001, that function
    // is not queried and the result is false.
    if (__get_cpuid_max(0x80000000u, nullptr) < 0x80000001u) return false;
    if (!__get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx)) return false;
    return (edx >> 29) & 1u;
#else
    // On targets other than x86, cpuid is not used and @CPUARCH always reads X86.
    return false;
#endif
}

// Instantiated with indices 0 to 3 for @IPADDRESS1 to @IPADDRESS4. Each read enumerates the host's
// addresses afresh.
template <size_t Index>
void ReadIpAddress(Interpreter&, Variant& value) {
    std::vector<std::u16string> addresses;
    if (!platform::HostIpv4Addresses(addresses)) {
        value.SetText(Text());
        return;
    }
    value.SetText(Index < addresses.size() ? std::u16string_view(addresses[Index]) : std::u16string_view(u"0.0.0.0"));
}

void ReadScriptLineNumber(Interpreter& interp, Variant& value) {
    const LineStore* lines = interp.Host().lines;
    size_t line = interp.CurrentLine();
    // When the host's LineStore holds the current line, the value is that line's source line
    // number. With no store, or a line it does not hold, the interpreter's own line index is shown
    // unchanged.
    value.SetInt32(lines && lines->HasLine(static_cast<int64_t>(line)) ? lines->SourceLineNumber(line)
                                                                       : static_cast<int32_t>(line));
}

void ReadWorkingDirectory(Interpreter&, Variant& value) {
    std::u16string directory;
    // A failed query gives the empty String and raises no error.
    value.SetText(platform::CurrentDirectory(directory) ? directory : std::u16string());
}

void ReadTempDirectory(Interpreter&, Variant& value) {
    std::u16string directory = platform::TempDirectory();
    // One trailing separator is dropped, and an empty path stays empty.
    if (!directory.empty() && directory.back() == platform::kPathSeparator) directory.pop_back();
    value.SetText(directory);
}

void ReadOsLanguage(Interpreter&, Variant& value) {
    // A missing InstallLanguage value reads as the empty String, through RegistryText.
    value.SetText(RegistryText(platform::RegistryRoot::LocalMachine, u"SYSTEM\\CurrentControlSet\\Control\\Nls\\Language",
                                u"InstallLanguage"));
}

// The first unit of the value, as four hexadecimal digits.
void ReadMuiLanguage(Interpreter&, Variant& value) {
    std::vector<uint8_t> data;
    if (!platform::ReadRegistryBytes(platform::RegistryRoot::CurrentUser, u"Control Panel\\Appearance", u"SchemeLangID",
                                     data) ||
        data.size() < 2) {
        value.SetText(Text());
        return;
    }
    // The first two bytes form a little-endian unit, so bytes 34 12 give 0x1234 and the text
    // "1234". A missing value, or one shorter than two bytes, reads as empty.
    unsigned unit = data[0] | (data[1] << 8);
    constexpr char kHex[] = "0123456789ABCDEF";
    // Always four digits, from the high nibble down, with leading zeros and uppercase letters.
    char digits[4] = {kHex[(unit >> 12) & 15], kHex[(unit >> 8) & 15], kHex[(unit >> 4) & 15], kHex[unit & 15]};
    value.SetText(Text::FromUtf8(std::string_view(digits, 4)));
}

void ReadVersion(Interpreter&, Variant& value) {
    Text version;
    for (char16_t unit : kVersionText) {
        // Each space is dropped and each comma becomes a dot, one unit at a time; every other unit
        // is kept.
        if (unit != u' ') version.Append(unit == u',' ? u'.' : unit);
    }
    value.SetText(std::move(version));
}

// Searched in this order; the names are unique.
constexpr CoreMacroRow kMacroTable[] = {
    Computed(u"ERROR", [](Interpreter& i, Variant& v) { v.SetInt32(i.TopFrame().error); }),
    Computed(u"EXTENDED", [](Interpreter& i, Variant& v) { v = i.TopFrame().extended; }),
    Computed(u"MSEC", [](Interpreter&, Variant& v) { SetPadded(v, platform::CurrentLocalTime().millisecond, 3); }),
    Computed(u"SEC", [](Interpreter&, Variant& v) { SetPadded(v, platform::CurrentLocalTime().second, 2); }),
    Computed(u"MIN", [](Interpreter&, Variant& v) { SetPadded(v, platform::CurrentLocalTime().minute, 2); }),
    Computed(u"HOUR", [](Interpreter&, Variant& v) { SetPadded(v, platform::CurrentLocalTime().hour, 2); }),
    Computed(u"MDAY", [](Interpreter&, Variant& v) { SetPadded(v, platform::CurrentLocalTime().day, 2); }),
    Computed(u"MON", [](Interpreter&, Variant& v) { SetPadded(v, platform::CurrentLocalTime().month, 2); }),
    Computed(u"YEAR", [](Interpreter&, Variant& v) { SetPadded(v, platform::CurrentLocalTime().year, 4); }),
    Computed(u"WDAY", [](Interpreter&, Variant& v) { SetPadded(v, platform::CurrentLocalTime().weekDay + 1, 1); }),
    Computed(u"YDAY", [](Interpreter&, Variant& v) { SetPadded(v, platform::CurrentLocalTime().yearDay + 1, 3); }),
    Folder(u"PROGRAMFILESDIR", ShellFolder::ProgramFiles),
    Folder(u"COMMONFILESDIR", ShellFolder::ProgramFilesCommon),
    Folder(u"MYDOCUMENTSDIR", ShellFolder::Personal),
    Folder(u"APPDATACOMMONDIR", ShellFolder::CommonAppData),
    Folder(u"DESKTOPCOMMONDIR", ShellFolder::CommonDesktopDirectory),
    Folder(u"DOCUMENTSCOMMONDIR", ShellFolder::CommonDocuments),
    Folder(u"FAVORITESCOMMONDIR", ShellFolder::CommonFavorites),
    Folder(u"PROGRAMSCOMMONDIR", ShellFolder::CommonPrograms),
    Folder(u"STARTMENUCOMMONDIR", ShellFolder::CommonStartMenu),
    Folder(u"STARTUPCOMMONDIR", ShellFolder::CommonStartup),
    Folder(u"APPDATADIR", ShellFolder::AppData),
    Folder(u"DESKTOPDIR", ShellFolder::DesktopDirectory),
    Folder(u"FAVORITESDIR", ShellFolder::Favorites),
    Folder(u"PROGRAMSDIR", ShellFolder::Programs),
    Folder(u"STARTMENUDIR", ShellFolder::StartMenu),
    Folder(u"STARTUPDIR", ShellFolder::Startup),
    Computed(u"COMPUTERNAME", [](Interpreter&, Variant& v) { v.SetText(platform::ComputerName()); }),
    Computed(u"WINDOWSDIR", [](Interpreter&, Variant& v) { v.SetText(platform::WindowsDirectory()); }),
    Computed(u"SYSTEMDIR", [](Interpreter&, Variant& v) { v.SetText(platform::SystemDirectory()); }),
    Number(u"SW_HIDE", 0),
    Number(u"SW_MINIMIZE", 6),
    Number(u"SW_MAXIMIZE", 3),
    Number(u"SW_RESTORE", 9),
    Number(u"SW_SHOW", 5),
    Number(u"SW_SHOWDEFAULT", 10),
    Number(u"SW_ENABLE", 64),
    Number(u"SW_DISABLE", 65),
    Number(u"SW_SHOWMAXIMIZED", 3),
    Number(u"SW_SHOWMINIMIZED", 2),
    Number(u"SW_SHOWMINNOACTIVE", 7),
    Number(u"SW_SHOWNA", 8),
    Number(u"SW_SHOWNOACTIVATE", 4),
    Number(u"SW_SHOWNORMAL", 1),
    Number(u"SW_LOCK", 66),
    Number(u"SW_UNLOCK", 67),
    Computed(u"SCRIPTFULLPATH", [](Interpreter& i, Variant& v) { v.SetText(i.Host().scriptFullPath); }),
    Computed(u"SCRIPTNAME", [](Interpreter& i, Variant& v) { v.SetText(i.Host().scriptName); }),
    Computed(u"SCRIPTDIR", [](Interpreter& i, Variant& v) { v.SetText(i.Host().scriptDirectory); }),
    Computed(u"SCRIPTLINENUMBER", ReadScriptLineNumber),
    Computed(u"WORKINGDIR", ReadWorkingDirectory),
    Fixed(u"OSTYPE", u"WIN32_NT"),
    Computed(u"OSVERSION", [](Interpreter&, Variant& v) { v.SetText(OsVersionName(platform::CurrentOsVersion())); }),
    Computed(u"OSBUILD",
             [](Interpreter&, Variant& v) { v.SetInt32(static_cast<int32_t>(platform::CurrentOsVersion().build)); }),
    Computed(u"OSSERVICEPACK",
             [](Interpreter&, Variant& v) { v.SetText(TrimSpaces(platform::CurrentOsVersion().servicePack)); }),
    Computed(u"OSLANG", ReadOsLanguage),
    Computed(u"PROCESSORARCH", [](Interpreter&, Variant& v) { v.SetText(platform::ProcessorArchitecture()); }),
    Computed(u"OSARCH", [](Interpreter&, Variant& v) { v.SetText(platform::ProcessorArchitecture()); }),
    Computed(u"CPUARCH", [](Interpreter&, Variant& v) { v.SetText(ProcessorHasLongMode() ? u"X64" : u"X86"); }),
    Computed(u"KBLAYOUT", [](Interpreter&, Variant& v) { v.SetText(platform::KeyboardLayoutName()); }),
    Computed(u"KORVEXVERSION", ReadVersion),
    Computed(u"KORVEXEXE", [](Interpreter&, Variant& v) { v.SetText(platform::ExecutablePath()); }),
    Computed(u"IPADDRESS1", ReadIpAddress<0>),
    Computed(u"IPADDRESS2", ReadIpAddress<1>),
    Computed(u"IPADDRESS3", ReadIpAddress<2>),
    Computed(u"IPADDRESS4", ReadIpAddress<3>),
    Fixed(u"CR", u"\r"),
    Fixed(u"LF", u"\n"),
    Fixed(u"CRLF", u"\r\n"),
    Computed(u"DESKTOPWIDTH", [](Interpreter&, Variant& v) { v.SetInt32(platform::CurrentDesktopMetrics().right); }),
    Computed(u"DESKTOPHEIGHT", [](Interpreter&, Variant& v) { v.SetInt32(platform::CurrentDesktopMetrics().bottom); }),
    Computed(u"DESKTOPDEPTH",
             [](Interpreter&, Variant& v) { v.SetInt32(platform::CurrentDesktopMetrics().bitsPerPixel); }),
    Computed(u"DESKTOPREFRESH",
             [](Interpreter&, Variant& v) { v.SetInt32(platform::CurrentDesktopMetrics().refreshRate); }),
    Computed(u"COMPILED", [](Interpreter& i, Variant& v) { v.SetInt32(i.Host().compiled ? 1 : 0); }),
    Environment(u"COMSPEC", u"COMSPEC"),
    Fixed(u"TAB", u"\t"),
    Computed(u"USERNAME", [](Interpreter&, Variant& v) { v.SetText(platform::UserName()); }),
    Computed(u"TEMPDIR", ReadTempDirectory),
    Environment(u"USERPROFILEDIR", u"USERPROFILE"),
    Environment(u"HOMEDRIVE", u"HOMEDRIVE"),
    Environment(u"HOMEPATH", u"HOMEPATH"),
    Environment(u"HOMESHARE", u"HOMESHARE"),
    Environment(u"LOGONSERVER", u"LOGONSERVER"),
    Environment(u"LOGONDOMAIN", u"USERDOMAIN"),
    Environment(u"LOGONDNSDOMAIN", u"USERDNSDOMAIN"),
    Computed(u"NUMPARAMS", [](Interpreter& i, Variant& v) { v.SetInt32(i.NumParams()); }),
    Computed(u"KORVEXPID", [](Interpreter&, Variant& v) { v.SetDouble(platform::ProcessId()); }),
    Number(u"KORVEXUNICODE", 1),
    Number(u"KORVEXX64", 1),
    Number(u"UNICODE", 1),
    Computed(u"MUILANG", ReadMuiLanguage),
};

// The language has 96 fixed macros; the other 5 are registered by the
// families they belong to.
static_assert(std::size(kMacroTable) == 91, "the core's macros");

// Dispatches on the row's kind. A Computed row's `read` is called without a check, so each
// Computed row must carry a reader.
void ReadFixedMacro(Interpreter& interp, const CoreMacroRow& row, Variant& value) {
    switch (row.kind) {
        case MacroKind::Computed: row.read(interp, value); return;
        case MacroKind::Number: value.SetInt32(row.number); return;
        case MacroKind::Fixed: value.SetText(row.text); return;
        // The folder's path is looked up on every read, not when the table is built.
        case MacroKind::Folder: value.SetText(platform::ShellFolderPath(static_cast<ShellFolder>(row.number))); return;
        case MacroKind::Environment: {
            std::u16string text;
            // An unset variable, which GetEnvironment reports as false, gives the empty String
            // instead of an error.
            value.SetText(platform::GetEnvironment(row.text, text) ? text : std::u16string());
            return;
        }
    }
}

}  // namespace

// The name is looked up in three places in a fixed order, and the first exact match wins. First
// the core table, then each family in the order macroFamilies_ holds them, and last the published
// event macros. A family row therefore cannot shadow a core name. Case must match exactly. False
// means no macro has that name, and `value` is then left untouched.
bool Interpreter::ReadMacro(std::u16string_view name, Variant& value) {
    for (const CoreMacroRow& row : kMacroTable) {
        if (row.name == name) {
            ReadFixedMacro(*this, row, value);
            return true;
        }
    }
    for (std::span<const MacroRow> family : macroFamilies_) {
        for (const MacroRow& row : family) {
            if (row.name == name) {
                row.read(*this, value);
                return true;
            }
        }
    }
    // Event macros hold stored values, not readers, so a read gives whatever was last published
    // under that name.
    for (const auto& [published, publishedValue] : eventMacros_) {
        if (published.view() == name) {
            value = publishedValue;
            return true;
        }
    }
    return false;
}

// A name already published has its value replaced in place, so each name appears once in
// eventMacros_. A new name is appended at the end. This method never removes a name.
void Interpreter::PublishEventMacro(std::u16string_view name, const Variant& value) {
    for (auto& [published, publishedValue] : eventMacros_) {
        if (published.view() == name) {
            publishedValue = value;
            return;
        }
    }
    eventMacros_.emplace_back(Text(name), value);
}

// The full path is split at its last backslash or slash. For example, "C:\scripts\a.kvx" gives the
// name "a.kvx" and the directory "C:\scripts". A path with no separator becomes the name alone,
// with an empty directory.
void HostFacts::SetScriptPath(const Text& fullPath) {
    scriptFullPath = fullPath;
    std::u16string_view path = fullPath.view();
    size_t separator = path.find_last_of(u"\\/");
    if (separator == std::u16string_view::npos) {
        scriptName = fullPath;
        scriptDirectory = Text();
        return;
    }
    scriptName = Text(path.substr(separator + 1));
    std::u16string_view directory = path.substr(0, separator);
    // A root keeps its separator: "C:\", not "C:".
    if (separator == 0 || (directory.size() == 2 && directory[1] == u':')) directory = path.substr(0, separator + 1);
    scriptDirectory = Text(directory);
}

}  // namespace korvex
