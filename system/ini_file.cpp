#include "system/ini_file.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "platform/win32/wide_text.h"

namespace korvex {

namespace {

using platform::AsWide;

// Calls a profile reader with a buffer that doubles until the whole result
// fits. The readers cut a result that does not fit to the buffer's size less
// one or two units, so a result that long may have been cut and is read
// again with more room. The result keeps the zero units between entries.
template <typename Reader>
std::u16string ReadWhole(size_t initialUnits, Reader read) {
    constexpr size_t kMaxUnits = size_t{1} << 30;  // a guard against a reader that never settles
    std::u16string buffer(initialUnits, u'\0');
    for (;;) {
        size_t length = read(AsWide(buffer.data()), static_cast<DWORD>(buffer.size()));
        if (length + 2 < buffer.size() || buffer.size() >= kMaxUnits) {
            buffer.resize(length < buffer.size() ? length : buffer.size());
            return buffer;
        }
        buffer.assign(buffer.size() * 2, u'\0');
    }
}

void FlushProfileCache(const std::u16string& path) {
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, AsWide(path.c_str()));
}

bool SameKey(std::u16string_view a, std::u16string_view b) {
    return CompareStringOrdinal(AsWide(a.data()), static_cast<int>(a.size()), AsWide(b.data()), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

// A line as the profile API may give it back: white space trimmed around
// the key and around the value ("k = v " reads as "k=v").
std::u16string NormalLine(std::u16string_view line) {
    size_t equals = line.find(u'=');
    if (equals == line.npos) return std::u16string(TrimIniSpace(line));
    std::u16string normal(TrimIniSpace(line.substr(0, equals)));
    return normal.append(u"=").append(TrimIniSpace(line.substr(equals + 1)));
}

std::vector<std::u16string> NormalLines(std::u16string_view list) {
    std::vector<std::u16string> lines;
    for (std::u16string_view line : SplitEntries(list)) lines.push_back(NormalLine(line));
    return lines;
}

// The first of `lines` (normal lines) whose key is `key`, or end.
std::vector<std::u16string>::iterator FindKey(std::vector<std::u16string>& lines, std::u16string_view key) {
    key = TrimIniSpace(key);
    return std::find_if(lines.begin(), lines.end(), [key](const std::u16string& line) {
        return SameKey(std::u16string_view(line).substr(0, line.find(u'=')), key);
    });
}

void EraseFirstKey(std::vector<std::u16string>& lines, std::u16string_view key) {
    auto found = FindKey(lines, key);
    if (found != lines.end()) lines.erase(found);
}

// The key=value lines of a section, normal: what a section written with
// these lines must read back as. Lines without '=' are left out, since the
// profile API may drop them when it writes a section.
std::vector<std::u16string> NormalPairs(const std::vector<std::u16string_view>& lines) {
    std::vector<std::u16string> pairs;
    for (std::u16string_view line : lines)
        if (line.find(u'=') != line.npos) pairs.push_back(NormalLine(line));
    return pairs;
}

// Writes `bytes` over the file from its start and cuts it there. The file is
// not emptied first: the blocks it still has are written over, so that on a
// full disk the old content fits back where the failed rewrite freed room.
// (When even this fails there is nothing more to try.)
void WriteFileBytes(const std::u16string& path, const std::string& bytes) {
    HANDLE file = CreateFileW(AsWide(path.c_str()), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    size_t done = 0;
    DWORD wrote = 0;
    while (done < bytes.size() &&
           WriteFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &wrote, nullptr) && wrote > 0)
        done += wrote;
    if (done == bytes.size()) SetEndOfFile(file);
    CloseHandle(file);
}

}  // namespace

std::vector<std::u16string_view> SplitEntries(std::u16string_view list) {
    std::vector<std::u16string_view> entries;
    while (!list.empty()) {
        size_t end = list.find(u'\0');
        std::u16string_view entry = list.substr(0, end);
        if (entry.empty()) break;
        entries.push_back(entry);
        if (end == list.npos) break;
        list.remove_prefix(end + 1);
    }
    return entries;
}

std::u16string JoinEntries(const std::vector<std::u16string_view>& entries) {
    std::u16string list;
    for (std::u16string_view entry : entries) {
        list.append(entry);
        list.push_back(u'\0');
    }
    return list;
}

std::u16string ReadIniValue(const std::u16string& path, std::u16string_view section, std::u16string_view key,
                            std::u16string_view defaultValue) {
    std::u16string s(section), k(key), d(defaultValue);
    return ReadWhole(65535, [&](wchar_t* buffer, DWORD units) {
        return GetPrivateProfileStringW(AsWide(s.c_str()), AsWide(k.c_str()), AsWide(d.c_str()), buffer, units,
                                        AsWide(path.c_str()));
    });
}

std::u16string ReadIniSection(const std::u16string& path, std::u16string_view section) {
    std::u16string s(section);
    return ReadWhole(32767, [&](wchar_t* buffer, DWORD units) {
        return GetPrivateProfileSectionW(AsWide(s.c_str()), buffer, units, AsWide(path.c_str()));
    });
}

std::u16string ReadIniSectionNames(const std::u16string& path) {
    return ReadWhole(32767, [&](wchar_t* buffer, DWORD units) {
        return GetPrivateProfileSectionNamesW(buffer, units, AsWide(path.c_str()));
    });
}

std::u16string_view TrimIniSpace(std::u16string_view text) {
    // 0x1A, the old end-of-file mark, counts as white space too.
    auto space = [](char16_t unit) { return unit == 0x1A || std::iswspace(unit); };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

bool SameSection(std::u16string_view a, std::u16string_view b) { return SameKey(TrimIniSpace(a), TrimIniSpace(b)); }

// What a write is checked against, read before and after it: the section it
// writes, and enough of the others to see that none was lost. The profile
// API writes the sections in file order, so a write cut short loses the end
// of the file: the sections after the cut disappear from the list of names,
// or the last one (the cut one) comes back shorter.
struct IniFileChange::State {
    std::vector<std::u16string> others;  // the names of the other sections, in file order
    std::u16string lastOther;            // the lines of the last of them
    std::u16string lines;                // the section's own lines
    size_t count = 0;                    // the sections of that name (a file may repeat one)

    State(const std::u16string& path, std::u16string_view section) {
        std::u16string names = ReadIniSectionNames(path);
        for (std::u16string_view name : SplitEntries(names)) {
            if (SameSection(name, section))
                ++count;
            else
                others.emplace_back(name);
        }
        if (!others.empty()) lastOther = ReadIniSection(path, others.back());
        // The writers find a section by its trimmed name; the section
        // reader, under Wine, only by the name as given.
        lines = ReadIniSection(path, TrimIniSpace(section));
    }
};

std::optional<IniFileChange::Backup> IniFileChange::ReadBackup(const std::u16string& path) {
    HANDLE file = CreateFileW(AsWide(path.c_str()), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Backup{};
        return std::nullopt;
    }
    std::optional<Backup> result;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart <= 0x7FFFFFFF) {
        Backup read{true, std::string(static_cast<size_t>(size.QuadPart), '\0')};
        size_t done = 0;
        DWORD got = 0;
        while (done < read.bytes.size() &&
               ReadFile(file, read.bytes.data() + done, static_cast<DWORD>(read.bytes.size() - done), &got, nullptr) &&
               got > 0)
            done += got;
        if (done == read.bytes.size()) result = std::move(read);
    }
    CloseHandle(file);
    return result;
}

IniFileChange::IniFileChange(std::u16string path) : path_(std::move(path)), backup_(ReadBackup(path_)) {}

template <typename Write, typename Holds>
bool IniFileChange::Checked(std::u16string_view section, Write write, Holds holds) {
    if (!backup_) return false;
    State before(path_, section);
    SetLastError(ERROR_SUCCESS);
    bool written = write();
    // Wine's profile writer ignores a failed WriteFile, but its error code
    // stays behind: a cheap first sign of a full disk.
    DWORD error = GetLastError();
    written = written && error != ERROR_DISK_FULL && error != ERROR_HANDLE_DISK_FULL;
    // Dropping the API's cache of the file also makes the reads below come
    // from the file itself.
    FlushProfileCache(path_);
    if (written) {
        State after(path_, section);
        if (after.others == before.others && after.lastOther == before.lastOther && holds(before, after)) return true;
    }
    PutBack();
    return false;
}

// Puts the file back as it was when the change began, unless it still is
// (a write the API refused has usually touched nothing).
void IniFileChange::PutBack() {
    std::optional<Backup> now = ReadBackup(path_);
    if (now && now->existed == backup_->existed && now->bytes == backup_->bytes) return;
    if (backup_->existed)
        WriteFileBytes(path_, backup_->bytes);
    else
        DeleteFileW(AsWide(path_.c_str()));
    FlushProfileCache(path_);
}

bool IniFileChange::WriteKey(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    std::u16string s(section), k(key), v(value);
    return Checked(
        section,
        [&] {
            return WritePrivateProfileStringW(AsWide(s.c_str()), AsWide(k.c_str()), AsWide(v.c_str()),
                                              AsWide(path_.c_str()));
        },
        [&](const State& before, const State& after) {
            // The key's line (replaced where it was, keeping the key's
            // spelling there, or added) reads back with the value; the
            // section's other lines are as they were.
            std::vector<std::u16string> expected = NormalLines(before.lines), lines = NormalLines(after.lines);
            EraseFirstKey(expected, key);
            auto written = FindKey(lines, key);
            if (written == lines.end()) return false;
            size_t equals = written->find(u'=');
            if (equals == written->npos || std::u16string_view(*written).substr(equals + 1) != TrimIniSpace(value))
                return false;
            lines.erase(written);
            return lines == expected;
        });
}

bool IniFileChange::DeleteKey(std::u16string_view section, std::u16string_view key) {
    std::u16string s(section), k(key);
    return Checked(
        section,
        [&] { return WritePrivateProfileStringW(AsWide(s.c_str()), AsWide(k.c_str()), nullptr, AsWide(path_.c_str())); },
        [&](const State& before, const State& after) {
            std::vector<std::u16string> expected = NormalLines(before.lines);
            EraseFirstKey(expected, key);
            return NormalLines(after.lines) == expected;
        });
}

bool IniFileChange::WriteSection(std::u16string_view section, const std::vector<std::u16string_view>& entries) {
    std::u16string s(section), list = JoinEntries(entries);
    return Checked(
        section,
        [&] { return WritePrivateProfileSectionW(AsWide(s.c_str()), AsWide(list.c_str()), AsWide(path_.c_str())); },
        [&](const State&, const State& after) {
            return NormalPairs(SplitEntries(after.lines)) == NormalPairs(entries);
        });
}

bool IniFileChange::DeleteSection(std::u16string_view section) {
    std::u16string s(section);
    return Checked(
        section, [&] { return WritePrivateProfileStringW(AsWide(s.c_str()), nullptr, nullptr, AsWide(path_.c_str())); },
        [](const State& before, const State& after) { return after.count + (before.count > 0) == before.count; });
}

}  // namespace korvex
