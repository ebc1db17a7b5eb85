#include "system/file_paths.h"

#include <shlobj.h>
#include <winternl.h>

#include <algorithm>

#include "platform/win32/wide_text.h"

namespace korvex {

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDots(std::wstring_view name) { return name == L"." || name == L".."; }

// The parent of an absolute path, or false when there is none left to try.
bool ParentOf(const std::wstring& path, std::wstring& parent) {
    size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos || cut == 0) return false;
    parent = path.substr(0, cut);
    if (parent.size() == 2 && parent[1] == L':') parent += L'\\';
    return parent.size() < path.size();
}

}  // namespace

std::wstring SystemPath(const Text& text) {
    std::wstring out = platform::WideString(text.view());
    std::replace(out.begin(), out.end(), L'\0', L'|');
    return out;
}

Text FromSystem(std::wstring_view text) { return Text(platform::AsUtf16(text)); }

bool AbsolutePath(const std::wstring& path, std::wstring& absolute) {
    std::u16string full;
    if (!platform::AbsolutePath(platform::AsUtf16(path), full)) return false;
    absolute = platform::WideString(full);
    bool root = VolumeRoot(absolute).size() + 1 == absolute.size();
    if (absolute.size() > 1 && IsSeparator(absolute.back()) && !root) absolute.pop_back();
    return true;
}

PathParts SplitPath(std::wstring_view path) {
    size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring_view::npos && path.size() >= 2 && path[1] == L':') cut = 1;  // "C:name"
    size_t nameStart = cut == std::wstring_view::npos ? 0 : cut + 1;
    std::wstring_view last = path.substr(nameStart);
    size_t dot = last.find_last_of(L'.');
    PathParts parts;
    parts.folder = path.substr(0, nameStart);
    parts.name = last.substr(0, dot);
    if (dot != std::wstring_view::npos) parts.extension = last.substr(dot + 1);
    return parts;
}

std::wstring InFolder(std::wstring_view folder, std::wstring_view name) {
    std::wstring path(folder);
    if (!path.empty() && !IsSeparator(path.back())) path += L'\\';
    return path.append(name);
}

std::wstring_view LastPart(std::wstring_view path) {
    size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring_view::npos ? path : path.substr(cut + 1);
}

