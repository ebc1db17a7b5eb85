// FileGetVersion, FileGetShortName, FileGetLongName, FileCreateShortcut,
// FileGetShortcut, FileCreateNTFSLink, FileRecycle and FileRecycleEmpty.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <winioctl.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "interp/library/builtins_string.h"
#include "system/file_paths.h"

namespace korvex {

namespace {

Text Formatted(const char* format, unsigned a, unsigned b, unsigned c = 0, unsigned d = 0) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return Text::FromUtf8(buffer);
}

// ---- versions -----------------------------------------------------------------

std::optional<std::vector<BYTE>> VersionBlock(const std::wstring& path) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return std::nullopt;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::nullopt;
    return block;
}

std::optional<Text> VersionText(std::vector<BYTE>& block, std::u16string_view field) {
    void* value = nullptr;
    UINT length = 0;
    if (field.empty() || field == u"\\") {
        if (!VerQueryValueW(block.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) return std::nullopt;
        auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        return Formatted("%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                         HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    }
    unsigned language = 0x0409, codePage = 0;
    bool translated = VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) && length >= 4;
    if (translated) {
        auto* pair = static_cast<const WORD*>(value);
        language = pair[0];
        codePage = pair[1];
    }
    if (SamePathText(SystemPath(Text(field)), L"DefaultLangCodepage")) {
        if (!translated) return std::nullopt;
        return Formatted("%04X%04X", language, codePage);
    }
    std::wstring query = L"\\StringFileInfo\\" + SystemPath(Formatted("%04x%04x", language, codePage)) + L"\\" +
                         SystemPath(Text(field));
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) return std::nullopt;
    auto* units = static_cast<const wchar_t*>(value);
    return FromSystem(std::wstring_view(units, wcsnlen(units, length)));
}

// FileGetVersion(path [, field])
int FileGetVersionBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    std::u16string_view field = args.size() > 1 ? args[1].ToText().view() : std::u16string_view();
    std::optional<std::vector<BYTE>> block = VersionBlock(SystemPath(args[0].ToText()));
    std::optional<Text> text = block ? VersionText(*block, field) : std::nullopt;
    if (!text) {
        interp.SetErrorValue(1);
        text = field.empty() || field == u"\\" ? Text(u"0.0.0.0") : Text();
    }
    result.SetText(std::move(*text));
    return 0;
}

// ---- short and long names ------------------------------------------------------

std::optional<std::wstring> ShortPath(const std::wstring& path) {
    DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
    std::wstring out(size, L'\0');
    DWORD length = size ? GetShortPathNameW(path.c_str(), out.data(), size) : 0;
    if (length == 0 || length >= size) return std::nullopt;
    out.resize(length);
    return out;
}

// FileGetShortName and FileGetLongName (path [, flag]): flag 1 makes the path
// absolute first; on failure the path comes back as given, with @error 1.
int ConvertName(Interpreter& interp, ArgumentList& args, Variant& result,
                std::optional<std::wstring> (*convert)(const std::wstring&)) {
    std::wstring path = SystemPath(args[0].ToText());
    std::optional<std::wstring> converted;
    bool absolute = !(args.size() > 1 && args[1].ToInt32() == 1) || AbsolutePath(SystemPath(args[0].ToText()), path);
    if (absolute) converted = convert(path);
    if (!converted) {
        interp.SetErrorValue(1);
        result = args[0];
        result.MakeText();
        return 0;
    }
    result.SetText(FromSystem(*converted));
    return 0;
}

int FileGetShortNameBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    return ConvertName(interp, args, result, ShortPath);
}

int FileGetLongNameBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    return ConvertName(interp, args, result, ShellLongPath);
}

// ---- shortcuts -------------------------------------------------------------------

// A ShellLink object with its IPersistFile.
class ShellLink {
public:
    ShellLink() {
        if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                       reinterpret_cast<void**>(&link_))))
            link_->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file_));
    }
    ~ShellLink() {
        if (file_) file_->Release();
        if (link_) link_->Release();
    }
    ShellLink(const ShellLink&) = delete;
    ShellLink& operator=(const ShellLink&) = delete;

    bool Ready() const { return link_ && file_; }
    IShellLinkW* operator->() const { return link_; }
    IPersistFile* File() const { return file_; }

