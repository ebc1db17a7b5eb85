// The INI-file built-ins, thin over the private-profile API, which reads and
// writes files in UTF-16 (with a byte-order mark) and in the ANSI code page
// alike. Writes go through IniFileChange (ini_file.h): each is checked
// against the file and flushed from the API's cache, so that other programs,
// and the script's own file functions, see it at once.

#include <windows.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "platform/host_services.h"
#include "platform/win32/wide_text.h"
#include "system/ini_file.h"
#include "value/array.h"
#include "value/variant.h"

namespace korvex {

namespace {

using platform::AsWide;

bool HasZeroUnit(std::u16string_view text) { return text.find(u'\0') != text.npos; }

// The file as the profile API must get it: an absolute path, since a bare
// name would be looked for in the Windows folder, with one trailing backslash
// removed. nullopt when there is no such path, or for a name with a zero unit
// inside, which the API would read as a shorter name: another file.
std::optional<std::u16string> ProfilePath(const Variant& file) {
    const Text& name = file.ToText();
    if (HasZeroUnit(name.view())) return std::nullopt;
    std::u16string path;
    if (!platform::AbsolutePath(name.view(), path)) return std::nullopt;
    if (path.ends_with(u'\\')) path.pop_back();
    return path;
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
    const Text& defaultValue = arguments[3].ToText();
    std::optional<std::u16string> path = ProfilePath(arguments[0]);
    if (!path) {
        result.SetText(defaultValue);
        return 0;
    }
    std::u16string value =
        ReadIniValue(*path, arguments[1].ToText().view(), arguments[2].ToText().view(), defaultValue.view());
    result.SetText(std::u16string_view(value));
    return 0;
}

// Text that stays within its line of the file: a line break (a CR alone is
// one too) would start lines of its own, a section header among them, and a
// zero unit would end the text early.
bool IsOneLine(std::u16string_view text) {
    return text.find_first_of(std::u16string_view(u"\0\r\n", 3)) == text.npos;
}

// A key that writes as one key=value line and reads back as that key: no '='
// (the key would end there) and no '[' first (the line could read as a
// section header).
bool IsWritableKey(std::u16string_view key) {
    return IsOneLine(key) && key.find(u'=') == key.npos && !TrimIniSpace(key).starts_with(u'[');
}

// IniWrite(file, section, key, value): refuses a name or value that would
// change the file's structure instead of setting one value.
int IniWriteBuiltin(Interpreter&, ArgumentList& arguments, Variant& result) {
    result.SetInt32(0);
    std::u16string_view section = arguments[1].ToText().view();
    std::u16string_view key = arguments[2].ToText().view();
    std::u16string_view value = arguments[3].ToText().view();
    if (!IsOneLine(section) || !IsWritableKey(key) || !IsOneLine(value)) return 0;
    std::optional<std::u16string> path = ProfilePath(arguments[0]);
    if (path && IniFileChange(*path).WriteKey(section, key, value)) result.SetInt32(1);
    return 0;
}

bool IsFile(const std::u16string& path) {
    DWORD attributes = GetFileAttributesW(AsWide(path.c_str()));
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// IniDelete(file, section [, key]): the key, or without one (or with Default)
// the whole section. 0 as well when it is still there afterwards.
int IniDeleteBuiltin(Interpreter&, ArgumentList& arguments, Variant& result) {
    result.SetInt32(0);
    std::optional<std::u16string> path = ProfilePath(arguments[0]);
    if (!path || !IsFile(*path)) return 0;  // the API would create the file just to delete nothing
    std::u16string_view section = arguments[1].ToText().view();
    bool wholeSection = arguments.size() < 3 || arguments[2].KeywordId() == KeywordRecord::kDefaultId;
    std::u16string_view key = wholeSection ? std::u16string_view() : arguments[2].ToText().view();
    // A name cut short at a zero unit would name another section or key.
    if (HasZeroUnit(section) || HasZeroUnit(key)) return 0;
    IniFileChange change(*path);
    if (wholeSection ? change.DeleteSection(section) : change.DeleteKey(section, key)) result.SetInt32(1);
    return 0;
}

// IniReadSection(file, section): the key=value lines as rows of key and
// value; comment lines (starting with ';') and lines without '=' are left out.
int IniReadSectionBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    std::optional<std::u16string> path = ProfilePath(arguments[0]);
    std::u16string lines = path ? ReadIniSection(*path, arguments[1].ToText().view()) : std::u16string();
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
    std::u16string list = path ? ReadIniSectionNames(*path) : std::u16string();
    std::vector<std::u16string_view> names = SplitEntries(list);
    ArrayValue* array = names.empty() ? nullptr : CreateCountedArray(result, names.size(), 1);
    if (!array) {
        interp.SetErrorValue(1);
        return 0;
    }
    for (size_t i = 0; i < names.size(); ++i) array->MutableElementAt(static_cast<int64_t>(i + 1))->SetText(names[i]);
    return 0;
}

// IniRenameSection(file, section, new name [, overwrite]): writes the old
// section's lines as the new section, then deletes the old one; when either
// step fails the file is left as it was.
int IniRenameSectionBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    result.SetInt32(0);
    std::optional<std::u16string> path = ProfilePath(arguments[0]);
    // Trimmed as the profile writers trim them; the section reader, under
    // Wine, would not find " a " otherwise.
    std::u16string_view oldName = TrimIniSpace(arguments[1].ToText().view());
    std::u16string_view newName = TrimIniSpace(arguments[2].ToText().view());
    if (!path || HasZeroUnit(oldName) || !IsOneLine(newName)) return 0;
    std::u16string content = ReadIniSection(*path, oldName);
    std::vector<std::u16string_view> lines = SplitEntries(content);
    if (lines.empty()) return 0;
    // The section itself counts as the new section when both names name it.
    bool overwrite = arguments.size() > 3 && arguments[3].ToInt64() > 0;
    if (!overwrite && !SplitEntries(ReadIniSection(*path, newName)).empty()) {
        interp.SetErrorValue(1);
        return 0;
    }
    // Onto itself with overwrite: writing it "again" and then deleting the
    // old name would delete the data. It stays as it is.
    if (SameSection(oldName, newName)) {
        result.SetInt32(1);
        return 0;
    }
    IniFileChange change(*path);
    if (change.WriteSection(newName, lines) && change.DeleteSection(oldName)) result.SetInt32(1);
    return 0;
}

// Whether a key and value write as one key=value line that reads back as the
// same pair: a writable key that does not start a comment either, and a
// value on one line.
bool IsWritableRow(std::u16string_view key, std::u16string_view value) {
    return IsWritableKey(key) && !TrimIniSpace(key).starts_with(u';') && IsOneLine(value);
}

// The entries of IniWriteSection's data, nullopt for data it does not take:
// neither a two-column array nor a String, a row that IsWritableRow refuses,
// or a String line that is not one line of the file (a zero unit, a CR that
// does not end the line) or would read as a section header. Checked whole
// before anything is written, so that refused data leaves the file untouched.
std::optional<std::vector<std::u16string>> SectionEntries(const ArgumentList& arguments) {
    const Variant& data = arguments[2];
    std::vector<std::u16string> entries;
    if (const ArrayValue* array = data.AsArray()) {
        if (array->DimensionCount() != 2 || array->DimensionSize(2) != 2) return std::nullopt;
        int64_t first = arguments.size() > 3 ? arguments[3].ToInt64() : 1;
        if (first < 0) first = 1;
        for (int64_t row = first; row < array->DimensionSize(1); ++row) {
            std::u16string_view key = array->ElementAt(2 * row)->ToText().view();
            std::u16string_view value = array->ElementAt(2 * row + 1)->ToText().view();
            if (!IsWritableRow(key, value)) return std::nullopt;
            entries.emplace_back(key).append(u"=").append(value);
        }
    } else if (data.Type() == VariantType::String) {
        // Each line feed ends an entry (a CR before it belongs to the line
        // break). Empty lines are skipped wherever they are: an empty entry
        // would end the list and drop the rest.
        std::u16string_view text = data.ToText().view();
        while (!text.empty()) {
            size_t end = text.find(u'\n');
            std::u16string_view line = text.substr(0, end);
            text.remove_prefix(end == text.npos ? text.size() : end + 1);
            if (line.ends_with(u'\r')) line.remove_suffix(1);
            if (!IsOneLine(line) || TrimIniSpace(line).starts_with(u'[')) return std::nullopt;
            if (!line.empty()) entries.emplace_back(line);
        }
    } else {
        return std::nullopt;
    }
    return entries;
}

// IniWriteSection(file, section, data [, index]): replaces the section's
// lines with the rows of a two-column array (from row `index`, default 1) or
// the lines of a String.
int IniWriteSectionBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    result.SetInt32(0);
    std::optional<std::vector<std::u16string>> entries = SectionEntries(arguments);
    if (!entries) {
        interp.SetErrorValue(1);
        return 0;
    }
    std::u16string_view section = arguments[1].ToText().view();
    std::optional<std::u16string> path = ProfilePath(arguments[0]);
    if (!path || !IsOneLine(section)) return 0;
    if (IniFileChange(*path).WriteSection(section, std::vector<std::u16string_view>(entries->begin(), entries->end())))
        result.SetInt32(1);
    return 0;
}

}  // namespace

constexpr BuiltinRow kIniBuiltins[] = {
    {u"INIREAD", 4, 4, IniReadBuiltin},
    {u"INIWRITE", 4, 4, IniWriteBuiltin},
    {u"INIDELETE", 2, 3, IniDeleteBuiltin},
    {u"INIREADSECTION", 2, 2, IniReadSectionBuiltin},
    {u"INIREADSECTIONNAMES", 1, 1, IniReadSectionNamesBuiltin},
    {u"INIRENAMESECTION", 3, 4, IniRenameSectionBuiltin},
    {u"INIWRITESECTION", 3, 4, IniWriteSectionBuiltin},
};

BuiltinFamily IniBuiltins() { return kIniBuiltins; }

}  // namespace korvex
