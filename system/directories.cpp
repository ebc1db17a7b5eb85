// DirCreate, DirRemove, DirCopy, DirMove and DirGetSize. Trees are removed,
// copied and moved entry by entry with the file system's own calls, and a
// link inside a tree is never followed.
#include <windows.h>

#include <cstdint>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "interp/library/builtins_string.h"
#include "interp/run_loop.h"
#include "system/file_paths.h"

namespace korvex {

namespace {

bool IsInside(const std::wstring& path, const std::wstring& folder) {
    std::wstring prefix = InFolder(folder, L"");
    return !folder.empty() && path.size() > prefix.size() &&
           SamePathText(std::wstring_view(path).substr(0, prefix.size()), prefix);
}

// A copy or move of `from` to `to` would land inside `from` and so walk into
// its own copy: by the paths as given, or as the system resolves them (a
// link, a short name or another drive naming the same folder).
bool IntoItself(const std::wstring& from, const std::wstring& to) {
    return IsInside(to, from) || IsInside(ResolvedPath(to), ResolvedName(from));
}

bool IsVolumeRoot(const std::wstring& path) { return VolumeRoot(path).size() + 1 >= path.size(); }

// The two paths are one folder: only a change of letter case is left to do.
bool RenameInPlace(const std::wstring& from, const std::wstring& to) {
    return from == to || !SamePathText(from, to) || MoveFileW(from.c_str(), to.c_str());
}

// Removes the entry itself: a file, an empty folder, or a link as a link,
// never what a link names (see OpenItself). A read-only entry is removed
// too. True only when it is gone: Wine reports deletes that did not happen
// (on a read-only mount) as done.
bool RemoveItself(const TreeEntry& entry) {
    bool link;
    HANDLE h = OpenItself(entry, DELETE | FILE_WRITE_ATTRIBUTES, link);
    if (h == INVALID_HANDLE_VALUE) return false;
    FILE_DISPOSITION_INFO dispose{TRUE};
    bool marked = SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
    if (!marked && GetLastError() == ERROR_ACCESS_DENIED && (entry.found.attributes & FILE_ATTRIBUTE_READONLY)) {
        FILE_BASIC_INFO basic{};  // times of zero are left as they are
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        marked = SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic) &&
                 SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
    }
    CloseHandle(h);
    return marked && !platform::PathExists(LongPath(entry.path));
}

// Removes the folder and everything in it, entry by entry: the shell's
// delete would follow links. A link is removed as a link; one the system
// cannot remove by itself (under Wine, every link) stays, and so do the
// folders holding it. Goes on after a failure; true when nothing is left.
bool RemoveTree(const TreeEntry& top) {
    bool complete = true;
    auto remove = [&](const TreeEntry& entry) {
        complete = RemoveItself(entry) && complete;
        return true;
    };
    WalkTree(top.path, {.visit =
                            [&](const TreeEntry& entry) {
                                // A folder goes when the walk leaves it, after its contents.
                                return entry.found.IsFolder() && !entry.found.IsLink() ? true : remove(entry);
                            },
                        .leave = remove});
    return RemoveItself(top) && complete;
}

// A drive root is never removed: its contents would go and the root stay.
// A link is removed as a link, with or without recurse.
bool RemoveFolder(const std::wstring& path, bool recurse) {
    std::optional<TreeEntry> top = EntryOf(path);
    if (!top || !top->found.IsFolder() || IsVolumeRoot(path)) return false;
    if (!recurse || IsLinkEntry(*top)) return RemoveItself(*top);
    return RemoveTree(*top);
}

// Copies everything below `from` into the existing folder `to`, replacing
// files of the same name, with the file system's calls: the shell's copy
// follows links and copies nothing from a folder whose path is longer than
// 260 units. Links are not copied: not what they name, which may lie
// anywhere (the tree itself included), and not the links themselves, which
// the system makes only with privileges (Wine not at all). Goes on after a
// failure; true when everything was copied.
bool CopyContents(const std::wstring& from, const std::wstring& to) {
    bool complete = true;
    const size_t start = InFolder(from, L"").size();
    WalkTree(from, {.visit = [&](const TreeEntry& entry) {
                        std::wstring copy = LongPath(InFolder(to, std::wstring_view(entry.path).substr(start)));
                        bool copied = false;
                        if (IsLinkEntry(entry)) {
                            copied = false;
                        } else if (entry.found.IsFolder()) {
                            copied = CreateDirectoryW(copy.c_str(), nullptr) ||
                                     (GetLastError() == ERROR_ALREADY_EXISTS && platform::IsDirectory(copy));
                        } else {
                            copied = CopyFileW(LongPath(entry.path).c_str(), copy.c_str(), FALSE);
                        }
                        complete = copied && complete;
                        return true;
                    }});
    return complete;
}

// Copies the contents of `from` into `to` (absolute paths), creating `to`
// when it is missing; an existing `to` needs `overwrite`.
bool CopyFolder(const std::wstring& from, const std::wstring& to, bool overwrite) {
    if (SameFile(from, to)) return overwrite && RenameInPlace(from, to);
    if (!platform::IsDirectory(LongPath(from)) || IntoItself(from, to)) return false;
    if (platform::PathExists(LongPath(to))) {
        if (!overwrite) return false;
    } else if (!CreateFolderPath(to)) {
        return false;
    }
    return CopyContents(from, to);
}

// Every file below `from` is in `to` with its size: only then may a move
// across volumes remove the source.
bool CopiedCompletely(const std::wstring& from, const std::wstring& to) {
    const size_t start = InFolder(from, L"").size();
    return WalkTree(from, {.visit = [&](const TreeEntry& entry) {
                        std::wstring copy = InFolder(to, std::wstring_view(entry.path).substr(start));
                        WIN32_FILE_ATTRIBUTE_DATA data;
                        if (!GetFileAttributesExW(LongPath(copy).c_str(), GetFileExInfoStandard, &data)) return false;
                        int64_t size = static_cast<int64_t>(static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
                        return entry.found.IsFolder() || size == entry.found.size;
                    }});
}

// Renames the folder within its volume. Across volumes, or into a folder of
// that name that exists, copies it, checks that every file arrived, and only
// then removes the source. A link moves only as itself, by renaming.
bool MoveFolder(const TreeEntry& source, const std::wstring& to) {
    bool link;
    HANDLE h = OpenItself(source, 0, link);
    if (h == INVALID_HANDLE_VALUE) return false;  // under Wine a rename would move what the link names
    CloseHandle(h);
    std::wstring from = LongPath(source.path), dest = LongPath(to);
    if (!platform::PathExists(dest)) {
        // Wine reports renames on a read-only mount as done.
        if (MoveFileExW(from.c_str(), dest.c_str(), 0)) return !platform::PathExists(from);
        if (GetLastError() != ERROR_NOT_SAME_DEVICE) return false;
    }
    if (source.found.IsLink()) return false;
    return CopyFolder(source.path, to, true) && CopiedCompletely(source.path, to) && RemoveTree(source);
}

bool AbsolutePaths(ArgumentList& args, std::wstring& from, std::wstring& to) {
    return AbsolutePath(SystemPath(args[0].ToText()), from) && AbsolutePath(SystemPath(args[1].ToText()), to);
}

// DirCreate(path)
int DirCreateBuiltin(Interpreter&, ArgumentList& args, Variant& result) {
    result.SetInt32(CreateFolderPath(SystemPath(args[0].ToText())) ? 1 : 0);
    return 0;
}

// DirRemove(path [, recurse])
int DirRemoveBuiltin(Interpreter&, ArgumentList& args, Variant& result) {
    std::wstring path;
    bool recurse = args.size() > 1 && args[1].ToInt32() != 0;
    result.SetInt32(AbsolutePath(SystemPath(args[0].ToText()), path) && RemoveFolder(path, recurse) ? 1 : 0);
    return 0;
}

// DirCopy(source, dest [, overwrite])
int DirCopyBuiltin(Interpreter&, ArgumentList& args, Variant& result) {
    std::wstring from, to;
    bool overwrite = args.size() > 2 && args[2].ToInt32() != 0;
    result.SetInt32(AbsolutePaths(args, from, to) && CopyFolder(from, to, overwrite) ? 1 : 0);
    return 0;
}

// DirMove(source, dest [, overwrite]): into an existing dest the source goes
// as a subfolder.
int DirMoveBuiltin(Interpreter&, ArgumentList& args, Variant& result) {
    result.SetInt32(0);
    std::wstring from, to;
    bool overwrite = args.size() > 2 && args[2].ToInt32() != 0;
    if (!AbsolutePaths(args, from, to)) return 0;
    std::optional<TreeEntry> source = EntryOf(from);
    if (!source || !source->found.IsFolder()) return 0;
    if (platform::PathExists(LongPath(to))) {
        if (!overwrite) return 0;
        if (SameFile(from, to)) {
            result.SetInt32(RenameInPlace(from, to) ? 1 : 0);
            return 0;
        }
        to = InFolder(to, LastPart(from));
    }
    if (IntoItself(from, to)) return 0;
    result.SetInt32(MoveFolder(*source, to) ? 1 : 0);
    return 0;
}

// DirGetSize(path [, flag]): flag 1 gives [bytes, files, folders], flag 2
// counts the top folder only.
int DirGetSizeBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    std::wstring path;
    int32_t flag = args.size() > 1 ? args[1].ToInt32() : 0;
    if (!AbsolutePath(SystemPath(args[0].ToText()), path) || !platform::IsDirectory(LongPath(path))) {
        interp.SetErrorValue(1);
        result.SetInt32(-1);
        return 0;
    }
    int64_t bytes = 0, files = 0, folders = 0;
    // A long walk keeps the program answering: about every 10 ms the queue is
    // served, and while the script is paused the walk waits. When the run
    // stops meanwhile the walk is abandoned.
    RunLoopHost& host = interp.Run().LoopHost();
    uint32_t served = host.Now();
    bool walked = WalkTree(path, {.recurse = !(flag & 2), .visit = [&](const TreeEntry& entry) {
                                      if (host.Now() - served >= 10) {
                                          if (!ServeQueueOnce(interp)) return false;
                                          served = host.Now();
                                      }
                                      // A link holds nothing of the tree's own.
                                      if (entry.found.IsLink()) return true;
                                      if (entry.found.IsFolder()) {
                                          ++folders;
                                      } else {
                                          bytes += entry.found.size;
                                          ++files;
                                      }
                                      return true;
                                  }});
    if (!walked) return 1;
    if (!(flag & 1)) {
        result.SetInt64(bytes);
        return 0;
    }
    std::span<Variant> counts = *MakeListArray(result, 3);
    counts[0].SetInt64(bytes);
    counts[1].SetInt64(files);
    counts[2].SetInt64(folders);
    return 0;
}

}  // namespace

constexpr BuiltinRow kDirectoryBuiltins[] = {
    {u"DIRCREATE", 1, 1, DirCreateBuiltin},
    {u"DIRREMOVE", 1, 2, DirRemoveBuiltin},
    {u"DIRCOPY", 2, 3, DirCopyBuiltin},
    {u"DIRMOVE", 2, 3, DirMoveBuiltin},
    {u"DIRGETSIZE", 1, 2, DirGetSizeBuiltin},
};

BuiltinFamily DirectoryBuiltins() { return kDirectoryBuiltins; }

}  // namespace korvex