private:
    IShellLinkW* link_ = nullptr;
    IPersistFile* file_ = nullptr;
};

// The link file: ".lnk" added when the name does not end with it.
std::wstring LinkPath(const Text& text) {
    std::wstring path = SystemPath(text);
    if (path.size() < 4 || !SamePathText(std::wstring_view(path).substr(path.size() - 4), L".lnk")) path += L".lnk";
    std::wstring absolute;
    return AbsolutePath(path, absolute) ? absolute : path;
}

// The hot key of a shortcut: '+' Shift, '^' Ctrl, '!' Alt ('#', the Windows
// key, has no place in a shortcut), then one character, alone or in braces.
// A key with neither Ctrl nor Alt gets both.
std::optional<WORD> ShortcutHotKey(std::u16string_view keys) {
    BYTE modifiers = 0;
    size_t i = 0;
    for (; i < keys.size(); ++i) {
        if (keys[i] == u'+') modifiers |= HOTKEYF_SHIFT;
        else if (keys[i] == u'^') modifiers |= HOTKEYF_CONTROL;
        else if (keys[i] == u'!') modifiers |= HOTKEYF_ALT;
        else if (keys[i] != u'#') break;
    }
    std::u16string_view key = keys.substr(i);
    if (key.size() == 3 && key[0] == u'{' && key[2] == u'}') key = key.substr(1, 1);
    if (key.size() != 1) return std::nullopt;
    SHORT scan = VkKeyScanW(static_cast<wchar_t>(key[0]));
    if (scan == -1) return std::nullopt;
    if (scan & 0x100) modifiers |= HOTKEYF_SHIFT;
    if (scan & 0x200) modifiers |= HOTKEYF_CONTROL;
    if (scan & 0x400) modifiers |= HOTKEYF_ALT;
    if (!(modifiers & (HOTKEYF_CONTROL | HOTKEYF_ALT))) modifiers |= HOTKEYF_CONTROL | HOTKEYF_ALT;
    return MAKEWORD(LOBYTE(scan), modifiers);
}

// Whether each text fits its field of a shell link, terminator included:
// the target, working folder and icon file MAX_PATH units, the arguments and
// description INFOTIPSIZE. A link cuts what is longer and would lead
// elsewhere.
bool FitsShellLink(const ArgumentList& args) {
    constexpr size_t kLimits[] = {MAX_PATH, 0, MAX_PATH, INFOTIPSIZE, INFOTIPSIZE, MAX_PATH};
    for (size_t i = 0; i < args.size() && i < std::size(kLimits); ++i) {
        if (kLimits[i] && args[i].ToText().size() >= kLimits[i]) return false;
    }
    return true;
}

// FileCreateShortcut(target, link [, workdir [, args [, description [, icon
// [, hotkey [, iconindex [, state]]]]]]]): a text too long for the link
// sets @error 1.
int FileCreateShortcutBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    result.SetInt32(0);
    if (!FitsShellLink(args)) {
        interp.SetErrorValue(1);
        return 0;
    }
    ShellLink link;
    if (!link.Ready()) return 0;
    auto text = [&](size_t i) { return SystemPath(args[i].ToText()); };
    link->SetPath(text(0).c_str());
    if (args.size() > 2) link->SetWorkingDirectory(text(2).c_str());
    if (args.size() > 3) link->SetArguments(text(3).c_str());
    if (args.size() > 4) link->SetDescription(text(4).c_str());
    if (args.size() > 5) link->SetIconLocation(text(5).c_str(), 0);
    if (args.size() > 6) {
        if (std::optional<WORD> hotKey = ShortcutHotKey(args[6].ToText().view())) link->SetHotkey(*hotKey);
    }
    if (args.size() > 7) link->SetIconLocation(args.size() > 5 ? text(5).c_str() : L"", args[7].ToInt32());
    if (args.size() > 8) link->SetShowCmd(args[8].ToInt32());
    result.SetInt32(SUCCEEDED(link.File()->Save(LinkPath(args[1].ToText()).c_str(), TRUE)) ? 1 : 0);
    return 0;
}

