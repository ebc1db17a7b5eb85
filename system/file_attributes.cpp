// FileGetAttrib, FileSetAttrib, FileGetTime and FileSetTime.
#include <windows.h>

#include <cstdio>
#include <functional>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "interp/library/builtins_string.h"
#include "system/file_paths.h"

namespace korvex {

namespace {

struct AttributeLetter {
    char16_t letter;
    DWORD bit;
};

// In the order FileGetAttrib writes them.
constexpr AttributeLetter kAttributeLetters[] = {
    {u'R', FILE_ATTRIBUTE_READONLY}, {u'A', FILE_ATTRIBUTE_ARCHIVE}, {u'S', FILE_ATTRIBUTE_SYSTEM},
    {u'H', FILE_ATTRIBUTE_HIDDEN},   {u'N', FILE_ATTRIBUTE_NORMAL},  {u'D', FILE_ATTRIBUTE_DIRECTORY},
    {u'O', FILE_ATTRIBUTE_OFFLINE},  {u'C', FILE_ATTRIBUTE_COMPRESSED}, {u'T', FILE_ATTRIBUTE_TEMPORARY},
};

// The attributes the system lets a file's owner set.
constexpr DWORD kSettableBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_TEMPORARY |
                                FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The letters FileSetAttrib may change (not D or C).
DWORD SettableBit(char16_t letter) {
    letter = AsciiUpper(letter);
    if (letter == u'D' || letter == u'C') return 0;
    for (const AttributeLetter& entry : kAttributeLetters) {
        if (entry.letter == letter) return entry.bit;
    }
    return 0;
}

// Applies `change` to the path and, for a folder or a pattern, to what it
// stands for: a folder is changed itself and, with recursion, everything
// below it; a pattern's matches are changed in its folder and, with
// recursion, in every folder below. `change` gets a handle opened with
// `access`: on the path as the system opens it, on each entry met on the
// way as itself. Links met on the way are left alone, neither changed nor
// followed: under Wine a change would reach what they name. True when
// something was changed and nothing failed.
bool ApplyToPath(const Text& pathText, bool recurse, DWORD access, const std::function<bool(HANDLE)>& change) {
    auto changeThrough = [&](HANDLE h) {
        if (h == INVALID_HANDLE_VALUE) return false;
        bool done = change(h);
        CloseHandle(h);
        return done;
    };
    std::wstring path;
    if (!AbsolutePath(SystemPath(pathText), path)) return false;
    std::wstring folder, pattern;
    bool changed = false;
    if (platform::IsDirectory(LongPath(path))) {
        // Backup semantics let folders be opened.
        HANDLE h = CreateFileW(LongPath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (!changeThrough(h)) return false;
        if (!recurse) return true;
        changed = true;
        folder = path;
        pattern = L"*.*";
    } else {
        PathParts parts = SplitPath(path);
        folder = parts.folder;
        pattern = std::wstring(LastPart(path));
    }
    bool walked = WalkTree(folder, {.pattern = pattern, .recurse = recurse, .visit = [&](const TreeEntry& entry) {
                                        bool link = entry.found.IsLink();
                                        HANDLE h = link ? INVALID_HANDLE_VALUE : OpenItself(entry, access, link);
                                        if (link) return true;
                                        changed = true;
                                        return changeThrough(h);
                                    }});
    return walked && changed;
}

// FileGetAttrib(path)
int FileGetAttribBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    DWORD attributes = GetFileAttributesW(SystemPath(args[0].ToText()).c_str());
    result.SetText(u"");
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        interp.SetErrorValue(1);
        return 0;
    }
    Text letters;
    for (const AttributeLetter& entry : kAttributeLetters) {
        if (attributes & entry.bit) letters.Append(entry.letter);
    }
    result.SetText(std::move(letters));
    return 0;
}

// FileSetAttrib(path, changes [, recurse]): "+RH-A" adds R and H and removes A;
// the sign holds for the letters after it, '+' to begin with.
int FileSetAttribBuiltin(Interpreter&, ArgumentList& args, Variant& result) {
    result.SetInt32(0);
    DWORD added = 0, removed = 0;
    bool adding = true;
    for (char16_t unit : args[1].ToText().view()) {
        if (unit == u'+' || unit == u'-') {
            adding = unit == u'+';
            continue;
        }
        DWORD bit = SettableBit(unit);
        if (bit == 0) return 0;
        (adding ? added : removed) |= bit;
    }
    bool recurse = args.size() > 2 && args[2].ToInt32() == 1;
    bool done = ApplyToPath(args[0].ToText(), recurse, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, [&](HANDLE h) {
        FILE_BASIC_INFO info;
        if (!GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)) return false;
        // Times of zero stay as they are; "normal" stands only alone.
        FILE_BASIC_INFO change{};
        change.FileAttributes = ((info.FileAttributes | added) & ~removed) & kSettableBits & ~FILE_ATTRIBUTE_NORMAL;
        if (change.FileAttributes == 0) change.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        return SetFileInformationByHandle(h, FileBasicInfo, &change, sizeof change) != 0;
    });
    result.SetInt32(done ? 1 : 0);
    return 0;
}

