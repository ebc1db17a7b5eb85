// Processes: starting programs (RUN, RUNWAIT, RUNAS, RUNASWAIT, SHELLEXECUTE,
// SHELLEXECUTEWAIT), and finding, waiting for, listing, closing and
// measuring them (PROCESSEXISTS, PROCESSWAIT, PROCESSWAITCLOSE, PROCESSLIST,
// PROCESSCLOSE, PROCESSSETPRIORITY, PROCESSGETSTATS).
//
// A script names a process by a text: one of digits only is a process id,
// any other text an executable's file name (name and extension, no path)
// compared without regard to case; the first process that matches is used.
#include <windows.h>
#include <aclapi.h>
#include <psapi.h>
#include <shellapi.h>
#include <tlhelp32.h>
#include <userenv.h>

#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "interp/run_loop.h"
#include "platform/system_info.h"
#include "platform/win32/wide_text.h"
#include "system/machine.h"
#include "system/std_streams.h"
#include "value/array.h"

namespace korvex {

namespace {

using platform::AsWide;
using platform::WideString;

// ---- small helpers ------------------------------------------------------------

void Fail(Interpreter& interp, Variant& result, int32_t error) {
    result.SetInt32(0);
    interp.SetErrorValue(error);
}

class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE handle = nullptr) noexcept : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~ScopedHandle() { reset(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    HANDLE get() const noexcept { return handle_; }
    HANDLE* receive() noexcept {
        reset();
        return &handle_;
    }
    void reset(HANDLE handle = nullptr) noexcept {
        if (handle_) CloseHandle(handle_);
        handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
    }
    explicit operator bool() const noexcept { return handle_ != nullptr; }

private:
    HANDLE handle_;
};

// A time-out argument in seconds, as milliseconds; 0 (none) when absent or
// not positive.
DWORD TimeoutMs(const ArgumentList& arguments, size_t index) {
    if (!Given(arguments, index)) return 0;
    double ms = arguments[index].ToDouble() * 1000.0;
    if (!(ms >= 1.0)) return 0;
    return ms >= 4294967294.0 ? 4294967294u : static_cast<DWORD>(ms);
}

// ---- finding processes ----------------------------------------------------------

bool SameName(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring ModuleBaseName(DWORD processId) {
    ScopedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    HMODULE module = nullptr;
    DWORD needed = 0;
    wchar_t name[MAX_PATH];
    if (!process || !EnumProcessModules(process.get(), &module, sizeof module, &needed)) return {};
    return std::wstring(name, GetModuleBaseNameW(process.get(), module, name, MAX_PATH));
}

class ProcessDesignation {
public:
    explicit ProcessDesignation(const Text& text) {
        std::u16string_view units = text.view();
        byId_ = !units.empty() && units.find_first_not_of(u"0123456789") == std::u16string_view::npos;
        if (!byId_) {
            name_ = WideString(text.view());
            return;
        }
        for (char16_t digit : units) {
            id_ = id_ * 10 + (digit - u'0');
            if (id_ > 0xFFFFFFFF) break;  // no process has such an id
        }
    }
    static ProcessDesignation ById(DWORD id) { return ProcessDesignation(id); }

    bool IsIdZero() const { return byId_ && id_ == 0; }

    bool Matches(const PROCESSENTRY32W& entry) const {
        if (byId_) return entry.th32ProcessID == id_;
        std::wstring_view exe(entry.szExeFile);
        if (SameName(exe, name_)) return true;
        // Some systems cut the snapshot's names to 15 units: such a name
        // is confirmed by the process's main module.
        constexpr size_t kCutLength = 15;
        return exe.size() == kCutLength && name_.size() > kCutLength &&
               SameName(exe, std::wstring_view(name_).substr(0, kCutLength)) &&
               SameName(ModuleBaseName(entry.th32ProcessID), name_);
    }

private:
    explicit ProcessDesignation(DWORD id) : byId_(true), id_(id) {}

    bool byId_ = false;
    uint64_t id_ = 0;
    std::wstring name_;
};

// Calls `visit` for each process until it returns true. False when the
// processes cannot be enumerated.
template <class Visit>
bool ForEachProcess(Visit visit) {
    ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    if (!Process32FirstW(snapshot.get(), &entry)) return GetLastError() == ERROR_NO_MORE_FILES;
    do {
        if (visit(entry)) break;
    } while (Process32NextW(snapshot.get(), &entry));
    return true;
}

enum class Lookup { Found, NotFound, Failed };

Lookup FindProcess(const ProcessDesignation& designation, DWORD& id) {
    bool found = false;
    bool listed = ForEachProcess([&](const PROCESSENTRY32W& entry) {
        if (designation.Matches(entry)) {
            id = entry.th32ProcessID;
            found = true;
        }
        return found;
    });
    if (!listed) return Lookup::Failed;
    return found ? Lookup::Found : Lookup::NotFound;
}

// ---- waiting ------------------------------------------------------------------

// The waits of the process built-ins; the run loop steps them between the
// messages and events it serves.

// RunWait and ShellExecuteWait: the started process ends.
class StartedProcessEnds : public Wait {
public:
    explicit StartedProcessEnds(HANDLE process) : process_(process) {}
    bool Step(Interpreter&) override { return WaitForSingleObject(process_, 10) != WAIT_TIMEOUT; }

private:
    HANDLE process_;
};

// ProcessWait: a matching process exists.
class ProcessAppears : public Wait {
public:
    explicit ProcessAppears(ProcessDesignation designation) : designation_(std::move(designation)) {}
    bool Step(Interpreter&) override {
        if (FindProcess(designation_, foundId_) == Lookup::Found) return true;
        Sleep(10);
        return false;
    }
    DWORD FoundId() const { return foundId_; }

private:
    ProcessDesignation designation_;
    DWORD foundId_ = 0;
};

// ProcessWaitClose: the process ends.
class ProcessEnds : public Wait {
public:
    // `process` may be null: a process we may not open.
    ProcessEnds(HANDLE process, DWORD id) : process_(process), designation_(ProcessDesignation::ById(id)) {}
    bool Step(Interpreter&) override {
        if (process_) return WaitForSingleObject(process_, 10) != WAIT_TIMEOUT;
        // Only its absence from the list tells that it has ended.
        DWORD still = 0;
        if (FindProcess(designation_, still) == Lookup::NotFound) return true;
        Sleep(10);
        return false;
    }

private:
    HANDLE process_;
    ProcessDesignation designation_;
};

// The pause after a successful process wait, as after a window wait.
void AfterWait(Interpreter& interp) {
    if (interp.Options().winWaitDelay > 0) Sleep(static_cast<DWORD>(interp.Options().winWaitDelay));
}

// Waits for a started process (owned from now on) to end; the result is its
// exit code.
int WaitForExitCode(Interpreter& interp, HANDLE process, Variant& result) {
    ScopedHandle owned(process);
    StartedProcessEnds wait(process);
    WaitOutcome outcome = WaitInRunLoop(interp, wait, 0);
    DWORD code = 0;
    if (!outcome.met || !GetExitCodeProcess(process, &code)) code = 0;
    result.SetInt32(static_cast<int32_t>(code));
    return outcome.status;
}

// ---- standard handles of a child ------------------------------------------------

// An inheritable copy of one of the interpreter's standard handles, or the
// "nul" device when it has none.
HANDLE InheritableStdHandle(DWORD which) {
    HANDLE own = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (own && own != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return copy;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE nul = CreateFileW(L"nul", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    return nul == INVALID_HANDLE_VALUE ? nullptr : nul;
}

// The standard handles a child starts with, chosen by the stdio flags, and
// the pipe ends the interpreter keeps.
class ChildStdio {
public:
    explicit ChildStdio(uint32_t options) {
        uint32_t flags = options & (kStdioInput | kStdioOutput | kStdioError | kStdioMerged | kStdioInherit);
        if (flags & kStdioInherit) flags = kStdioInherit;
        if (flags & kStdioMerged) flags |= kStdioOutput | kStdioError;
        flags_ = flags;
        if (!flags) return;
        const std::array<DWORD, 3> standard = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
        const std::array<uint32_t, 3> pipeBit = {kStdioInput, kStdioOutput, kStdioError};
        for (size_t i = 0; i < 3; ++i) {
            if (i == 2 && (flags & kStdioMerged)) break;  // shares the output pipe
            if (flags & pipeBit[i]) {
                if (!MakePipe(i == 0, child_[i], ours_[i])) {
                    error_ = GetLastError();
                    return;
                }
            } else {
                child_[i] = InheritableStdHandle(standard[i]);
            }
        }
    }
    ~ChildStdio() {
        for (HANDLE handle : child_) if (handle) CloseHandle(handle);
        for (HANDLE handle : ours_) if (handle) CloseHandle(handle);
    }
    ChildStdio(const ChildStdio&) = delete;
    ChildStdio& operator=(const ChildStdio&) = delete;

    // 0, or why a pipe could not be made.
    DWORD Error() const { return error_; }
    bool UsesStdHandles() const { return flags_ != 0; }

    void Apply(STARTUPINFOW& startup) const {
        if (!flags_) return;
        startup.dwFlags |= STARTF_USESTDHANDLES;
        startup.hStdInput = child_[0];
        startup.hStdOutput = child_[1];
        startup.hStdError = flags_ & kStdioMerged ? child_[1] : child_[2];
    }

    // After the child has started: its ends are closed, ours go to its record.
    void HandOver(Interpreter& interp, DWORD processId) {
        for (HANDLE& handle : child_) {
            if (handle) CloseHandle(handle);
            handle = nullptr;
        }
        if (flags_ & (kStdioInput | kStdioOutput | kStdioError)) {
            AddStdStreamRecord(interp, processId, flags_, ours_[0], ours_[1], ours_[2]);
            ours_ = {};
        }
    }

private:
    static bool MakePipe(bool childReads, HANDLE& childEnd, HANDLE& ourEnd) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE readEnd = nullptr, writeEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
        childEnd = childReads ? readEnd : writeEnd;
        ourEnd = childReads ? writeEnd : readEnd;
        // The child must not inherit our end, or it would never see its
        // input end or keep its own output pipe open.
        SetHandleInformation(ourEnd, HANDLE_FLAG_INHERIT, 0);
        return true;
    }

    uint32_t flags_ = 0;
    DWORD error_ = 0;
    std::array<HANDLE, 3> child_{};  // standard input, output, error of the child
    std::array<HANDLE, 3> ours_{};
};

// ---- starting programs ----------------------------------------------------------

// Program, working directory, show state and options of Run and RunAs.
struct StartRequest {
    std::wstring commandLine;  // CreateProcess may write into it
    std::wstring workdir;      // empty: the current directory
    WORD show = SW_SHOWNORMAL;
    uint32_t options = 0;

    DWORD CreationFlags() const { return options & 0x10000 ? CREATE_NEW_CONSOLE : 0; }
    const wchar_t* Directory() const { return workdir.empty() ? nullptr : workdir.c_str(); }
};

StartRequest ReadStartRequest(const ArgumentList& arguments, size_t first) {
    StartRequest request;
    request.commandLine = WideString(arguments[first].ToText().view());
    if (Given(arguments, first + 1)) request.workdir = WideString(arguments[first + 1].ToText().view());
    if (Given(arguments, first + 2)) request.show = static_cast<WORD>(arguments[first + 2].ToInt32());
    if (Given(arguments, first + 3)) request.options = static_cast<uint32_t>(arguments[first + 3].ToInt32()) & 0x1FFFF;
    return request;
}

// Starts a child with `create` (which calls one of the CreateProcess
// functions and returns false with the error in GetLastError), hands its
// pipes over, and sets the result: the process id, or with `wait` its exit
// code once it has ended.
template <class Create>
int StartChild(Interpreter& interp, StartRequest& request, bool wait, Variant& result, Create create) {
    ChildStdio stdio(request.options);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = request.show;
    stdio.Apply(startup);
    PROCESS_INFORMATION info{};
    DWORD error = stdio.Error();
    bool started = false;
    if (!error) {
        // A failure that sets no error of its own must not report a stale one.
        SetLastError(ERROR_SUCCESS);
        started = create(request, startup, stdio.UsesStdHandles(), info);
        if (!started) error = GetLastError();
    }
    if (!started) {
        Fail(interp, result, 1);
        interp.SetExtendedValue(static_cast<int32_t>(error));
        return 0;
    }
    CloseHandle(info.hThread);
    stdio.HandOver(interp, info.dwProcessId);
    if (wait) return WaitForExitCode(interp, info.hProcess, result);
    CloseHandle(info.hProcess);
    result.SetDouble(info.dwProcessId);
    return 0;
}

// The most units a command line may have, terminator included:
// CreateProcessW and CreateProcessAsUserW take 32767, CreateProcessWithLogonW
// 1024. A longer one fails here, before the system sees it.
constexpr size_t kCommandLineLimit = 32767;
constexpr size_t kLogonCommandLineLimit = 1024;

bool CommandLineFits(const StartRequest& request, size_t limit) {
    if (request.commandLine.size() < limit) return true;
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
}

bool CreateAsInterpreter(StartRequest& request, STARTUPINFOW& startup, bool inherit, PROCESS_INFORMATION& info) {
    if (!CommandLineFits(request, kCommandLineLimit)) return false;
    return CreateProcessW(nullptr, request.commandLine.data(), nullptr, nullptr, inherit, request.CreationFlags(), nullptr,
                          request.Directory(), &startup, &info);
}

int RunCommon(Interpreter& interp, ArgumentList& arguments, Variant& result, bool wait) {
    StartRequest request = ReadStartRequest(arguments, 0);
    return StartChild(interp, request, wait, result, CreateAsInterpreter);
}

int RunBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return RunCommon(interp, arguments, result, false);
}

int RunWaitBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return RunCommon(interp, arguments, result, true);
}

// ---- RunAs ----------------------------------------------------------------------

// User, domain and password of RunAs. They are taken out of the arguments at
// once (the arguments become empty texts) and wiped when the call ends. A
// script value that nothing else holds is wiped as well.
class Credentials {
public:
    explicit Credentials(ArgumentList& arguments) {
        Take(arguments[0], user_);
        Take(arguments[1], domain_);
        Take(arguments[2], password_);
    }
    ~Credentials() {
        for (std::wstring* secret : {&user_, &domain_, &password_})
            SecureZeroMemory(secret->data(), secret->capacity() * sizeof(wchar_t));
    }
    Credentials(const Credentials&) = delete;
    Credentials& operator=(const Credentials&) = delete;

