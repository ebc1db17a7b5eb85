// The INI-file built-ins, thin over the private-profile API, which reads and
// writes files in UTF-16 (with a byte-order mark) and in the ANSI code page
// alike. Every write is followed by a flush of the API's file cache, so that
// other programs, and the script's own file functions, see it at once.
#include "system/ini.h"

#include <windows.h>

#include <cwctype>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "value/array.h"
#include "value/variant.h"

namespace korvex {

namespace {

const wchar_t* W(const char16_t* units) { return reinterpret_cast<const wchar_t*>(units); }
wchar_t* W(char16_t* units) { return reinterpret_cast<wchar_t*>(units); }

bool HasZeroUnit(std::u16string_view text) { return text.find(u'\0') != text.npos; }

// The file as the profile API must get it: an absolute path, since a bare
// name would be looked for in the Windows folder, with one trailing backslash
// removed. nullopt when there is no such path, or for a name with a zero unit
// inside, which the API would read as a shorter name: another file.
std::optional<std::u16string> ProfilePath(const Variant& file) {
    const Text& name = file.ToText();
    if (HasZeroUnit(name.view())) return std::nullopt;
    std::u16string path(MAX_PATH, u'\0');
    for (;;) {
        DWORD length = GetFullPathNameW(W(name.data()), static_cast<DWORD>(path.size()), W(path.data()), nullptr);
        if (length == 0) return std::nullopt;
        bool fitted = length < path.size();
        path.resize(length);
        if (fitted) break;
    }
    if (path.ends_with(u'\\')) path.pop_back();
    return path;
}

void FlushProfileCache(const std::u16string& path) {
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, W(path.c_str()));
}

// Calls a profile reader with a buffer that doubles until the whole result
// fits. The readers cut a result that does not fit to the buffer's size less
// one or two units, so a result that long may have been cut and is read
// again with more room. The result keeps the zero units between entries.
template <typename Reader>
std::u16string ReadWhole(size_t initialUnits, Reader read) {
    constexpr size_t kMaxUnits = size_t{1} << 30;  // a guard against a reader that never settles
    std::u16string buffer(initialUnits, u'\0');
    for (;;) {
        size_t length = read(W(buffer.data()), static_cast<DWORD>(buffer.size()));
        if (length + 2 < buffer.size() || buffer.size() >= kMaxUnits) {
            buffer.resize(length < buffer.size() ? length : buffer.size());
            return buffer;
        }
        buffer.assign(buffer.size() * 2, u'\0');
    }
}

// The zero-terminated entries of a list the profile API returned; an empty
// entry (two zero units) ends the list.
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

// The entries joined into the list the profile API takes: each entry followed
// by a zero unit, the whole list ended by one more (the string's terminator).
std::u16string JoinEntries(const std::vector<std::u16string_view>& entries) {
    std::u16string list;
    for (std::u16string_view entry : entries) {
        list.append(entry);
        list.push_back(u'\0');
    }
    return list;
}

// The lines of a section, comment lines included.
std::u16string ReadSection(const std::u16string& path, const Text& section) {
    return ReadWhole(32767, [&](wchar_t* buffer, DWORD units) {
        return GetPrivateProfileSectionW(W(section.data()), buffer, units, W(path.c_str()));
    });
}

// A one-dimensional array of n + 1 elements (element 0 = n), or with
// `columns` 2 an (n + 1) x 2 array (row 0 column 0 = n). Fills nothing but
// the count; nullptr when the array would be too large.
ArrayValue* CreateCountedArray(Variant& result, size_t n, int32_t columns) {
    if (n >= static_cast<size_t>(ArrayValue::kMaxElements)) return nullptr;
    int32_t sizes[2] = {static_cast<int32_t>(n + 1), columns};
    if (!CreateArray(result, std::span<const int32_t>(sizes, columns > 1 ? 2 : 1))) return nullptr;
    ArrayValue* array = result.AsArray();
    array->MutableElementAt(0)->SetInt32(static_cast<int32_t>(n));
    return array;
}

int IniReadBuiltin(Interpreter&, ArgumentList& arguments, Variant& result) {
    const Text& section = arguments[1].ToText();
    const Text& key = arguments[2].ToText();
    const Text& defaultValue = arguments[3].ToText();
    std::optional<std::u16string> path = ProfilePath(arguments[0]);
    if (!path) {
        result.SetText(defaultValue);
        return 0;
    }
    std::u16string value = ReadWhole(65535, [&](wchar_t* buffer, DWORD units) {
        return GetPrivateProfileStringW(W(section.data()), W(key.data()), W(defaultValue.data()), buffer, units,
                                        W(path->c_str()));
    });
    result.SetText(std::u16string_view(value));
    return 0;
}

int IniWriteBuiltin(Interpreter&, ArgumentList& arguments, Variant& result) {
    std::optional<std::u16string> path = ProfilePath(arguments[0]);
    bool written = path && WritePrivateProfileStringW(W(arguments[1].ToText().data()), W(arguments[2].ToText().data()),
                                                      W(arguments[3].ToText().data()), W(path->c_str()));
    if (written) FlushProfileCache(*path);
    result.SetInt32(written ? 1 : 0);
    return 0;
}

bool IsFile(const std::u16string& path) {
    DWORD attributes = GetFileAttributesW(W(path.c_str()));
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// IniDelete(file, section [, key]): the key, or without one (or with Default)
// the whole section.
int IniDeleteBuiltin(Interpreter&, ArgumentList& arguments, Variant& result) {
    result.SetInt32(0);
    std::optional<std::u16string> path = ProfilePath(arguments[0]);
    if (!path || !IsFile(*path)) return 0;  // the API would create the file just to delete nothing
    bool wholeSection = arguments.size() < 3 || arguments[2].KeywordId() == KeywordRecord::kDefaultId;
    const wchar_t* key = wholeSection ? nullptr : W(arguments[2].ToText().data());
    if (!WritePrivateProfileStringW(W(arguments[1].ToText().data()), key, nullptr, W(path->c_str()))) return 0;
    FlushProfileCache(*path);
    result.SetInt32(1);
    return 0;
}

// IniReadSection(file, section): the key=value lines as rows of key and
// value; comment lines (starting with ';') and lines without '=' are left out.
int IniReadSectionBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    std::optional<std::u16string> path = ProfilePath(arguments[0]);
    std::u16string lines = path ? ReadSection(*path, arguments[1].ToText()) : std::u16string();
    std::vector<std::pair<std::u16string_view, std::u16string_view>> pairs;
    for (std::u16string_view line : SplitEntries(lines)) {
        size_t equals = line.find(u'=');
        if (line.front() == u';' || equals == line.npos) continue;
        pairs.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    ArrayValue* array = pairs.empty() ? nullptr : CreateCountedArray(result, pairs.size(), 2);
    if (!array) {
        interp.SetErrorValue(1);
        return 0;
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
        array->MutableElementAt(static_cast<int64_t>(2 * (i + 1)))->SetText(pairs[i].first);
        array->MutableElementAt(static_cast<int64_t>(2 * (i + 1) + 1))->SetText(pairs[i].second);
    }
    return 0;
}

int IniReadSectionNamesBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    std::optional<std::u16string> path = ProfilePath(arguments[0]);
    std::u16string list = path ? ReadWhole(32767,
                                           [&](wchar_t* buffer, DWORD units) {
                                               return GetPrivateProfileSectionNamesW(buffer, units, W(path->c_str()));
                                           })
                               : std::u16string();
    std::vector<std::u16string_view> names = SplitEntries(list);
    ArrayValue* array = names.empty() ? nullptr : CreateCountedArray(result, names.size(), 1);
    if (!array) {
        interp.SetErrorValue(1);
        return 0;
    }
    for (size_t i = 0; i < names.size(); ++i) array->MutableElementAt(static_cast<int64_t>(i + 1))->SetText(names[i]);
    return 0;
}

// Whether two section names name the same section: the profile API trims
// white space around a name and matches it without regard to case.
bool SameSection(std::u16string_view a, std::u16string_view b) {
    auto trim = [](std::u16string_view name) {
        auto space = [](char16_t unit) { return unit == 0x1A || std::iswspace(unit); };
        while (!name.empty() && space(name.front())) name.remove_prefix(1);
        while (!name.empty() && space(name.back())) name.remove_suffix(1);
        return name;
    };
    a = trim(a);
    b = trim(b);
    return CompareStringOrdinal(W(a.data()), static_cast<int>(a.size()), W(b.data()), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

// IniRenameSection(file, section, new name [, overwrite]): writes the old
// section's lines as the new section, then deletes the old one.
int IniRenameSectionBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    result.SetInt32(0);
    std::optional<std::u16string> path = ProfilePath(arguments[0]);
    if (!path) return 0;
    const Text& oldName = arguments[1].ToText();
    const Text& newName = arguments[2].ToText();
    std::u16string content = ReadSection(*path, oldName);
    std::vector<std::u16string_view> lines = SplitEntries(content);
    if (lines.empty()) return 0;
    // The same section under another spelling: writing it "again" and then
    // deleting the old name would delete the data.
    if (SameSection(oldName.view(), newName.view())) {
        result.SetInt32(1);
        return 0;
    }
    bool overwrite = arguments.size() > 3 && arguments[3].ToInt64() > 0;
    if (!overwrite && !SplitEntries(ReadSection(*path, newName)).empty()) {
        interp.SetErrorValue(1);
        return 0;
    }
    const wchar_t* file = W(path->c_str());
    if (!WritePrivateProfileSectionW(W(newName.data()), W(JoinEntries(lines).c_str()), file)) return 0;
    WritePrivateProfileStringW(W(oldName.data()), nullptr, nullptr, file);
    FlushProfileCache(*path);
    result.SetInt32(1);
    return 0;
}

// Whether a key and value write as one key=value line that reads back as the
// same pair: no zero unit (it would cut the list), no line break (it would
// add lines of its own), and a key without '=' that does not start a comment
// or a section header.
bool IsWritableRow(std::u16string_view key, std::u16string_view value) {
    auto singleLine = [](std::u16string_view text) {
        return text.find_first_of(std::u16string_view(u"\0\r\n", 3)) == text.npos;
    };
    return singleLine(key) && singleLine(value) && key.find(u'=') == key.npos &&
           !(key.starts_with(u';') || key.starts_with(u'['));
}

// The entries of IniWriteSection's data, nullopt for data it does not take:
// neither a two-column array nor a String, or a row that IsWritableRow
// refuses, or a String with a zero unit inside. Checked whole before
// anything is written, so that refused data leaves the file untouched.
std::optional<std::u16string> SectionEntries(const ArgumentList& arguments) {
    const Variant& data = arguments[2];
    std::vector<std::u16string_view> entries;
    std::vector<std::u16string> rows;
    if (const ArrayValue* array = data.AsArray()) {
        if (array->DimensionCount() != 2 || array->DimensionSize(2) != 2) return std::nullopt;
        int64_t first = arguments.size() > 3 ? arguments[3].ToInt64() : 1;
        if (first < 0) first = 1;
        for (int64_t row = first; row < array->DimensionSize(1); ++row) {
            std::u16string_view key = array->ElementAt(2 * row)->ToText().view();
            std::u16string_view value = array->ElementAt(2 * row + 1)->ToText().view();
            if (!IsWritableRow(key, value)) return std::nullopt;
            rows.emplace_back(key).append(u"=").append(value);
        }
        entries.assign(rows.begin(), rows.end());
    } else if (data.Type() == VariantType::String) {
        std::u16string_view text = data.ToText().view();
        if (HasZeroUnit(text)) return std::nullopt;
        // Each line feed ends an entry. Empty lines are skipped wherever they
        // are: an empty entry would end the list and drop the rest.
        while (!text.empty()) {
            size_t end = text.find(u'\n');
            if (end > 0) entries.push_back(text.substr(0, end));
            text.remove_prefix(end == text.npos ? text.size() : end + 1);
        }
    } else {
        return std::nullopt;
    }
    return JoinEntries(entries);
}

// IniWriteSection(file, section, data [, index]): replaces the section's
// lines with the rows of a two-column array (from row `index`, default 1) or
// the lines of a String.
int IniWriteSectionBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    result.SetInt32(0);
    std::optional<std::u16string> entries = SectionEntries(arguments);
    if (!entries) {
        interp.SetErrorValue(1);
        return 0;
    }
    std::optional<std::u16string> path = ProfilePath(arguments[0]);
    if (!path || !WritePrivateProfileSectionW(W(arguments[1].ToText().data()), W(entries->c_str()), W(path->c_str())))
        return 0;
    FlushProfileCache(*path);
    result.SetInt32(1);
    return 0;
}

}  // namespace

void RegisterIniBuiltins() {
    RegisterBuiltin(u"INIREAD", IniReadBuiltin);
    RegisterBuiltin(u"INIWRITE", IniWriteBuiltin);
    RegisterBuiltin(u"INIDELETE", IniDeleteBuiltin);
    RegisterBuiltin(u"INIREADSECTION", IniReadSectionBuiltin);
    RegisterBuiltin(u"INIREADSECTIONNAMES", IniReadSectionNamesBuiltin);
    RegisterBuiltin(u"INIRENAMESECTION", IniRenameSectionBuiltin);
    RegisterBuiltin(u"INIWRITESECTION", IniWriteSectionBuiltin);
}

}  // namespace korvex