// FileGetShortcut(link): [target, working folder, arguments, description,
// icon file, icon index, show state].
int FileGetShortcutBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    ShellLink link;
    result.SetText(u"");
    if (!link.Ready() || FAILED(link.File()->Load(LinkPath(args[0].ToText()).c_str(), STGM_READ))) {
        interp.SetErrorValue(1);
        return 0;
    }
    const int size = 32768;
    std::wstring target(size, L'\0'), folder(size, L'\0'), arguments(size, L'\0'), description(size, L'\0'),
        icon(size, L'\0');
    int iconIndex = 0, show = 0;
    link->GetPath(target.data(), size, nullptr, 0);
    link->GetWorkingDirectory(folder.data(), size);
    link->GetArguments(arguments.data(), size);
    link->GetDescription(description.data(), size);
    link->GetIconLocation(icon.data(), size, &iconIndex);
    link->GetShowCmd(&show);
    std::span<Variant> fields = *MakeListArray(result, 7);
    const std::wstring* texts[] = {&target, &folder, &arguments, &description, &icon};
    for (int i = 0; i < 5; ++i) fields[i].SetText(FromSystem(texts[i]->c_str()));
    fields[5].SetInt32(iconIndex);
    fields[6].SetInt32(show);
    return 0;
}

// ---- links -------------------------------------------------------------------------

// The reparse data of a mount point: tag, data length, a reserved word, the
// offsets and lengths (in bytes) of the substitute and print names, then both
// names, each followed by a NUL.
std::vector<uint8_t> MountPointData(const std::wstring& substitute, const std::wstring& print) {
    size_t substituteBytes = substitute.size() * 2, printBytes = print.size() * 2;
    size_t dataLength = 8 + substituteBytes + 2 + printBytes + 2;
    if (dataLength + 8 > MAXIMUM_REPARSE_DATA_BUFFER_SIZE) return {};
    std::vector<uint8_t> data(8 + dataLength);
    auto put16 = [&](size_t at, size_t value) { data[at] = value & 0xFF, data[at + 1] = (value >> 8) & 0xFF; };
    DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(data.data(), &tag, 4);
    put16(4, dataLength);
    put16(8, 0);
    put16(10, substituteBytes);
    put16(12, substituteBytes + 2);
    put16(14, printBytes);
    std::memcpy(data.data() + 16, substitute.data(), substituteBytes);
    std::memcpy(data.data() + 16 + substituteBytes + 2, print.data(), printBytes);
    return data;
}

// A junction at `link` leading to the folder `target`.
bool MakeJunction(const std::wstring& target, const std::wstring& link, bool overwrite) {
    bool created = CreateDirectoryW(link.c_str(), nullptr);
    if (!created && !overwrite) return false;
    std::vector<uint8_t> data = MountPointData(L"\\??\\" + target, target);
    HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    DWORD returned = 0;
    bool set = h != INVALID_HANDLE_VALUE && !data.empty() &&
               DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()), nullptr, 0,
                               &returned, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (!set && created) RemoveDirectoryW(link.c_str());
    return set;
}

// A hard link; over an existing one only with overwrite, and then so that a
// failure leaves the old file in place.
bool MakeHardLink(const std::wstring& target, const std::wstring& link, bool overwrite) {
    if (CreateHardLinkW(link.c_str(), target.c_str(), nullptr)) return true;
    DWORD error = GetLastError();
    if ((error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) || !overwrite || platform::IsDirectory(link))
        return false;
    return ReplaceThroughTemporary(link, [&](const std::wstring& temporary) {
        return CreateHardLinkW(temporary.c_str(), target.c_str(), nullptr) != FALSE;
    });
}

