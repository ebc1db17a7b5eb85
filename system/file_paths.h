// Paths for the file built-ins: script text to system paths, absolute forms,
// the parts of a path, folder creation, file identity and directory listings.
// Paths are held at their real length: nothing here is cut to 260 units, and
// a path the system cannot take simply makes that call fail.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_services.h"
#include "value/text.h"

namespace korvex {

// A script's text as a path for the system. A NUL unit would make the system
// stop early and name some other file, so it becomes '|', which no file name
// may contain: such a path names nothing.
std::wstring SystemPath(const Text& text);
Text FromSystem(std::wstring_view text);

// platform::AbsolutePath, then one trailing backslash removed unless it ends
// a root ("C:\" stays: "C:" would name the current folder of drive C).
bool AbsolutePath(const std::wstring& path, std::wstring& absolute);

// "C:\a\b.txt" -> folder "C:\a\" (drive and folders, with the final
// separator), name "b", extension "txt" (after the last dot of the last part).
struct PathParts {
    std::wstring folder;
    std::wstring name;
    std::wstring extension;
};
PathParts SplitPath(std::wstring_view path);
// `name` inside `folder`, with one separator between them.
std::wstring InFolder(std::wstring_view folder, std::wstring_view name);
// The text after the last separator.
std::wstring_view LastPart(std::wstring_view path);
// "C:" of "C:\x", "\\server\share" of "\\server\share\x", else "".
std::wstring_view VolumeRoot(std::wstring_view path);

bool HasWildcard(std::wstring_view path);
// Case-insensitive, as the file system compares names.
bool SamePathText(std::wstring_view a, std::wstring_view b);

// Creates the folder and every missing folder above it. False when a part of
// the path is a file, no part of it exists (a missing drive), or the system
// refuses; the folders made up to then stay.
bool CreateFolderPath(const std::wstring& path);

// Creates the drive-and-folder part of `path` when it is missing; true when
// it exists afterwards or the path has none.
bool CreateFolderOf(const std::wstring& path);

// The volume serial number and file index: two paths with the same identity
// are one file, whatever their text (a short name, a hard link, a junction).
// Under Wine the reverse does not hold: folders mapped as drives have a
// serial of their own only now and then and the index is the Unix inode, so
// files on two Unix file systems can share an identity. SameFile tells them
// apart.
struct FileIdentity {
    DWORD volume = 0;
    uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<BY_HANDLE_FILE_INFORMATION> FileInformation(const std::wstring& path);
std::optional<FileIdentity> IdentityOf(const std::wstring& path);
// Whether two paths name one file (or folder), decided by identity, never by
// the text of the names; false when either cannot be opened.
bool SameFile(const std::wstring& a, const std::wstring& b);

// The shell's spelling of a path: long names, the file system's letter case;
// nullopt when the shell cannot express the path or its answer names another
// file (the shell cuts what it cannot hold).
std::optional<std::wstring> ShellLongPath(const std::wstring& path);

// A delete or rename that the system reports done is believed only once the
// old name is gone: Wine reports success on a read-only mount while the file
// stays. ConfirmedGone is false then, with ERROR_ACCESS_DENIED (what Wine
// gives for other writes there).
bool ConfirmedGone(const std::wstring& path);
// DeleteFileW, confirmed.
bool RemoveFile(const std::wstring& path);

// Puts a new file in the place of `target`: `make` creates it under a
// temporary name beside the target, which then takes the target's place.
// With `commit`, the old target is kept aside until `commit` (run once the
// new file is in place) has succeeded; if it fails, the new file goes and the
// old target comes back. Whatever fails, no temporary file stays and the old
// target is as it was.
using MakeFile = std::function<bool(const std::wstring& temporary)>;
bool ReplaceThroughTemporary(const std::wstring& target, const MakeFile& make, const std::function<bool()>& commit = {});

// The form of a full path (as AbsolutePath gives it, or a walk builds it)
// that lifts the 260-unit limit of the system's calls: "\\?\C:\..." or
// "\\?\UNC\server\share\...". Paths short enough, and paths that are not
// full, stay as they are.
std::wstring LongPath(const std::wstring& path);

// The system's own name of what `path` names, with its volume and every link
// on the way resolved; "" when the system does not tell. Only for comparing
// with other such names.
std::wstring ResolvedName(const std::wstring& path);
// The same for a full path that need not exist yet: the resolved name of its
// deepest part that exists, then the parts that do not.
std::wstring ResolvedPath(const std::wstring& path);

struct FoundEntry {
    std::wstring name;
    DWORD attributes = 0;
    int64_t size = 0;
    bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    // A junction, a symbolic link or a mount point. Wine shows its links to
    // folders so too, but not its links to files: see OpenItself.
    bool IsLink() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
};
// Every entry matching the pattern but "." and "..", listed completely before
// the caller acts, so that files the caller creates are never listed.
// `error` gets GetLastError when the search could not start.
std::vector<FoundEntry> ListMatches(const std::wstring& pattern, DWORD* error = nullptr);

// An entry met in a folder: its path, what the listing says of it, and the
// resolved name of the folder it was listed in ("" when not known).
struct TreeEntry {
    std::wstring path;
    FoundEntry found;
    std::wstring folderName;
};
// The entry a walk of its folder would meet for the full path `path`.
std::optional<TreeEntry> EntryOf(const std::wstring& path);

// Opens the entry itself, never what a link names. Windows opens a link as
// itself when asked to; Wine always opens what a link names, and then the
// handle's resolved name is not the folder's name and the entry's (a link
// to a file) or the handle shows no link where the listing did (a link to a
// folder). Such an entry sets `link` and gives INVALID_HANDLE_VALUE, as does
// a failed open (with `link` false).
HANDLE OpenItself(const TreeEntry& entry, DWORD access, bool& link);
// Whether the entry is a link, shown as one or not. Opens it when the
// listing does not tell; an entry that cannot be opened counts as none.
bool IsLinkEntry(const TreeEntry& entry);

// A walk of the entries matching `pattern` in a folder and, with `recurse`,
// in every folder below it (each entered whether it matches or not). `visit`
// sees every match; `leave` sees every folder entered, after its contents.
// Either returns false to stop the walk, which then returns false.
// Links are never entered, nor is a folder that is one of the folders being
// walked (reached again through a mount of a folder inside itself), so a
// walk always ends and never leaves the tree.
using TreeVisit = std::function<bool(const TreeEntry& entry)>;
struct TreeWalk {
    std::wstring pattern = L"*.*";
    bool recurse = true;
    TreeVisit visit = nullptr;
    TreeVisit leave = nullptr;
};
bool WalkTree(const std::wstring& folder, const TreeWalk& walk);

}  // namespace korvex
