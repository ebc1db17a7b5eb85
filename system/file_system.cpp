// The file-system built-ins, in four files: file_system.cpp (FileCopy,
// FileMove, FileDelete, FileExists, FileChangeDir, FileFindFirstFile,
// FileFindNextFile, FileGetSize), directories.cpp (DirCreate, DirRemove,
// DirCopy, DirMove, DirGetSize), file_attributes.cpp (FileGetAttrib,
// FileSetAttrib, FileGetTime, FileSetTime) and file_shell.cpp (versions,
// short and long names, shortcuts, links, the recycle bin).
#include <memory>
#include <optional>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "system/file_paths.h"
#include "system/handle_table.h"

namespace korvex {

namespace {

// ---- destination names ------------------------------------------------------

// A name or extension part of a wildcard destination: the text before its
// first '*', the matched file's part, then the rest with any further '*'
// dropped. A part without '*' is used as written.
std::wstring ExpandPart(std::wstring_view pattern, std::wstring_view matched) {
    size_t star = pattern.find(L'*');
    if (star == std::wstring_view::npos) return std::wstring(pattern);
    std::wstring out(pattern.substr(0, star));
    out += matched;
    for (wchar_t c : pattern.substr(star + 1)) {
        if (c != L'*') out += c;
    }
    return out;
}

// Where `matched` goes under a destination with '*': *.bak turns a.txt into
// a.bak, x*.* turns it into xa.txt. Empty when the name made could be
// anything but a file in the destination folder.
std::wstring WildcardDestination(const PathParts& dest, std::wstring_view matched) {
    PathParts file = SplitPath(matched);
    std::wstring name = ExpandPart(dest.name, file.name);
    std::wstring extension = ExpandPart(dest.extension, file.extension);
    if (extension.empty()) extension = file.extension;
    if (!extension.empty()) name += L'.' + extension;
    if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"\\/:") != std::wstring::npos) return {};
    return dest.folder + name;
}

// ---- copying and moving one file ---------------------------------------------

struct TransferMode {
    bool move = false;
    bool overwrite = false;
    bool otherVolume = false;
};

// The name of the first entry matching `path`: for a plain path the file's
// own entry, as its folder spells it (the long name for a short one).
std::optional<std::wstring> EntryName(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(path.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    FindClose(search);
    return std::wstring(data.cFileName);
}

// Whether two names of one file are one entry of one folder: the file has
// no other name, or both name the same entry of the same folder. When that
// cannot be told they count as one entry, which deletes nothing.
bool SameEntry(const std::wstring& a, const std::wstring& b) {
    std::optional<BY_HANDLE_FILE_INFORMATION> info = FileInformation(a);
    if (!info || info->nNumberOfLinks <= 1) return true;
    std::optional<std::wstring> nameA = EntryName(a), nameB = EntryName(b);
    std::optional<FileIdentity> folderA = IdentityOf(SplitPath(a).folder), folderB = IdentityOf(SplitPath(b).folder);
    if (!nameA || !nameB || !folderA || !folderB) return true;
    // Links of one file share its volume, so the folders' identities are
    // plain proof here.
    return SamePathText(*nameA, *nameB) && folderA == folderB;
}

// `from` and `to` are one file. Two hard links of it lose the source link on
// a move; one entry written two ways (a short name, a \\?\ prefix, a linked
// folder, another drive on the same folder) is left alone but for a change
// of letter case. Nothing here can delete the file's only name.
bool SettleSameFile(const std::wstring& from, const std::wstring& to, bool move) {
    if (!SameEntry(from, to)) return !move || RemoveFile(from);
    std::optional<std::wstring> name = EntryName(from);
    std::wstring_view wanted = LastPart(to);
    if (name && *name != wanted && SamePathText(*name, wanted)) return MoveFileW(from.c_str(), to.c_str());
    return true;
}

// A copy is made beside `to` under a temporary name and takes `to`'s place
// only when complete, so that a failed copy (a full volume) leaves no partial
// file and an existing `to` as it was. A move deletes the source only then,
// and should that fail the copy goes and the old `to` comes back.
bool CopyThroughTemporary(const std::wstring& from, const std::wstring& to, bool move) {
    auto copy = [&](const std::wstring& temporary) { return CopyFileW(from.c_str(), temporary.c_str(), TRUE) != FALSE; };
    if (!move) return ReplaceThroughTemporary(to, copy);
    return ReplaceThroughTemporary(to, copy, [&] { return RemoveFile(from); });
}

bool Rename(const std::wstring& from, const std::wstring& to, bool replace) {
    return MoveFileExW(from.c_str(), to.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0) && ConfirmedGone(from);
}

// One file to its destination: a rename on one volume, a copy (and for a
// move the deletion of the source) across volumes.
bool TransferFile(const std::wstring& from, const std::wstring& to, const TransferMode& mode) {
    bool replacing = platform::PathExists(to);
    if (replacing) {
        if (!mode.overwrite) return false;
        if (SameFile(from, to)) return SettleSameFile(from, to, mode.move);
    }
    if (mode.move && !mode.otherVolume) {
        if (Rename(from, to, replacing)) return true;
        if (GetLastError() != ERROR_NOT_SAME_DEVICE) return false;
    }
    return CopyThroughTemporary(from, to, mode.move);
}

// A folder stands for every file in it.
std::wstring AsPattern(const std::wstring& path) { return platform::IsDirectory(path) ? InFolder(path, L"*.*") : path; }

// FileCopy and FileMove (source, dest [, flag]): flag 1 overwrites, 8 creates
// the destination's folders first.
int CopyOrMove(ArgumentList& args, Variant& result, bool move) {
    result.SetInt32(0);
    std::wstring dest = SystemPath(args[1].ToText());
    int32_t flag = args.size() > 2 ? args[2].ToInt32() : 0;
    if ((flag & 8) && !CreateFolderOf(dest)) return 0;
    std::wstring from, to;
    if (!AbsolutePath(SystemPath(args[0].ToText()), from) || !AbsolutePath(dest, to)) return 0;
    TransferMode mode{move, (flag & 1) != 0, !SamePathText(VolumeRoot(from), VolumeRoot(to))};
    from = AsPattern(from);
    to = AsPattern(to);
    std::wstring sourceFolder = SplitPath(from).folder;
    PathParts destParts = SplitPath(to);
    bool wildcardDest = to.find(L'*') != std::wstring::npos;
    int32_t done = 0;
    for (const FoundEntry& entry : ListMatches(from)) {
        if (entry.IsFolder()) continue;
        std::wstring target = wildcardDest ? WildcardDestination(destParts, entry.name) : to;
        if (target.empty() || !TransferFile(sourceFolder + entry.name, target, mode)) return 0;
        ++done;
    }
    result.SetInt32(done > 0 ? 1 : 0);
    return 0;
}

int FileCopyBuiltin(Interpreter&, ArgumentList& args, Variant& result) { return CopyOrMove(args, result, false); }

int FileMoveBuiltin(Interpreter&, ArgumentList& args, Variant& result) { return CopyOrMove(args, result, true); }

// FileDelete(pattern)
int FileDeleteBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    result.SetInt32(0);
    std::wstring pattern;
    if (!AbsolutePath(SystemPath(args[0].ToText()), pattern)) {
        interp.SetExtendedValue(static_cast<int32_t>(GetLastError()));
        return 0;
    }
    pattern = AsPattern(pattern);
    std::wstring folder = SplitPath(pattern).folder;
    DWORD error = ERROR_FILE_NOT_FOUND;
    int32_t deleted = 0;
    for (const FoundEntry& entry : ListMatches(pattern, &error)) {
        if (entry.IsFolder()) continue;
        if (!RemoveFile(folder + entry.name)) {
            interp.SetExtendedValue(static_cast<int32_t>(GetLastError()));
            return 0;
        }
        ++deleted;
    }
    if (deleted == 0) interp.SetExtendedValue(static_cast<int32_t>(error));
    result.SetInt32(deleted > 0 ? 1 : 0);
    return 0;
}