std::wstring_view VolumeRoot(std::wstring_view path) {
    if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
    if (path.size() < 2 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return {};
    size_t server = path.find_first_of(L"\\/", 2);
    if (server == std::wstring_view::npos) return path;
    size_t share = path.find_first_of(L"\\/", server + 1);
    return path.substr(0, share);
}

bool HasWildcard(std::wstring_view path) { return path.find_first_of(L"*?") != std::wstring_view::npos; }

bool SamePathText(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// Walks up to the deepest part that exists, then creates downwards. Every
// step up shortens the path, so the walk ends; a path with no separator left
// (a missing drive, a bare name) fails instead of going round.
bool CreateFolderPath(const std::wstring& path) {
    std::wstring at;
    if (!AbsolutePath(path, at)) return false;
    std::vector<std::wstring> missing;
    for (;;) {
        DWORD attributes = GetFileAttributesW(LongPath(at).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
            break;
        }
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
        missing.push_back(at);
        std::wstring parent;
        if (!ParentOf(at, parent)) return false;
        at = std::move(parent);
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        std::wstring longFolder = LongPath(*folder);
        if (!CreateDirectoryW(longFolder.c_str(), nullptr) &&
            !(GetLastError() == ERROR_ALREADY_EXISTS && platform::IsDirectory(longFolder)))
            return false;
    }
    return true;
}

bool CreateFolderOf(const std::wstring& path) {
    std::wstring folder = SplitPath(path).folder;
    return folder.empty() || platform::IsDirectory(folder) || CreateFolderPath(folder);
}

std::optional<BY_HANDLE_FILE_INFORMATION> FileInformation(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    bool known = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!known) return std::nullopt;
    return info;
}

std::optional<FileIdentity> IdentityOf(const std::wstring& path) {
    std::optional<BY_HANDLE_FILE_INFORMATION> info = FileInformation(path);
    if (!info) return std::nullopt;
    return FileIdentity{info->dwVolumeSerialNumber, static_cast<uint64_t>(info->nFileIndexHigh) << 32 | info->nFileIndexLow};
}

namespace {

// Whether the system's sharing rules show two paths of one identity to be
// two files. Sharing is kept per real file: while `a` is open for an access,
// an open of `b` that refuses to share that access succeeds only when `b` is
// another file. A refusal proves nothing (someone else may hold `b`), so
// only success counts.
bool ShownApart(const std::wstring& a, const std::wstring& b) {
    struct Probe {
        DWORD access;
        DWORD refused;
    };
    // Two accesses, as a file may refuse one of them to us.
    constexpr Probe kProbes[] = {{DELETE, FILE_SHARE_DELETE}, {FILE_READ_DATA, FILE_SHARE_READ}};
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    for (const Probe& probe : kProbes) {
        HANDLE held = CreateFileW(a.c_str(), probe.access, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (held == INVALID_HANDLE_VALUE) continue;
        HANDLE other = CreateFileW(b.c_str(), probe.access, kShareAll & ~probe.refused, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        CloseHandle(held);
        if (other != INVALID_HANDLE_VALUE) {
            CloseHandle(other);
            return true;
        }
    }
    return false;
}

// Calls `use` with names beside `path` that nothing has yet (path.kvx0.tmp,
// path.kvx1.tmp, ...) until it succeeds; a name someone else took meanwhile
// is passed over. The name `use` succeeded with, or nullopt.
std::optional<std::wstring> UseFreeName(const std::wstring& path, const std::function<bool(const std::wstring&)>& use) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = path + L".kvx" + std::to_wstring(attempt) + L".tmp";
        if (platform::PathExists(name)) continue;
        if (use(name)) return name;
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return std::nullopt;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return std::nullopt;
}

// Deletes a file of our own making, even when it copied a read-only
// attribute from its source. Like the other steps that undo a failure, it
// keeps the error of the step that failed.
void Discard(const std::wstring& path) {
    DWORD error = GetLastError();
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    DeleteFileW(path.c_str());
    SetLastError(error);
}

// The old target, kept aside, returns to its place.
void PutBack(const std::optional<std::wstring>& aside, const std::wstring& target) {
    DWORD error = GetLastError();
    if (aside) MoveFileExW(aside->c_str(), target.c_str(), 0);
    SetLastError(error);
}

// `temporary` replaces `target`. A rename between two links of one file is
// done by renaming nothing (so does Wine, as POSIX has it): the target
// already is the new file and the temporary name is one name too many.
bool PutInPlace(const std::wstring& temporary, const std::wstring& target) {
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        Discard(temporary);
        return false;
    }
    if (!platform::PathExists(temporary)) return true;
    bool same = SameFile(temporary, target);
    Discard(temporary);
    if (!same) SetLastError(ERROR_ACCESS_DENIED);
    return same;
}

}  // namespace

bool SameFile(const std::wstring& a, const std::wstring& b) {
    std::optional<FileIdentity> first = IdentityOf(a);
    return first && first == IdentityOf(b) && !ShownApart(a, b);
}

bool ConfirmedGone(const std::wstring& path) {
    if (!platform::PathExists(path)) return true;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

bool RemoveFile(const std::wstring& path) { return DeleteFileW(path.c_str()) && ConfirmedGone(path); }

bool ReplaceThroughTemporary(const std::wstring& target, const MakeFile& make, const std::function<bool()>& commit) {
    std::optional<std::wstring> made = UseFreeName(target, [&](const std::wstring& temporary) {
        if (make(temporary)) return true;
        // A name someone else took meanwhile is theirs; a partial file is ours.
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) Discard(temporary);
        return false;
    });
    if (!made) return false;
    const std::wstring& temporary = *made;
    if (!commit) return PutInPlace(temporary, target);

    std::optional<std::wstring> aside;
    if (platform::PathExists(target)) {
        aside = UseFreeName(target, [&](const std::wstring& name) {
            return MoveFileExW(target.c_str(), name.c_str(), 0) != FALSE;
        });
        if (!aside) {
            Discard(temporary);
            return false;
        }
    }
    if (!MoveFileExW(temporary.c_str(), target.c_str(), 0)) {
        Discard(temporary);
        PutBack(aside, target);
        return false;
    }
    if (!commit()) {
        Discard(target);
        PutBack(aside, target);
        return false;
    }
    if (aside) Discard(*aside);
    return true;
}

std::wstring LongPath(const std::wstring& path) {
    // CreateDirectoryW stops 12 units short of the others.
    if (path.size() < MAX_PATH - 12 || path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) return path;
    if (path.size() >= 3 && path[1] == L':' && IsSeparator(path[2])) return L"\\\\?\\" + path;
    if (path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1])) return L"\\\\?\\UNC\\" + path.substr(2);
    return path;
}

