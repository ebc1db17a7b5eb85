// Test child: a console program the process tests start, pipe and wait for.
// Its arguments are steps, done in order:
//
//   out TEXT     writes TEXT (ANSI code page) to standard output
//   err TEXT     the same on standard error
//   bytes HEX    writes the bytes HEX (two digits each) to standard output
//   echo         copies standard input to standard output until it ends
//   sum          reads standard input to its end, then prints
//                "<byte count> <FNV-1a 32-bit hash in hex>"
//   flood MB     writes MB MiB of a fixed pattern to standard output and, at
//                the same time, another to standard error
//   env NAME     prints the value of environment variable NAME
//   cwd          prints the current directory
//   sleep MS     sleeps MS milliseconds
//   exit CODE    ends with exit code CODE (a 32-bit number)
//   restricted COMMAND
//                runs COMMAND with a token stripped of its privileges,
//                sharing this program's standard streams, and ends with its
//                exit code
//
// Found by Run through the directory of korvex.exe, which it is built next to.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

bool WriteAll(HANDLE handle, const void* data, size_t size) {
    auto bytes = static_cast<const char*>(data);
    while (size) {
        DWORD done = 0;
        if (!WriteFile(handle, bytes, static_cast<DWORD>(size), &done, nullptr)) return false;
        bytes += done;
        size -= done;
    }
    return true;
}

void WriteText(DWORD which, const wchar_t* text) {
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(n > 0 ? n - 1 : 0, '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, bytes.data(), n, nullptr, nullptr);
    WriteAll(GetStdHandle(which), bytes.data(), bytes.size());
}

void WriteHex(const wchar_t* hex) {
    std::string bytes;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        wchar_t pair[3] = {hex[i], hex[i + 1], 0};
        bytes.push_back(static_cast<char>(wcstoul(pair, nullptr, 16)));
    }
    WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), bytes.size());
}

void Echo() {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got)
        WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), buffer, got);
}

void Sum() {
    uint64_t count = 0;
    uint32_t hash = 2166136261u;
    unsigned char buffer[65536];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got) {
        for (DWORD i = 0; i < got; ++i) hash = (hash ^ buffer[i]) * 16777619u;
        count += got;
    }
    char line[64];
    int n = snprintf(line, sizeof line, "%llu %08x", static_cast<unsigned long long>(count), hash);
    WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<size_t>(n));
}

struct Flood {
    DWORD which;
    unsigned seed;
    uint64_t bytes;
};

// Byte i of a flood is (i * 7 + i / 2048 + seed) mod 256: no short period,
// so a lost or repeated block changes the hash.
DWORD WINAPI FloodStream(void* parameter) {
    const auto* flood = static_cast<const Flood*>(parameter);
    static thread_local unsigned char block[65536];
    for (uint64_t at = 0; at < flood->bytes; at += sizeof block) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof block, flood->bytes - at));
        for (size_t i = 0; i < n; ++i) {
            uint64_t k = at + i;
            block[i] = static_cast<unsigned char>(k * 7 + k / 2048 + flood->seed);
        }
        if (!WriteAll(GetStdHandle(flood->which), block, n)) return 1;
    }
    return 0;
}

void FloodBoth(uint64_t megabytes) {
    Flood out{STD_OUTPUT_HANDLE, 1, megabytes << 20};
    Flood err{STD_ERROR_HANDLE, 2, megabytes << 20};
    HANDLE threads[2] = {CreateThread(nullptr, 0, FloodStream, &out, 0, nullptr),
                         CreateThread(nullptr, 0, FloodStream, &err, 0, nullptr)};
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    CloseHandle(threads[0]);
    CloseHandle(threads[1]);
}

// Runs `command` without privileges: how a test sees a built-in fail for
// want of one.
DWORD RunRestricted(const wchar_t* command) {
    HANDLE token = nullptr, restricted = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &token)) return 0xFFFFFFFF;
    // Every privilege the token holds is deleted by name as well: not every
    // system honours DISABLE_MAX_PRIVILEGE.
    DWORD size = 0;
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::string block(size, '\0');
    auto* held = reinterpret_cast<TOKEN_PRIVILEGES*>(block.data());
    if (!GetTokenInformation(token, TokenPrivileges, held, size, &size) ||
        !CreateRestrictedToken(token, DISABLE_MAX_PRIVILEGE, 0, nullptr, held->PrivilegeCount, held->Privileges, 0, nullptr,
                               &restricted))
        return 0xFFFFFFFF;
    std::wstring line = command;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    DWORD code = 0xFFFFFFFF;
    if (CreateProcessAsUserW(restricted, nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
        WaitForSingleObject(info.hProcess, INFINITE);
        GetExitCodeProcess(info.hProcess, &code);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
    CloseHandle(restricted);
    CloseHandle(token);
    return code;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i) {
        std::wstring step = argv[i];
        const wchar_t* value = i + 1 < argc ? argv[i + 1] : L"";
        if (step == L"echo") {
            Echo();
        } else if (step == L"sum") {
            Sum();
        } else if (step == L"cwd") {
            wchar_t directory[MAX_PATH];
            GetCurrentDirectoryW(MAX_PATH, directory);
            WriteText(STD_OUTPUT_HANDLE, directory);
        } else {
            ++i;
            if (step == L"out") WriteText(STD_OUTPUT_HANDLE, value);
            else if (step == L"err") WriteText(STD_ERROR_HANDLE, value);
            else if (step == L"bytes") WriteHex(value);
            else if (step == L"flood") FloodBoth(wcstoull(value, nullptr, 10));
            else if (step == L"sleep") Sleep(wcstoul(value, nullptr, 10));
            else if (step == L"exit") return static_cast<int>(wcstoul(value, nullptr, 0));
            else if (step == L"restricted") return static_cast<int>(RunRestricted(value));
            else if (step == L"env") {
                wchar_t text[32768];
                DWORD n = GetEnvironmentVariableW(value, text, 32768);
                WriteText(STD_OUTPUT_HANDLE, n && n < 32768 ? text : L"(unset)");
            }
        }
    }
    return 0;
}