// FileExists(path)
int FileExistsBuiltin(Interpreter&, ArgumentList& args, Variant& result) {
    std::wstring path = SystemPath(args[0].ToText());
    result.SetInt32(platform::PathExists(path) || (HasWildcard(path) && EntryName(path)) ? 1 : 0);
    return 0;
}

// FileChangeDir(path)
int FileChangeDirBuiltin(Interpreter&, ArgumentList& args, Variant& result) {
    result.SetInt32(SetCurrentDirectoryW(SystemPath(args[0].ToText()).c_str()) ? 1 : 0);
    return 0;
}

bool IsDots(const wchar_t* name) { return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0; }

// FileFindFirstFile(pattern): "." and ".." are passed over to the first
// real entry, which the first FileFindNextFile returns.
int FileFindFirstFileBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    result.SetInt32(-1);
    auto search = std::make_unique<FileSearch>();
    WIN32_FIND_DATAW data;
    search->handle = FindFirstFileW(SystemPath(args[0].ToText()).c_str(), &data);
    if (search->handle == INVALID_HANDLE_VALUE) return 0;
    while (IsDots(data.cFileName)) {
        if (!FindNextFileW(search->handle, &data)) {
            interp.SetErrorValue(1);
            return 0;
        }
    }
    search->firstName = FromSystem(data.cFileName);
    search->firstAttributes = data.dwFileAttributes;
    search->firstPending = true;
    return HandOut(interp, FileHandles::Of(interp).AddSearch(std::move(search)), result);
}

// FileFindNextFile(handle): the name without its folder; @extended 1 for a folder.
int FileFindNextFileBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    result.SetText(u"");
    FileSearch* search = FileHandles::Of(interp).SearchAt(args[0]);
    WIN32_FIND_DATAW data;
    if (search && search->firstPending) {
        search->firstPending = false;
        result.SetText(std::move(search->firstName));
        if (search->firstAttributes & FILE_ATTRIBUTE_DIRECTORY) interp.SetExtendedValue(1);
    } else if (search && FindNextFileW(search->handle, &data)) {
        result.SetText(FromSystem(data.cFileName));
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) interp.SetExtendedValue(1);
    } else {
        interp.SetErrorValue(1);
    }
    return 0;
}

// FileGetSize(path): of the first match of a pattern.
int FileGetSizeBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(SystemPath(args[0].ToText()).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        interp.SetErrorValue(1);
        result.SetInt32(0);
        return 0;
    }
    FindClose(search);
    result.SetInt64(static_cast<int64_t>(static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow));
    return 0;
}

}  // namespace

constexpr BuiltinRow kFileSystemBuiltins[] = {
    {u"FILECOPY", 2, 3, FileCopyBuiltin},
    {u"FILEMOVE", 2, 3, FileMoveBuiltin},
    {u"FILEDELETE", 1, 1, FileDeleteBuiltin},
    {u"FILEEXISTS", 1, 1, FileExistsBuiltin},
    {u"FILECHANGEDIR", 1, 1, FileChangeDirBuiltin},
    {u"FILEFINDFIRSTFILE", 1, 1, FileFindFirstFileBuiltin},
    {u"FILEFINDNEXTFILE", 1, 1, FileFindNextFileBuiltin},
    {u"FILEGETSIZE", 1, 1, FileGetSizeBuiltin},
};

BuiltinFamily FileSystemBuiltins() { return kFileSystemBuiltins; }

}  // namespace korvex
