// DirCreate, DirRemove, DirCopy, DirMove and DirGetSize.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>

#include "host/error_report.h"
#include "interp/builtins_string.h"
#include "interp/interpreter.h"
#include "interp/run_loop.h"
#include "system/file_paths.h"
#include "system/file_system.h"

namespace korvex {

bool ShellFileOperation(unsigned operation, const std::wstring& from, const std::wstring& to, unsigned flags) {
    // The shell takes lists of paths, each list ended by a second NUL.
    std::wstring source = from + L'\0', dest = to + L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = operation;
    op.pFrom = source.c_str();
    op.pTo = operation == FO_DELETE ? nullptr : dest.c_str();
    op.fFlags = static_cast<FILEOP_FLAGS>(flags);
    return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

namespace {

bool IsInside(const std::wstring& path, const std::wstring& folder) {
    std::wstring prefix = InFolder(folder, L"");
    return path.size() > prefix.size() && SamePathText(std::wstring_view(path).substr(0, prefix.size()), prefix);
}

// The two paths are one folder: only a change of letter case is left to do.
bool RenameInPlace(const std::wstring& from, const std::wstring& to) {
    return from == to || !SamePathText(from, to) || MoveFileW(from.c_str(), to.c_str());
}

// Copies the contents of `from` into `to` (absolute paths), creating `to`
// when it is missing; an existing `to` needs `overwrite`.
bool CopyFolder(const std::wstring& from, const std::wstring& to, bool overwrite) {
    if (SameFile(from, to)) return overwrite && RenameInPlace(from, to);
    if (!IsFolder(from) || IsInside(to, from)) return false;  // a copy into itself would never end
    if (PathExists(to)) {
        if (!overwrite) return false;
    } else if (!CreateFolderPath(to)) {
        return false;
    }
    std::wstring everything = InFolder(from, L"*.*");
    return ListMatches(everything).empty() || ShellFileOperation(FO_COPY, everything, to, FOF_NO_UI);
}

// Every file below `from` is in `to` with its size: only then may a move
// across volumes remove the source.
bool CopiedCompletely(const std::wstring& from, const std::wstring& to) {
    return WalkTree(from, L"*.*", true, [&](const std::wstring& path, const FoundEntry& entry) {
        std::wstring copy = InFolder(to, std::wstring_view(path).substr(from.size() + 1));
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(copy.c_str(), GetFileExInfoStandard, &data)) return false;
        int64_t size = static_cast<int64_t>(static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
        return entry.IsFolder() || size == entry.size;
    });
}

// A junction is removed as a link: its target's contents are not touched.
bool RemoveFolder(const std::wstring& path, bool recurse) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (!recurse || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return RemoveDirectoryW(path.c_str());
    return ShellFileOperation(FO_DELETE, path, L"", FOF_NO_UI);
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
// as a subfolder. Across volumes the source is removed only once every file
// has arrived.
int DirMoveBuiltin(Interpreter&, ArgumentList& args, Variant& result) {
    result.SetInt32(0);
    std::wstring from, to;
    bool overwrite = args.size() > 2 && args[2].ToInt32() != 0;
    if (!AbsolutePaths(args, from, to) || !IsFolder(from)) return 0;
    if (PathExists(to)) {
        if (!overwrite) return 0;
        if (SameFile(from, to)) {
            result.SetInt32(RenameInPlace(from, to) ? 1 : 0);
            return 0;
        }
        to = InFolder(to, LastPart(from));
    }
    if (IsInside(to, from)) return 0;
    bool moved = SamePathText(VolumeRoot(from), VolumeRoot(to))
                     ? ShellFileOperation(FO_MOVE, from, to, FOF_NO_UI)
                     : CopyFolder(from, to, true) && CopiedCompletely(from, to) && RemoveFolder(from, true);
    result.SetInt32(moved ? 1 : 0);
    return 0;
}

// Keeps the program answering during a long walk: about every 10 ms the
// message queue is served as the run loop serves it, and while the script is
// paused the walk waits. False when the process has been asked to quit: the
// walk is then abandoned and the script stops.
class QueueService {
public:
    explicit QueueService(Interpreter& interp) : interp_(interp), last_(interp.Run().LoopHost().Now()) {}
    bool Serve() {
        RunState& run = interp_.Run();
        RunLoopHost& host = run.LoopHost();
        // Inside a Windows callback the system waits for the script: no pumping then.
        if (host.Now() - last_ < 10 || run.inNativeCallback || run.inMessageHandler) return !interp_.Stopping();
        do {
            if (!host.PumpMessages(interp_)) {
                run.quitSeen = true;
                interp_.Reporter().SetStopRequested(true);
            }
            if (interp_.Stopping()) return false;
            if (run.paused) host.Sleep(10);
        } while (run.paused);
        last_ = host.Now();
        return true;
    }

private:
    Interpreter& interp_;
    uint32_t last_;
};

// DirGetSize(path [, flag]): flag 1 gives [bytes, files, folders], flag 2
// counts the top folder only.
int DirGetSizeBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    std::wstring path;
    int32_t flag = args.size() > 1 ? args[1].ToInt32() : 0;
    if (!AbsolutePath(SystemPath(args[0].ToText()), path) || !IsFolder(path)) {
        interp.SetErrorValue(1);
        result.SetInt32(-1);
        return 0;
    }
    int64_t bytes = 0, files = 0, folders = 0;
    QueueService queue(interp);
    bool walked = WalkTree(path, L"*.*", !(flag & 2), [&](const std::wstring&, const FoundEntry& entry) {
        if (!queue.Serve()) return false;
        if (entry.IsFolder()) {
            ++folders;
        } else {
            bytes += entry.size;
            ++files;
        }
        return true;
    });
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

void RegisterDirectoryBuiltins() {
    RegisterBuiltin(u"DIRCREATE", DirCreateBuiltin);
    RegisterBuiltin(u"DIRREMOVE", DirRemoveBuiltin);
    RegisterBuiltin(u"DIRCOPY", DirCopyBuiltin);
    RegisterBuiltin(u"DIRMOVE", DirMoveBuiltin);
    RegisterBuiltin(u"DIRGETSIZE", DirGetSizeBuiltin);
}

}  // namespace korvex
