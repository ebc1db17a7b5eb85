// An INI file as the INI built-ins reach it: through the private-profile
// API, with results read whole and writes checked against what the file
// holds afterwards.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// The zero-terminated entries of a list the profile API returned; an empty
// entry (two zero units) ends the list.
std::vector<std::u16string_view> SplitEntries(std::u16string_view list);

// The entries joined into the list the profile API takes: each entry followed
// by a zero unit, the whole list ended by one more (the string's terminator).
std::u16string JoinEntries(const std::vector<std::u16string_view>& entries);

// Whole results, however long. `path` is absolute (a bare name would be
// looked for in the Windows folder).
std::u16string ReadIniValue(const std::u16string& path, std::u16string_view section, std::u16string_view key,
                            std::u16string_view defaultValue);
std::u16string ReadIniSection(const std::u16string& path, std::u16string_view section);  // the lines, comments too
std::u16string ReadIniSectionNames(const std::u16string& path);

// The text without the white space the profile API trims around names, keys
// and values.
std::u16string_view TrimIniSpace(std::u16string_view text);

// Whether two section names name the same section: the profile API trims
// white space around a name and matches it without regard to case.
bool SameSection(std::u16string_view a, std::u16string_view b);

// One change of an INI file, made of one or more profile writes. The profile
// API rewrites the whole file for every write and, under Wine, reports
// success even when the disk was full and the file was cut short, losing
// every section after the cut. So the file's bytes are kept first; each
// write is then checked by reading the file back (the section it changed
// must hold what was written, and the other sections must all still be
// there, the last of them whole) and when a check fails the file is put back
// as it was and the change reports failure.
class IniFileChange {
public:
    explicit IniFileChange(std::u16string path);
    IniFileChange(const IniFileChange&) = delete;
    IniFileChange& operator=(const IniFileChange&) = delete;

    // False when the file exists but cannot be read: it could not be put
    // back, so nothing is written.
    bool Ready() const { return backup_.has_value(); }

    // Each is one checked write; false when it failed (the file is then as it
    // was before the first write of this change).
    bool WriteKey(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    bool DeleteKey(std::u16string_view section, std::u16string_view key);
    // Replaces the section's lines with `entries` (see JoinEntries).
    bool WriteSection(std::u16string_view section, const std::vector<std::u16string_view>& entries);
    bool DeleteSection(std::u16string_view section);

private:
    // The file's bytes; existed false when there is no such file (or folder).
    struct Backup {
        bool existed = false;
        std::string bytes;
    };
    struct State;
    // nullopt when the file exists but cannot be read whole.
    static std::optional<Backup> ReadBackup(const std::u16string& path);
    template <typename Write, typename Holds>
    bool Checked(std::u16string_view section, Write write, Holds holds);
    void PutBack();

    std::u16string path_;
    std::optional<Backup> backup_;
};

}  // namespace korvex