// Type 0 modified, 1 created, 2 accessed; any other type means 0.
const FILETIME& TimeOfType(const WIN32_FILE_ATTRIBUTE_DATA& data, int32_t type) {
    return type == 1 ? data.ftCreationTime : type == 2 ? data.ftLastAccessTime : data.ftLastWriteTime;
}

Text Digits(const char* format, unsigned value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    return Text::FromUtf8(buffer);
}

// FileGetTime(path [, type [, format]]): in local time; format 1 gives one
// text of 14 digits, otherwise an array of six texts, year to second.
int FileGetTimeBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    SYSTEMTIME utc, local;
    int32_t type = args.size() > 1 ? args[1].ToInt32() : 0;
    result.SetText(u"");
    if (!GetFileAttributesExW(SystemPath(args[0].ToText()).c_str(), GetFileExInfoStandard, &data) ||
        !FileTimeToSystemTime(&TimeOfType(data, type), &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
        interp.SetErrorValue(1);
        return 0;
    }
    Text fields[6] = {Digits("%4u", local.wYear),   Digits("%02u", local.wMonth),  Digits("%02u", local.wDay),
                      Digits("%02u", local.wHour),  Digits("%02u", local.wMinute), Digits("%02u", local.wSecond)};
    if (args.size() > 2 && args[2].ToInt32() == 1) {
        Text joined;
        for (const Text& field : fields) joined.Append(field);
        result.SetText(std::move(joined));
        return 0;
    }
    std::span<Variant> elements = *MakeListArray(result, 6);
    for (int i = 0; i < 6; ++i) elements[i].SetText(std::move(fields[i]));
    return 0;
}

// "YYYY[MM[DD[hh[mm[ss]]]]]" over the current local time, as UTC; an empty
// text means now. False for a year of fewer than four digits, anything but
// digits, or a date that does not exist.
bool ParseTimeText(std::u16string_view text, FILETIME& time) {
    SYSTEMTIME local, utc;
    GetLocalTime(&local);
    if (!text.empty()) {
        if (text.size() < 4) return false;
        for (char16_t unit : text) {
            if (unit < u'0' || unit > u'9') return false;
        }
        auto field = [&](size_t start, size_t length) {
            WORD value = 0;
            for (size_t i = start; i < start + length && i < text.size(); ++i) value = static_cast<WORD>(value * 10 + (text[i] - u'0'));
            return value;
        };
        WORD* fields[] = {&local.wMonth, &local.wDay, &local.wHour, &local.wMinute, &local.wSecond};
        local.wYear = field(0, 4);
        for (size_t i = 0; i < 5 && 4 + 2 * i < text.size(); ++i) *fields[i] = field(4 + 2 * i, 2);
        if (text.size() >= 14) local.wMilliseconds = 0;
    }
    return TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) && SystemTimeToFileTime(&utc, &time);
}

// FileSetTime(path, time [, type [, recurse]])
int FileSetTimeBuiltin(Interpreter&, ArgumentList& args, Variant& result) {
    result.SetInt32(0);
    FILETIME time;
    if (!ParseTimeText(args[1].ToText().view(), time)) return 0;
    int32_t type = args.size() > 2 ? args[2].ToInt32() : 0;
    bool recurse = args.size() > 3 && args[3].ToInt32() == 1;
    bool done = ApplyToPath(args[0].ToText(), recurse, GENERIC_WRITE, [&](HANDLE h) {
        return SetFileTime(h, type == 1 ? &time : nullptr, type == 2 ? &time : nullptr,
                           type != 1 && type != 2 ? &time : nullptr) != 0;
    });
    result.SetInt32(done ? 1 : 0);
    return 0;
}

}  // namespace

constexpr BuiltinRow kFileAttributeBuiltins[] = {
    {u"FILEGETATTRIB", 1, 1, FileGetAttribBuiltin},
    {u"FILESETATTRIB", 2, 3, FileSetAttribBuiltin},
    {u"FILEGETTIME", 1, 3, FileGetTimeBuiltin},
    {u"FILESETTIME", 2, 4, FileSetTimeBuiltin},
};

BuiltinFamily FileAttributeBuiltins() { return kFileAttributeBuiltins; }

}  // namespace korvex