// FileCreateNTFSLink(source, link [, overwrite]): a junction for a folder, a
// hard link for a file.
int FileCreateNTFSLinkBuiltin(Interpreter&, ArgumentList& args, Variant& result) {
    std::wstring target, link;
    bool overwrite = args.size() > 2 && args[2].ToInt32() == 1;
    bool made = AbsolutePath(SystemPath(args[0].ToText()), target) && AbsolutePath(SystemPath(args[1].ToText()), link) &&
                (platform::IsDirectory(target) ? MakeJunction(target, link, overwrite) : MakeHardLink(target, link, overwrite));
    result.SetInt32(made ? 1 : 0);
    return 0;
}

// The shell takes paths of fewer than 260 units. Wine's copies longer ones
// into buffers of that size, also the paths it meets inside a folder: a copy
// crashes the process, and a delete removes the files of the current folder
// instead of the tree.
bool FitsTheShell(const std::wstring& path) {
    if (path.size() >= MAX_PATH) return false;
    auto fits = [](const TreeEntry& entry) { return entry.path.size() < MAX_PATH; };
    return !platform::IsDirectory(path) || WalkTree(path, {.visit = fits});
}

// SHFileOperationW (FO_DELETE and friends) on one source path and, but for
// deletion, one destination; true when the shell did it all.
bool ShellFileOperation(unsigned operation, const std::wstring& from, const std::wstring& to, unsigned flags) {
    if (!FitsTheShell(from) || to.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    // The shell takes lists of paths, each list ended by a second NUL.
    std::wstring source = from + L'\0', dest = to + L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = operation;
    op.pFrom = source.c_str();
    op.pTo = operation == FO_DELETE ? nullptr : dest.c_str();
    op.fFlags = static_cast<FILEOP_FLAGS>(flags);
    return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

// ---- the recycle bin -----------------------------------------------------------------

// FileRecycle(path): the shell takes paths of fewer than MAX_PATH units
// (longer ones crash or hang it): a longer one sets @error 1. What is still
// there afterwards was not recycled, whatever the shell said (Wine reports
// success on a read-only mount).
int FileRecycleBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    result.SetInt32(0);
    std::wstring path;
    if (!AbsolutePath(SystemPath(args[0].ToText()), path) || path.size() >= MAX_PATH) {
        interp.SetErrorValue(1);
        return 0;
    }
    bool recycled = ShellFileOperation(FO_DELETE, path, L"", FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT) &&
                    ListMatches(path).empty();
    result.SetInt32(recycled ? 1 : 0);
    return 0;
}

// FileRecycleEmpty([drive]): a root of MAX_PATH units or more sets @error 1.
int FileRecycleEmptyBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    std::wstring root = args.empty() ? std::wstring() : SystemPath(args[0].ToText());
    if (root.size() >= MAX_PATH) {
        interp.SetErrorValue(1);
        result.SetInt32(0);
        return 0;
    }
    HRESULT hr = SHEmptyRecycleBinW(nullptr, root.empty() ? nullptr : root.c_str(),
                                    SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND);
    result.SetInt32(SUCCEEDED(hr) ? 1 : 0);
    return 0;
}

}  // namespace

constexpr BuiltinRow kFileShellBuiltins[] = {
    {u"FILEGETVERSION", 1, 2, FileGetVersionBuiltin},
    {u"FILEGETSHORTNAME", 1, 2, FileGetShortNameBuiltin},
    {u"FILEGETLONGNAME", 1, 2, FileGetLongNameBuiltin},
    {u"FILECREATESHORTCUT", 2, 9, FileCreateShortcutBuiltin},
    {u"FILEGETSHORTCUT", 1, 1, FileGetShortcutBuiltin},
    {u"FILECREATENTFSLINK", 2, 3, FileCreateNTFSLinkBuiltin},
    {u"FILERECYCLE", 1, 1, FileRecycleBuiltin},
    {u"FILERECYCLEEMPTY", 0, 1, FileRecycleEmptyBuiltin},
};

BuiltinFamily FileShellBuiltins() { return kFileShellBuiltins; }

}  // namespace korvex