    const wchar_t* User() const { return user_.c_str(); }
    const wchar_t* Domain() const { return domain_.empty() ? nullptr : domain_.c_str(); }
    const wchar_t* Password() const { return password_.c_str(); }

private:
    static void Take(Variant& argument, std::wstring& into) {
        Text secret = argument.ToText();
        argument.SetText(Text());
        into.reserve(secret.size() + 1);  // one buffer, so growing leaves no copy behind
        into.assign(AsWide(secret.data()), secret.size());
        if (!secret.empty() && secret.ShareCount() == 1)
            SecureZeroMemory(secret.MutableData(), secret.size() * sizeof(char16_t));
    }

    std::wstring user_;
    std::wstring domain_;
    std::wstring password_;
};

constexpr std::array<const wchar_t*, 4> kCreateAsUserPrivileges = {
    SE_ASSIGNPRIMARYTOKEN_NAME, SE_INCREASE_QUOTA_NAME, SE_BACKUP_NAME, SE_RESTORE_NAME};

// A variable-length token information block; empty when it cannot be read.
std::vector<BYTE> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<BYTE> block(size);
    if (!size || !GetTokenInformation(token, kind, block.data(), size, &size)) block.clear();
    return block;
}

// Whether the interpreter may log the user on and create the process itself:
// its token holds the four privileges that takes and it is an administrator.
bool MayCreateProcessAsUser() {
    ScopedHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) return false;
    std::vector<BYTE> block = TokenInformation(token.get(), TokenPrivileges);
    if (block.empty()) return false;
    const auto* held = reinterpret_cast<const TOKEN_PRIVILEGES*>(block.data());
    for (const wchar_t* name : kCreateAsUserPrivileges) {
        LUID luid{};
        if (!LookupPrivilegeValueW(nullptr, name, &luid)) return false;
        bool found = false;
        for (DWORD i = 0; i < held->PrivilegeCount && !found; ++i)
            found = held->Privileges[i].Luid.LowPart == luid.LowPart && held->Privileges[i].Luid.HighPart == luid.HighPart;
        if (!found) return false;
    }
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &administrators))
        return false;
    BOOL member = FALSE;
    bool admin = CheckTokenMembership(nullptr, administrators, &member) && member;
    FreeSid(administrators);
    return admin;
}