namespace {

// The system's own name of an open file or folder, links resolved
// ("\\Device\\HarddiskVolume1\\..." on Windows, "\\??\\C:\\..." under Wine); ""
// when it gives none. Not GetFinalPathNameByHandleW: Wine's fails for every
// name longer than 260 units.
std::wstring FinalName(HANDLE h) {
    ULONG size = 1024;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::vector<uint64_t> storage(size / sizeof(uint64_t) + 1);  // aligned for the pointer inside
        ULONG needed = 0;
        NTSTATUS status = NtQueryObject(h, ObjectNameInformation, storage.data(),
                                        static_cast<ULONG>(storage.size() * sizeof(uint64_t)), &needed);
        if (status >= 0) {
            const auto* info = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(storage.data());
            return std::wstring(info->Name.Buffer, info->Name.Length / sizeof(wchar_t));
        }
        if (needed <= size) return L"";
        size = needed;
    }
    return L"";
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Whether `name`, the resolved name of what the entry opens, shows it reached
// through a link: it is not the folder's name and the entry's. Where the
// system names the folder, an entry it does not name counts as a link.
bool NamedElsewhere(const std::wstring& name, const TreeEntry& entry) {
    if (entry.folderName.empty()) return false;
    return name.empty() || !SamePathText(name, InFolder(entry.folderName, entry.found.name));
}

}  // namespace

