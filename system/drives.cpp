// The drive built-ins: DriveGetDrive, DriveGetType, DriveGetFileSystem,
// DriveGetLabel, DriveGetSerial, DriveSetLabel, DriveSpaceFree,
// DriveSpaceTotal, DriveStatus, DriveMapAdd, DriveMapDel and DriveMapGet.
#include <windows.h>
#include <winnetwk.h>

#include <string>
#include <vector>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "interp/library/builtins_string.h"
#include "system/file_paths.h"

namespace korvex {

namespace {

// A missing disk or an empty drive must fail the call, not ask the user.
class QuietDriveErrors {
public:
    // SetErrorMode returns the mode it replaces, so the constructor keeps it and the destructor
    // puts it back; copying is deleted so that the old mode is restored exactly once, when the
    // scope that silenced the errors ends.
    QuietDriveErrors() : previous_(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
    ~QuietDriveErrors() { SetErrorMode(previous_); }
    QuietDriveErrors(const QuietDriveErrors&) = delete;
    QuietDriveErrors& operator=(const QuietDriveErrors&) = delete;

private:
    UINT previous_;
};

// The path as a root: a trailing backslash added when missing.
std::wstring RootOf(const Variant& path) {
    // "C:" becomes "C:\" and "C:\" stays as it is; an empty path becomes "\", the root of the
    // current drive.
    std::wstring root = SystemPath(path.ToText());
    if (root.empty() || root.back() != L'\\') root += L'\\';
    return root;
}

// Links the name a script reads, the name it passes and the system's drive type, so one table
// serves lookups in both directions.
struct DriveKind {
    const char16_t* name;  // as DriveGetType shows it
    const char16_t* type;  // as DriveGetDrive takes it
    UINT system;
};

// DRIVE_NO_ROOT_DIR has no row, so a path without a root matches nothing and DriveGetType takes
// its error branch.
constexpr DriveKind kDriveKinds[] = {
    {u"Unknown", u"unknown", DRIVE_UNKNOWN}, {u"Removable", u"removable", DRIVE_REMOVABLE},
    {u"Fixed", u"fixed", DRIVE_FIXED},       {u"Network", u"network", DRIVE_REMOTE},
    {u"CDROM", u"cdrom", DRIVE_CDROM},       {u"RAMDisk", u"ramdisk", DRIVE_RAMDISK},
};

// DriveGetDrive(type): [count, "c:", ...], the drives of that type.
int DriveGetDriveBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    QuietDriveErrors quiet;
    Text type = args[0].ToText();
    // Only ASCII capitals are folded, so "FIXED" and "Fixed" both match "fixed".
    for (char16_t& unit : std::span<char16_t>(type.MutableData(), type.size())) {
        if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
    }
    const DriveKind* kind = nullptr;
    for (const DriveKind& entry : kDriveKinds) {
        // An unknown type leaves kind null; the loop below then runs only for "all", and for
        // anything else drives stays empty and the call fails with @error 1.
        if (type == entry.type) kind = &entry;
    }
    std::vector<Text> drives;
    DWORD present = GetLogicalDrives();
    for (int letter = 0; letter < 26 && (kind || type == u"all"); ++letter) {
        // Bit 0 of the mask is A, bit 2 is C, and so on up to Z.
        if (!(present & (1u << letter))) continue;
        wchar_t root[] = {static_cast<wchar_t>(L'A' + letter), L':', L'\\', 0};
        if (kind && GetDriveTypeW(root) != kind->system) continue;
        char16_t name[] = {static_cast<char16_t>(u'a' + letter), u':', 0};
        drives.emplace_back(name);
    }
    // The empty text is set before the emptiness check, so the error case still returns "".
    result.SetText(u"");
    if (drives.empty()) {
        interp.SetErrorValue(1);
        return 0;
    }
    // Element 0 holds the count: with fixed drives c: and d:, the result is [2, "c:", "d:"].
    std::span<Variant> elements = *MakeListArray(result, drives.size() + 1);
    elements[0].SetInt32(static_cast<int32_t>(drives.size()));
    for (size_t i = 0; i < drives.size(); ++i) elements[i + 1].SetText(std::move(drives[i]));
    return 0;
}

// DriveGetType(path)
int DriveGetTypeBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    QuietDriveErrors quiet;
    UINT system = GetDriveTypeW(RootOf(args[0]).c_str());
    result.SetText(u"");
    for (const DriveKind& entry : kDriveKinds) {
        if (entry.system == system) {
            result.SetText(entry.name);
            return 0;
        }
    }
    interp.SetErrorValue(1);  // DRIVE_NO_ROOT_DIR
    return 0;
}

// The volume information of DriveGetFileSystem, DriveGetLabel and DriveGetSerial.
struct VolumeFacts {
    // Each buffer holds MAX_PATH + 1 units, the same size ReadVolume passes, so a full name still
    // ends in its terminator.
    wchar_t label[MAX_PATH + 1] = {};
    wchar_t fileSystem[MAX_PATH + 1] = {};
    DWORD serial = 0;
};

bool ReadVolume(const Variant& path, VolumeFacts& facts) {
    QuietDriveErrors quiet;
    // The maximum component length and the file system flags are not asked for, so both pointers
    // are null.
    return GetVolumeInformationW(RootOf(path).c_str(), facts.label, MAX_PATH + 1, &facts.serial, nullptr, nullptr,
                                 facts.fileSystem, MAX_PATH + 1);
}

// `pick` chooses the field to return; when the volume cannot be read, the result is "" with @error
// 1 and `pick` is not called.
int VolumeText(Interpreter& interp, const Variant& path, Variant& result, Text (*pick)(const VolumeFacts&)) {
    VolumeFacts facts;
    if (!ReadVolume(path, facts)) {
        interp.SetErrorValue(1);
        result.SetText(u"");
        return 0;
    }
    result.SetText(pick(facts));
    return 0;
}

int DriveGetFileSystemBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    return VolumeText(interp, args[0], result, [](const VolumeFacts& f) { return FromSystem(f.fileSystem); });
}

int DriveGetLabelBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    return VolumeText(interp, args[0], result, [](const VolumeFacts& f) { return FromSystem(f.label); });
}

int DriveGetSerialBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    // The serial number is written in unsigned decimal, so 255 gives "255", not hex.
    return VolumeText(interp, args[0], result, [](const VolumeFacts& f) { return Text::FromUtf8(std::to_string(f.serial)); });
}

// DriveSetLabel(path, label)
int DriveSetLabelBuiltin(Interpreter&, ArgumentList& args, Variant& result) {
    QuietDriveErrors quiet;
    // Returns 1 or 0 and sets no @error. The label goes through SystemPath, which turns each NUL
    // unit into '|'.
    result.SetInt32(SetVolumeLabelW(RootOf(args[0]).c_str(), SystemPath(args[1].ToText()).c_str()) ? 1 : 0);
    return 0;
}

// DriveSpaceFree and DriveSpaceTotal, in MiB.
int DriveSpace(Interpreter& interp, const Variant& path, Variant& result, bool total) {
    QuietDriveErrors quiet;
    ULARGE_INTEGER freeToCaller, totalBytes;
    // The second output is the space this caller may use, which a quota can make smaller than the
    // volume's free space; the total free bytes are not asked for.
    if (!GetDiskFreeSpaceExW(RootOf(path).c_str(), &freeToCaller, &totalBytes, nullptr)) {
        interp.SetErrorValue(1);
        // A failure returns the integer 0, while a success returns a double.
        result.SetInt32(0);
        return 0;
    }
    // The count is divided by 2^20 and not rounded: 1572864 bytes gives 1.5.
    result.SetDouble(static_cast<double>((total ? totalBytes : freeToCaller).QuadPart) / 1048576.0);
    return 0;
}

int DriveSpaceFreeBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    return DriveSpace(interp, args[0], result, false);
}

int DriveSpaceTotalBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    return DriveSpace(interp, args[0], result, true);
}

// "C:\" or "\\server\share\" exactly.
bool IsRoot(const std::wstring& root) {
    // VolumeRoot gives "C:" or "\\server\share", and the root must be exactly that plus its
    // trailing backslash. "C:\" passes, and so does "\\srv\share\". "C:\Temp\" fails, and so does
    // "\\srv\", whose VolumeRoot is the whole text. A UNC root written with '/' between server and
    // share also fails the backslash search.
    std::wstring_view volume = VolumeRoot(root);
    return !volume.empty() && volume.size() + 1 == root.size() && (volume.size() == 2 || volume.find(L'\\', 2) != std::wstring_view::npos);
}

// DriveStatus(path)
int DriveStatusBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    QuietDriveErrors quiet;
    std::wstring root = RootOf(args[0]);
    const char16_t* status = nullptr;
    if (!IsRoot(root)) {
        status = u"INVALID";
    } else if (!GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0)) {
        switch (GetLastError()) {
        case ERROR_NOT_READY: status = u"NOTREADY"; break;
        case ERROR_WRITE_PROTECT: status = u"READONLY"; break;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_DIR_NOT_ROOT: status = u"INVALID"; break;
        default: status = u"UNKNOWN"; break;
        }
    }
    // Every status other than READY sets @error 1.
    if (status) interp.SetErrorValue(1);
    result.SetText(status ? status : u"READY");
    return 0;
}