// The logon SID among the token's groups; empty when there is none.
std::vector<BYTE> LogonSid(HANDLE token) {
    std::vector<BYTE> block = TokenInformation(token, TokenGroups);
    if (block.empty()) return {};
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(block.data());
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        if ((groups->Groups[i].Attributes & SE_GROUP_LOGON_ID) != SE_GROUP_LOGON_ID) continue;
        PSID sid = groups->Groups[i].Sid;
        const auto* bytes = static_cast<const BYTE*>(sid);
        return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
    }
    return {};
}

struct AceGrant {
    BYTE flags;
    DWORD rights;
};

// Adds access-allowed entries for `sid` to the DACL of a window station or
// desktop.
bool AllowOnUserObject(HANDLE object, PSID sid, std::initializer_list<AceGrant> grants) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD status = GetSecurityInfo(object, SE_WINDOW_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                                   &descriptor);
    if (status != ERROR_SUCCESS) {
        SetLastError(status);
        return false;
    }
    ACL_SIZE_INFORMATION sizes{};
    sizes.AclBytesInUse = sizeof(ACL);
    if (dacl) GetAclInformation(dacl, &sizes, sizeof sizes, AclSizeInformation);
    DWORD aceSize = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
    std::vector<BYTE> block(sizes.AclBytesInUse + grants.size() * aceSize);
    auto* acl = reinterpret_cast<PACL>(block.data());
    bool ok = InitializeAcl(acl, static_cast<DWORD>(block.size()), ACL_REVISION);
    for (DWORD i = 0; ok && dacl && i < sizes.AceCount; ++i) {
        void* ace = nullptr;
        ok = GetAce(dacl, i, &ace) && AddAce(acl, ACL_REVISION, MAXDWORD, ace, static_cast<ACE_HEADER*>(ace)->AceSize);
    }
    for (const AceGrant& grant : grants)
        ok = ok && AddAccessAllowedAceEx(acl, ACL_REVISION, grant.flags, grant.rights, sid);
    LocalFree(descriptor);
    if (!ok) return false;
    status = SetSecurityInfo(object, SE_WINDOW_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr);
    SetLastError(status);
    return status == ERROR_SUCCESS;
}