std::wstring ResolvedName(const std::wstring& path) {
    HANDLE h = CreateFileW(LongPath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return L"";
    std::wstring name = FinalName(h);
    CloseHandle(h);
    return name;
}

std::wstring ResolvedPath(const std::wstring& path) {
    std::vector<std::wstring> missing;
    std::wstring at = path, name;
    while ((name = ResolvedName(at)).empty()) {
        std::wstring parent;
        if (!ParentOf(at, parent)) return L"";
        missing.emplace_back(LastPart(at));
        at = std::move(parent);
    }
    for (auto part = missing.rbegin(); part != missing.rend(); ++part) name = InFolder(name, *part);
    return name;
}

std::vector<FoundEntry> ListMatches(const std::wstring& pattern, DWORD* error) {
    std::vector<FoundEntry> entries;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(LongPath(pattern).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        if (error) *error = GetLastError();
        return entries;
    }
    do {
        if (IsDots(data.cFileName)) continue;
        int64_t size = static_cast<int64_t>(static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
        entries.push_back({data.cFileName, data.dwFileAttributes, size});
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return entries;
}

std::optional<TreeEntry> EntryOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    int64_t size = static_cast<int64_t>(static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
    std::wstring folder;
    return TreeEntry{path, FoundEntry{std::wstring(LastPart(path)), data.dwFileAttributes, size},
                     ParentOf(path, folder) ? ResolvedName(folder) : L""};
}

HANDLE OpenItself(const TreeEntry& entry, DWORD access, bool& link) {
    link = false;
    HANDLE h = CreateFileW(LongPath(entry.path).c_str(), access | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return h;
    // Not GetFileInformationByHandle: under Wine it asks for the volume's
    // serial number, which costs ten times the rest.
    FILE_BASIC_INFO info;
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)) {
        DWORD error = GetLastError();
        CloseHandle(h);
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    link = ((info.FileAttributes ^ entry.found.attributes) & FILE_ATTRIBUTE_REPARSE_POINT) || NamedElsewhere(FinalName(h), entry);
    if (!link) return h;
    CloseHandle(h);
    SetLastError(ERROR_CANT_RESOLVE_FILENAME);
    return INVALID_HANDLE_VALUE;
}

bool IsLinkEntry(const TreeEntry& entry) {
    if (entry.found.IsLink()) return true;
    bool link;
    HANDLE h = OpenItself(entry, 0, link);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return link;
}

namespace {

// A folder being walked: its identity and resolved name, when the system
// tells them.
struct WalkedFolder {
    std::wstring path;
    std::optional<FileIdentity> identity;
    std::wstring name;
};

WalkedFolder FolderToWalk(const std::wstring& path) { return {path, IdentityOf(LongPath(path)), ResolvedName(path)}; }

// Whether entering the folder `entry` would leave the tree (through a link
// the listing did not show as one) or walk a folder already being walked.
bool LeadsAway(const std::vector<WalkedFolder>& walked, const WalkedFolder& next, const TreeEntry& entry) {
    if (NamedElsewhere(next.name, entry)) return true;
    for (const WalkedFolder& above : walked) {
        if (next.identity && above.identity == next.identity) return true;
    }
    return false;
}

bool WalkFolder(std::vector<WalkedFolder>& walked, const TreeWalk& walk) {
    const std::wstring folder = walked.back().path, folderName = walked.back().name;
    auto entryOf = [&](const FoundEntry& found) { return TreeEntry{InFolder(folder, found.name), found, folderName}; };
    std::vector<FoundEntry> matches = ListMatches(InFolder(folder, walk.pattern));
    for (const FoundEntry& found : matches) {
        if (!walk.visit(entryOf(found))) return false;
    }
    if (!walk.recurse) return true;
    std::vector<FoundEntry> all = walk.pattern == L"*.*" ? std::move(matches) : ListMatches(InFolder(folder, L"*.*"));
    for (const FoundEntry& found : all) {
        if (!found.IsFolder() || found.IsLink()) continue;
        TreeEntry entry = entryOf(found);
        WalkedFolder next = FolderToWalk(entry.path);
        if (LeadsAway(walked, next, entry)) continue;
        walked.push_back(std::move(next));
        bool go = WalkFolder(walked, walk);
        walked.pop_back();
        if (!go || (walk.leave && !walk.leave(entry))) return false;
    }
    return true;
}

}  // namespace

bool WalkTree(const std::wstring& folder, const TreeWalk& walk) {
    std::vector<WalkedFolder> walked{FolderToWalk(folder)};
    return WalkFolder(walked, walk);
}

// The shell's namespace holds paths of fewer than MAX_PATH units: a longer
// one is not looked up, and an answer is believed only when it names the
// same file (Wine's shell cuts a path of 260 units to 259, naming another
// file or none).
std::optional<std::wstring> ShellLongPath(const std::wstring& path) {
    if (path.size() >= MAX_PATH) return std::nullopt;
    IShellFolder* desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop))) return std::nullopt;
    std::optional<std::wstring> result;
    std::wstring name = path;
    PIDLIST_RELATIVE list = nullptr;
    if (SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &list, nullptr))) {
        std::wstring buffer(32768, L'\0');
        if (SHGetPathFromIDListEx(reinterpret_cast<PCIDLIST_ABSOLUTE>(list), buffer.data(), static_cast<DWORD>(buffer.size()),
                                  GPFIDL_DEFAULT))
            result = buffer.c_str();
        CoTaskMemFree(list);
    }
    desktop->Release();
    if (result && !SameFile(path, *result)) return std::nullopt;
    return result;
}

}  // namespace korvex