// DriveMapAdd(device, remote [, flags [, user [, password]]]): with device
// "*" the result is the device the system chose.
int DriveMapAddBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    std::wstring device = SystemPath(args[0].ToText()), remote = SystemPath(args[1].ToText());
    DWORD flags = args.size() > 2 ? static_cast<DWORD>(args[2].ToInt32()) : 0;
    std::wstring user = args.size() > 3 ? SystemPath(args[3].ToText()) : L"";
    std::wstring password = args.size() > 4 ? SystemPath(args[4].ToText()) : L"";
    bool anyDevice = device == L"*";
    NETRESOURCEW resource{};
    // The "LPT" test ignores case, so "lpt1" connects a printer; every other device connects a
    // disk.
    resource.dwType = device.size() >= 3 && SamePathText(std::wstring_view(device).substr(0, 3), L"LPT") ? RESOURCETYPE_PRINT
                                                                                                    : RESOURCETYPE_DISK;
    // A null local name either connects without a device (empty text) or, together with
    // CONNECT_REDIRECT, lets the system choose one ("*").
    resource.lpLocalName = device.empty() || anyDevice ? nullptr : device.data();
    resource.lpRemoteName = remote.data();
    if (anyDevice) flags |= CONNECT_REDIRECT;
    wchar_t assigned[1024] = {};
    DWORD size = 1024, outcome = 0;
    // The password and user are passed only when the script gave them; an empty text that was
    // given is passed as "" and not as null.
    DWORD error = WNetUseConnectionW(nullptr, &resource, args.size() > 4 ? password.c_str() : nullptr,
                                     args.size() > 3 ? user.c_str() : nullptr, flags, assigned, &size, &outcome);
    if (error == NO_ERROR) {
        if (anyDevice) result.SetText(FromSystem(assigned));
        return 0;
    }
    // On failure the result is 0. Five system errors map to @error 2 through 6, and any other
    // gives @error 1 with the system code in @extended.
    result.SetInt32(0);
    switch (error) {
    case ERROR_ACCESS_DENIED: interp.SetErrorValue(2); break;
    case ERROR_ALREADY_ASSIGNED: interp.SetErrorValue(3); break;
    case ERROR_BAD_DEVICE:
    case ERROR_INVALID_DRIVE: interp.SetErrorValue(4); break;
    case ERROR_BAD_NET_NAME: interp.SetErrorValue(5); break;
    case ERROR_INVALID_PASSWORD: interp.SetErrorValue(6); break;
    default:
        interp.SetErrorValue(1);
        interp.SetExtendedValue(static_cast<int32_t>(error));
        break;
    }
    return 0;
}

// DriveMapDel(device)
int DriveMapDelBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    // CONNECT_UPDATE_PROFILE also removes a remembered connection, and TRUE disconnects even while
    // files on it are open.
    DWORD error = WNetCancelConnection2W(SystemPath(args[0].ToText()).c_str(), CONNECT_UPDATE_PROFILE, TRUE);
    Sleep(10);
    result.SetInt32(error == NO_ERROR ? 1 : 0);
    // A failure puts the system code in @extended but leaves @error as it is.
    if (error != NO_ERROR) interp.SetExtendedValue(static_cast<int32_t>(error));
    return 0;
}

// DriveMapGet(device)
int DriveMapGetBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    wchar_t remote[1024] = {};
    DWORD size = 1024;
    // The size is counted in wide characters and matches the 1024-unit buffer.
    DWORD error = WNetGetConnectionW(SystemPath(args[0].ToText()).c_str(), remote, &size);
    result.SetText(u"");
    if (error != NO_ERROR) {
        interp.SetErrorValue(1);
        interp.SetExtendedValue(static_cast<int32_t>(error));
        return 0;
    }
    result.SetText(FromSystem(remote));
    return 0;
}

}  // namespace

// The two numbers in each row match the argument counts the functions read: DriveMapAdd's 2 and 5
// cover device and remote up to the password at args[4], and DriveSetLabel takes exactly 2.
constexpr BuiltinRow kDriveBuiltins[] = {
    {u"DRIVEGETDRIVE", 1, 1, DriveGetDriveBuiltin},
    {u"DRIVEGETTYPE", 1, 1, DriveGetTypeBuiltin},
    {u"DRIVEGETFILESYSTEM", 1, 1, DriveGetFileSystemBuiltin},
    {u"DRIVEGETLABEL", 1, 1, DriveGetLabelBuiltin},
    {u"DRIVEGETSERIAL", 1, 1, DriveGetSerialBuiltin},
    {u"DRIVESETLABEL", 2, 2, DriveSetLabelBuiltin},
    {u"DRIVESPACEFREE", 1, 1, DriveSpaceFreeBuiltin},
    {u"DRIVESPACETOTAL", 1, 1, DriveSpaceTotalBuiltin},
    {u"DRIVESTATUS", 1, 1, DriveStatusBuiltin},
    {u"DRIVEMAPADD", 2, 5, DriveMapAddBuiltin},
    {u"DRIVEMAPDEL", 1, 1, DriveMapDelBuiltin},
    {u"DRIVEMAPGET", 1, 1, DriveMapGetBuiltin},
};

BuiltinFamily DriveBuiltins() { return kDriveBuiltins; }

}  // namespace korvex