// Lets the logon SID of `token` use the interactive window station and its
// default desktop, so that the new process can show windows there. The
// process's window station is winsta0 while this object lives.
class InteractiveDesktopAccess {
public:
    explicit InteractiveDesktopAccess(HANDLE token) {
        std::vector<BYTE> sid = LogonSid(token);
        if (sid.empty()) return;
        station_ = OpenWindowStationW(L"winsta0", FALSE, READ_CONTROL | WRITE_DAC);
        if (!station_ || !SetProcessWindowStation(station_)) return;
        switched_ = true;
        desktop_ = OpenDesktopW(L"default", 0, FALSE, READ_CONTROL | WRITE_DAC | DESKTOP_WRITEOBJECTS | DESKTOP_READOBJECTS);
        if (!desktop_) return;
        constexpr BYTE kInheritOnly = CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE | OBJECT_INHERIT_ACE;
        granted_ = AllowOnUserObject(station_, sid.data(), {{kInheritOnly, 0xF0000000}, {NO_PROPAGATE_INHERIT_ACE, 0xF037F}}) &&
                   AllowOnUserObject(desktop_, sid.data(), {{0, 0xF01FF}});
    }
    ~InteractiveDesktopAccess() {
        DWORD error = GetLastError();
        if (switched_) SetProcessWindowStation(previous_);
        if (desktop_) CloseDesktop(desktop_);
        if (station_) CloseWindowStation(station_);
        SetLastError(error);
    }
    InteractiveDesktopAccess(const InteractiveDesktopAccess&) = delete;
    InteractiveDesktopAccess& operator=(const InteractiveDesktopAccess&) = delete;

