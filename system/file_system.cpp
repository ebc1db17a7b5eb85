#include "system/file_system.h"

#include <memory>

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

std::wstring LongPathOf(const std::wstring& path) {
    DWORD size = GetLongPathNameW(path.c_str(), nullptr, 0);
    std::wstring out(size, L'\0');
    DWORD length = size ? GetLongPathNameW(path.c_str(), out.data(), size) : 0;
    if (length == 0 || length >= size) return path;
    out.resize(length);
    return out;
}

// `from` and `to` are one file. Names that differ only in letter case are
// renamed to the new spelling; two hard links of the file lose the source
// link on a move; a short name of the file itself leaves nothing to do.
// Nothing here can delete the file's only name.
bool SettleSameFile(const std::wstring& from, const std::wstring& to, bool move) {
    if (SamePathText(from, to)) return from == to || MoveFileW(from.c_str(), to.c_str());
    if (move && !SamePathText(LongPathOf(from), LongPathOf(to))) return DeleteFileW(from.c_str());
    return true;
}

bool CopyOver(const std::wstring& from, const std::wstring& to) {
    if (!PathExists(to)) return CopyFileW(from.c_str(), to.c_str(), TRUE);
    return ReplaceThroughTemporary(to, [&](const std::wstring& temporary) {
        return CopyFileW(from.c_str(), temporary.c_str(), TRUE) != FALSE;
    });
}

// A move across volumes copies first and deletes the source only after the
// copy is complete; a failed overwrite leaves the old destination readable.
bool TransferFile(const std::wstring& from, const std::wstring& to, const TransferMode& mode) {
    if (PathExists(to)) {
        if (!mode.overwrite) return false;
        if (SameFile(from, to)) return SettleSameFile(from, to, mode.move);
    }
    if (mode.move && !mode.otherVolume) {
        if (MoveFileExW(from.c_str(), to.c_str(), mode.overwrite ? MOVEFILE_REPLACE_EXISTING : 0)) return true;
        if (GetLastError() != ERROR_NOT_SAME_DEVICE) return false;
    }
    return CopyOver(from, to) && (!mode.move || DeleteFileW(from.c_str()));
}

// A folder stands for every file in it.
std::wstring AsPattern(const std::wstring& path) { return IsFolder(path) ? InFolder(path, L"*.*") : path; }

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
        if (!DeleteFileW((folder + entry.name).c_str())) {
            interp.SetExtendedValue(static_cast<int32_t>(GetLastError()));
            return 0;
        }
        ++deleted;
    }
    if (deleted == 0) interp.SetExtendedValue(static_cast<int32_t>(error));
    result.SetInt32(deleted > 0 ? 1 : 0);
    return 0;
}

bool FindsAnything(const std::wstring& pattern) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

// FileExists(path)
int FileExistsBuiltin(Interpreter&, ArgumentList& args, Variant& result) {
    std::wstring path = SystemPath(args[0].ToText());
    result.SetInt32(PathExists(path) || (HasWildcard(path) && FindsAnything(path)) ? 1 : 0);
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
    return HandOut(interp, HandleTable::Instance().AddSearch(std::move(search)), result);
}

// FileFindNextFile(handle): the name without its folder; @extended 1 for a folder.
int FileFindNextFileBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    result.SetText(u"");
    FileSearch* search = HandleTable::Instance().SearchAt(args[0]);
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

void RegisterFileSystemBuiltins() {
    RegisterBuiltin(u"FILECOPY", FileCopyBuiltin);
    RegisterBuiltin(u"FILEMOVE", FileMoveBuiltin);
    RegisterBuiltin(u"FILEDELETE", FileDeleteBuiltin);
    RegisterBuiltin(u"FILEEXISTS", FileExistsBuiltin);
    RegisterBuiltin(u"FILECHANGEDIR", FileChangeDirBuiltin);
    RegisterBuiltin(u"FILEFINDFIRSTFILE", FileFindFirstFileBuiltin);
    RegisterBuiltin(u"FILEFINDNEXTFILE", FileFindNextFileBuiltin);
    RegisterBuiltin(u"FILEGETSIZE", FileGetSizeBuiltin);
    RegisterDirectoryBuiltins();
    RegisterFileAttributeBuiltins();
    RegisterFileShellBuiltins();
}

}  // namespace korvex
