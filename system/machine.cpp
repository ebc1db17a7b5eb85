/*
 * Implements the token privilege guard and three built-ins the interpreter registers from a table:
 * ISADMIN, MEMGETSTATS and SHUTDOWN. SHUTDOWN holds a PrivilegeGrant for the shutdown privilege
 * for the length of the call, and the grant's destructor puts the token back. Failing built-ins
 * set the result to 0 and an error value.
 */
#include "system/machine.h"

#include <array>
#include <span>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "system/privileges.h"
#include "value/array.h"

namespace korvex {

PrivilegeGrant::PrivilegeGrant(std::initializer_list<const wchar_t*> names) {
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token_)) {
        token_ = nullptr;
        return;
    }
    // One header plus one entry per name; the header already holds one entry, so there is a spare.
    std::vector<BYTE> wanted(sizeof(TOKEN_PRIVILEGES) + names.size() * sizeof(LUID_AND_ATTRIBUTES));
    auto* privileges = reinterpret_cast<TOKEN_PRIVILEGES*>(wanted.data());
    privileges->PrivilegeCount = 0;
    for (const wchar_t* name : names) {
        LUID_AND_ATTRIBUTES& entry = privileges->Privileges[privileges->PrivilegeCount++];
        // An unknown name leaves previous_ empty and granted_ false, so the destructor only closes
        // the token.
        if (!LookupPrivilegeValueW(nullptr, name, &entry.Luid)) return;
        entry.Attributes = SE_PRIVILEGE_ENABLED;
    }
    // The previous state lists at most the privileges asked for, so a buffer of the same size
    // holds it.
    previous_.resize(wanted.size());
    DWORD previousSize = 0;
    if (!AdjustTokenPrivileges(token_, FALSE, privileges, static_cast<DWORD>(previous_.size()),
                               reinterpret_cast<TOKEN_PRIVILEGES*>(previous_.data()), &previousSize)) {
        // With no previous state recorded, the destructor restores nothing.
        previous_.clear();
        return;
    }
    // Success with ERROR_NOT_ALL_ASSIGNED: the token lacks one of them.
    granted_ = GetLastError() == ERROR_SUCCESS;
}

PrivilegeGrant::~PrivilegeGrant() {
    if (!token_) return;
    // Saved and put back so that the restore calls do not overwrite the error that code after this
    // scope reads.
    DWORD error = GetLastError();
    if (!previous_.empty())
        AdjustTokenPrivileges(token_, FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(previous_.data()), 0, nullptr, nullptr);
    CloseHandle(token_);
    SetLastError(error);
}

namespace {

int IsAdminBuiltin(Interpreter&, ArgumentList&, Variant& result) {
    result.SetInt32(IsAdmin() ? 1 : 0);
    return 0;
}

int MemGetStatsBuiltin(Interpreter& interp, ArgumentList&, Variant& result) {
    Sleep(0);
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        result.SetInt32(0);
        interp.SetErrorValue(1);
        return 0;
    }
    // The memory load is a percentage; every other figure is in KiB, so 8 GiB of physical memory
    // reads as 8388608.
    const std::array<double, 7> figures = {
        static_cast<double>(status.dwMemoryLoad),
        static_cast<double>(status.ullTotalPhys / 1024),     static_cast<double>(status.ullAvailPhys / 1024),
        static_cast<double>(status.ullTotalPageFile / 1024), static_cast<double>(status.ullAvailPageFile / 1024),
        static_cast<double>(status.ullTotalVirtual / 1024),  static_cast<double>(status.ullAvailVirtual / 1024),
    };
    const int32_t size = static_cast<int32_t>(figures.size());
    CreateArray(result, std::span<const int32_t>(&size, 1));
    ArrayValue& array = *result.AsArray();
    for (size_t i = 0; i < figures.size(); ++i) array.MutableElementAt(static_cast<int64_t>(i))->SetDouble(figures[i]);
    return 0;
}

// The shutdown codes: bits that may be combined.
enum ShutdownCode : int32_t {
    kShutdownPowerDown = 1,
    kShutdownReboot = 2,
    kShutdownForce = 4,
    kShutdownPowerOff = 8,
    kShutdownForceIfHung = 16,
    kShutdownStandby = 32,
    kShutdownHibernate = 64,
};

bool ShutDown(int32_t code, DWORD reason) {
    // Standby and hibernate only when alone: 36 (standby plus force) has none of bits 1, 2 and 8,
    // so it reaches ExitWindowsEx.
    if (code == kShutdownStandby) return SetSystemPowerState(TRUE, FALSE);
    if (code == kShutdownHibernate) return SetSystemPowerState(FALSE, FALSE);
    if (code & (kShutdownPowerDown | kShutdownReboot | kShutdownPowerOff)) {
        // No message and no delay; bit 2 selects a reboot, and bits 4 or 16 force it.
        bool forced = code & (kShutdownForce | kShutdownForceIfHung);
        return InitiateSystemShutdownExW(nullptr, nullptr, 0, forced, (code & kShutdownReboot) != 0, reason);
    }
    // Log off, forced with bit 4.
    return ExitWindowsEx(static_cast<UINT>(code), reason);
}

int ShutdownBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    int32_t code = arguments[0].ToInt32();
    // The Default keyword counts as no reason; a given reason is marked user-defined, otherwise
    // the shutdown is marked planned.
    bool reasonGiven = arguments.size() > 1 && arguments[1].KeywordId() != KeywordRecord::kDefaultId;
    DWORD reason = reasonGiven ? static_cast<DWORD>(arguments[1].ToInt32()) | SHTDN_REASON_FLAG_USER_DEFINED
                                        : SHTDN_REASON_FLAG_PLANNED;
    PrivilegeGrant grant({SE_SHUTDOWN_NAME});
    if (!grant.Granted() || !ShutDown(code, reason)) {
        result.SetInt32(0);
        // Read while the grant still lives, so the error is the one from the failed grant or
        // shutdown.
        interp.SetErrorValue(static_cast<int32_t>(GetLastError()));
    }
    return 0;
}

}  // namespace

constexpr BuiltinRow kMachineBuiltins[] = {
    {u"ISADMIN", 0, 0, IsAdminBuiltin},
    {u"MEMGETSTATS", 0, 0, MemGetStatsBuiltin},
    {u"SHUTDOWN", 1, 2, ShutdownBuiltin},
};

BuiltinFamily MachineBuiltins() { return kMachineBuiltins; }

}  // namespace korvex