    bool Granted() const { return granted_; }

private:
    HWINSTA previous_ = GetProcessWindowStation();
    HWINSTA station_ = nullptr;
    HDESK desktop_ = nullptr;
    bool switched_ = false;
    bool granted_ = false;
};

// Unloads a user's profile once the process started with it has ended.
struct ProfileUnload {
    HANDLE process;
    HANDLE token;
    HANDLE profile;
};

DWORD WINAPI UnloadProfileWhenDone(void* parameter) {
    std::unique_ptr<ProfileUnload> job(static_cast<ProfileUnload*>(parameter));
    WaitForSingleObject(job->process, INFINITE);
    UnloadUserProfile(job->token, job->profile);
    CloseHandle(job->process);
    CloseHandle(job->token);
    return 0;
}

void UnloadProfileLater(HANDLE process, HANDLE token, HANDLE profile) {
    auto job = std::make_unique<ProfileUnload>(ProfileUnload{nullptr, nullptr, profile});
    HANDLE self = GetCurrentProcess();
    if (DuplicateHandle(self, process, self, &job->process, SYNCHRONIZE, FALSE, 0) &&
        DuplicateHandle(self, token, self, &job->token, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        if (HANDLE thread = CreateThread(nullptr, 0, UnloadProfileWhenDone, job.get(), 0, nullptr)) {
            job.release();
            CloseHandle(thread);
            return;
        }
    }
    // Without the watch the profile stays loaded: unloading it under the
    // running process would pull its registry away.
    if (job->process) CloseHandle(job->process);
    if (job->token) CloseHandle(job->token);
}

enum LogonFlag : DWORD {
    kLogonWithProfile = 1,
    kLogonNetworkCredentials = 2,
    kLogonInheritEnvironment = 4,
};

// The privileged way of RunAs: log the user on and create the process with
// the new token on the interactive desktop.
bool CreateAsLoggedOnUser(const Credentials& credentials, DWORD logonFlags, StartRequest& request, STARTUPINFOW& startup,
                          bool inherit, PROCESS_INFORMATION& info) {
    if (!CommandLineFits(request, kCommandLineLimit)) return false;
    PrivilegeGrant privileges({kCreateAsUserPrivileges[0], kCreateAsUserPrivileges[1], kCreateAsUserPrivileges[2],
                               kCreateAsUserPrivileges[3]});
    if (!privileges.Granted()) return false;
    bool network = logonFlags & kLogonNetworkCredentials;
    ScopedHandle logon;
    if (!LogonUserW(credentials.User(), credentials.Domain(), credentials.Password(),
                    network ? LOGON32_LOGON_NETWORK : LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_DEFAULT, logon.receive()))
        return false;
    // A network logon gives an impersonation token; processes need a primary one.
    ScopedHandle primary;
    if (network && !DuplicateTokenEx(logon.get(), MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary,
                                     primary.receive()))
        return false;
    HANDLE token = network ? primary.get() : logon.get();

    InteractiveDesktopAccess desktop(token);
    if (!desktop.Granted()) return false;
    wchar_t desktopName[] = L"winsta0\\default";
    startup.lpDesktop = desktopName;

    PROFILEINFOW profile{};
    profile.dwSize = sizeof profile;
    profile.lpUserName = const_cast<wchar_t*>(credentials.User());
    if ((logonFlags & kLogonWithProfile) && !LoadUserProfileW(token, &profile)) return false;
    void* environment = nullptr;
    bool ok = (logonFlags & kLogonInheritEnvironment) || CreateEnvironmentBlock(&environment, token, FALSE);
    ok = ok && CreateProcessAsUserW(token, nullptr, request.commandLine.data(), nullptr, nullptr, inherit,
                                    request.CreationFlags() | CREATE_UNICODE_ENVIRONMENT, environment, request.Directory(),
                                    &startup, &info);
    DWORD error = GetLastError();
    if (environment) DestroyEnvironmentBlock(environment);
    if (profile.hProfile) {
        if (ok) {
            UnloadProfileLater(info.hProcess, token, profile.hProfile);
        } else {
            UnloadUserProfile(token, profile.hProfile);
        }
    }
    SetLastError(error);
    return ok;
}

int RunAsCommon(Interpreter& interp, ArgumentList& arguments, Variant& result, bool wait) {
    Credentials credentials(arguments);
    DWORD logonFlags = Given(arguments, 3) ? static_cast<DWORD>(arguments[3].ToInt32()) : 0;
    StartRequest request = ReadStartRequest(arguments, 4);
    if (request.workdir.empty()) request.workdir = WideString(platform::SystemDirectory());
    bool asUser = MayCreateProcessAsUser();
    return StartChild(interp, request, wait, result,
                      [&](StartRequest& r, STARTUPINFOW& startup, bool inherit, PROCESS_INFORMATION& info) {
                          if (asUser) return CreateAsLoggedOnUser(credentials, logonFlags, r, startup, inherit, info);
                          return CommandLineFits(r, kLogonCommandLineLimit) &&
                                 CreateProcessWithLogonW(credentials.User(), credentials.Domain(), credentials.Password(),
                                                         logonFlags, nullptr, r.commandLine.data(), r.CreationFlags(),
                                                         nullptr, r.Directory(), &startup, &info) != FALSE;
                      });
}

int RunAsBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return RunAsCommon(interp, arguments, result, false);
}

int RunAsWaitBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return RunAsCommon(interp, arguments, result, true);
}

// ---- ShellExecute ---------------------------------------------------------------

// What the shell can take: a file (or URL) and a working folder of fewer
// than MAX_PATH units (longer ones crash or hang Wine's shell), and with the
// parameters a command line CreateProcessW can hold.
bool ShellCanTake(const std::wstring& file, const std::wstring& parameters, const std::wstring& directory) {
    return file.size() < MAX_PATH && directory.size() < MAX_PATH &&
           file.size() + parameters.size() + 3 < kCommandLineLimit;  // quotes and a space
}

int ShellExecuteCommon(Interpreter& interp, ArgumentList& arguments, Variant& result, bool wait) {
    std::wstring file = WideString(arguments[0].ToText().view());
    std::wstring parameters = Given(arguments, 1) ? WideString(arguments[1].ToText().view()) : std::wstring();
    std::wstring directory = Given(arguments, 2) ? WideString(arguments[2].ToText().view()) : std::wstring();
    std::wstring verb = Given(arguments, 3) ? WideString(arguments[3].ToText().view()) : std::wstring();
    if (!ShellCanTake(file, parameters, directory)) {
        Fail(interp, result, 1);
        return 0;
    }
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No error box from the shell: the script learns of a failure from @error.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = verb.empty() ? nullptr : verb.c_str();
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = Given(arguments, 2) ? directory.c_str() : nullptr;
    info.nShow = Given(arguments, 4) ? arguments[4].ToInt32() : SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        Fail(interp, result, 1);
        return 0;
    }
    if (!wait) {
        if (info.hProcess) CloseHandle(info.hProcess);
        return 0;
    }
    // A document handed to a program that was already running: there is no
    // process of ours to wait for.
    if (!info.hProcess) {
        result.SetInt32(0);
        return 0;
    }
    return WaitForExitCode(interp, info.hProcess, result);
}

int ShellExecuteBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return ShellExecuteCommon(interp, arguments, result, false);
}

int ShellExecuteWaitBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return ShellExecuteCommon(interp, arguments, result, true);
}

// ---- the process built-ins ------------------------------------------------------

int ProcessExistsBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    DWORD id = 0;
    switch (FindProcess(ProcessDesignation(arguments[0].ToText()), id)) {
        case Lookup::Found: result.SetDouble(id); break;
        case Lookup::NotFound: result.SetInt32(0); break;
        case Lookup::Failed: Fail(interp, result, 1); break;
    }
    return 0;
}

int ProcessCloseBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    DWORD id = 0;
    switch (FindProcess(ProcessDesignation(arguments[0].ToText()), id)) {
        case Lookup::Found: break;
        case Lookup::NotFound: result.SetInt32(0); return 0;
        case Lookup::Failed: Fail(interp, result, 4); return 0;
    }
    ScopedHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, id));
    if (!process) {
        DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED) {
            Fail(interp, result, 1);
            interp.SetExtendedValue(static_cast<int32_t>(error));
            return 0;
        }
        PrivilegeGrant debug({SE_DEBUG_NAME});
        if (debug.Granted()) process.reset(OpenProcess(PROCESS_TERMINATE, FALSE, id));
        if (!process) {
            Fail(interp, result, 2);
            interp.SetExtendedValue(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    if (!TerminateProcess(process.get(), 0)) {
        DWORD error = GetLastError();
        Fail(interp, result, 3);
        interp.SetExtendedValue(static_cast<int32_t>(error));
    }
    return 0;
}

int ProcessWaitBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    ProcessDesignation designation(arguments[0].ToText());
    if (designation.IsIdZero()) {
        Fail(interp, result, 1);
        return 0;
    }
    ProcessAppears wait(std::move(designation));
    WaitOutcome outcome = WaitInRunLoop(interp, wait, TimeoutMs(arguments, 1));
    if (!outcome.met) {
        result.SetInt32(0);
        return outcome.status;
    }
    AfterWait(interp);
    result.SetDouble(wait.FoundId());
    return outcome.status;
}

int ProcessWaitCloseBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    ProcessDesignation designation(arguments[0].ToText());
    DWORD id = 0;
    Lookup lookup = designation.IsIdZero() ? Lookup::Failed : FindProcess(designation, id);
    if (lookup == Lookup::Failed) {
        Fail(interp, result, 1);
        return 0;
    }
    if (lookup == Lookup::NotFound) return 0;
    ScopedHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, id));
    ProcessEnds wait(process.get(), id);
    WaitOutcome outcome = WaitInRunLoop(interp, wait, TimeoutMs(arguments, 1));
    if (!outcome.met) {
        result.SetInt32(0);
        return outcome.status;
    }
    DWORD code = 0;
    if (process && GetExitCodeProcess(process.get(), &code)) interp.SetExtendedValue(static_cast<int32_t>(code));
    AfterWait(interp);
    return outcome.status;
}

int ProcessListBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    bool filtered = Given(arguments, 0);
    std::wstring name = filtered ? WideString(arguments[0].ToText().view()) : std::wstring();
    std::vector<std::pair<std::wstring, DWORD>> rows;
    bool listed = ForEachProcess([&](const PROCESSENTRY32W& entry) {
        if (!filtered || SameName(entry.szExeFile, name)) rows.emplace_back(entry.szExeFile, entry.th32ProcessID);
        return false;
    });
    if (!listed) interp.SetErrorValue(1);
    const std::array<int32_t, 2> sizes = {static_cast<int32_t>(rows.size() + 1), 2};
    CreateArray(result, sizes);
    std::span<Variant> cells = result.AsArray()->MutableElements();
    cells[0].SetInt32(static_cast<int32_t>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& [exe, id] = rows[i];
        cells[(i + 1) * 2].SetText(Text(platform::AsUtf16(exe)));
        cells[(i + 1) * 2 + 1].SetDouble(id);
    }
    return 0;
}

int ProcessSetPriorityBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    static constexpr std::array<DWORD, 6> kClasses = {IDLE_PRIORITY_CLASS,         BELOW_NORMAL_PRIORITY_CLASS,
                                                      NORMAL_PRIORITY_CLASS,       ABOVE_NORMAL_PRIORITY_CLASS,
                                                      HIGH_PRIORITY_CLASS,         REALTIME_PRIORITY_CLASS};
    int32_t priority = arguments[1].ToInt32();
    DWORD id = 0;
    bool done = priority >= 0 && priority < static_cast<int32_t>(kClasses.size()) &&
                FindProcess(ProcessDesignation(arguments[0].ToText()), id) == Lookup::Found;
    if (done) {
        ScopedHandle process(OpenProcess(PROCESS_SET_INFORMATION, FALSE, id));
        done = process && SetPriorityClass(process.get(), kClasses[static_cast<size_t>(priority)]);
    }
    if (!done) Fail(interp, result, 1);
    return 0;
}

int ProcessGetStatsBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    // No process, an empty text or one not found: the interpreter's own.
    DWORD id = GetCurrentProcessId();
    if (Given(arguments, 0) && !arguments[0].ToText().empty()) {
        DWORD found = 0;
        if (FindProcess(ProcessDesignation(arguments[0].ToText()), found) == Lookup::Found) id = found;
    }
    int32_t type = Given(arguments, 1) ? arguments[1].ToInt32() : 0;
    ScopedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id));
    std::vector<uint64_t> figures;
    PROCESS_MEMORY_COUNTERS memory{};
    IO_COUNTERS io{};
    if (!process) {
    } else if (type == 0 && GetProcessMemoryInfo(process.get(), &memory, sizeof memory)) {
        figures = {memory.WorkingSetSize, memory.PeakWorkingSetSize};
    } else if (type == 1 && GetProcessIoCounters(process.get(), &io)) {
        figures = {io.ReadOperationCount, io.WriteOperationCount, io.OtherOperationCount,
                   io.ReadTransferCount,  io.WriteTransferCount,  io.OtherTransferCount};
    }
    if (figures.empty()) {
        Fail(interp, result, 1);
        return 0;
    }
    const int32_t size = static_cast<int32_t>(figures.size());
    CreateArray(result, std::span<const int32_t>(&size, 1));
    std::span<Variant> cells = result.AsArray()->MutableElements();
    for (size_t i = 0; i < figures.size(); ++i) cells[i].SetInt64(static_cast<int64_t>(figures[i]));
    return 0;
}

}  // namespace

constexpr BuiltinRow kProcessBuiltins[] = {
    {u"RUN", 1, 4, RunBuiltin},
    {u"RUNWAIT", 1, 4, RunWaitBuiltin},
    {u"RUNAS", 5, 8, RunAsBuiltin},
    {u"RUNASWAIT", 5, 8, RunAsWaitBuiltin},
    {u"SHELLEXECUTE", 1, 5, ShellExecuteBuiltin},
    {u"SHELLEXECUTEWAIT", 1, 5, ShellExecuteWaitBuiltin},
    {u"PROCESSEXISTS", 1, 1, ProcessExistsBuiltin},
    {u"PROCESSCLOSE", 1, 1, ProcessCloseBuiltin},
    {u"PROCESSWAIT", 1, 2, ProcessWaitBuiltin},
    {u"PROCESSWAITCLOSE", 1, 2, ProcessWaitCloseBuiltin},
    {u"PROCESSLIST", 0, 1, ProcessListBuiltin},
    {u"PROCESSSETPRIORITY", 2, 2, ProcessSetPriorityBuiltin},
    {u"PROCESSGETSTATS", 0, 2, ProcessGetStatsBuiltin},
};

BuiltinFamily ProcessBuiltins() { return kProcessBuiltins; }

}  // namespace korvex
