// Test launcher: runs a command line under Wine with the launcher's own
// standard streams, records the child's full 32-bit exit code (the Linux
// shell only sees its low byte) and, when asked, answers one dialog box of
// the child: it records the box's text and cancels it.
//
//   korvex_launch <result-file> <timeout-ms> <command-file> [<dialog-caption>]
//
// The command file holds the child's whole command line (UTF-8), so that a
// test controls every quote of it.
// The result file receives "exit <code>" or "timeout", and for a dialog
// "dialog" followed by the box's text (UTF-8) on the next lines.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct DialogSearch {
    DWORD processId;
    const wchar_t* caption;
    HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<DialogSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != search->processId || !IsWindowVisible(window)) return TRUE;
    wchar_t cls[64], title[512];
    GetClassNameW(window, cls, 64);
    GetWindowTextW(window, title, 512);
    if (wcscmp(cls, L"#32770") == 0 && wcscmp(title, search->caption) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

std::string Utf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring DialogText(HWND dialog) {
    // A message box shows its text in the static control 0xFFFF.
    HWND label = GetDlgItem(dialog, 0xFFFF);
    if (!label) return L"";
    int n = GetWindowTextLengthW(label);
    std::wstring text(n + 1, L'\0');
    GetWindowTextW(label, text.data(), n + 1);
    text.resize(n);
    return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: korvex_launch <result-file> <timeout-ms> <command-file> [<dialog-caption>]\n");
        return 2;
    }
    const wchar_t* resultPath = argv[1];
    DWORD timeoutMs = wcstoul(argv[2], nullptr, 10);
    const wchar_t* caption = argc > 4 ? argv[4] : nullptr;

    std::string commandUtf8;
    if (FILE* in = _wfopen(argv[3], L"rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) commandUtf8.append(buffer, n);
        std::fclose(in);
    }
    int units = MultiByteToWideChar(CP_UTF8, 0, commandUtf8.data(), static_cast<int>(commandUtf8.size()), nullptr, 0);
    std::wstring command(units, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, commandUtf8.data(), static_cast<int>(commandUtf8.size()), command.data(), units);
    if (command.empty()) {
        std::fprintf(stderr, "korvex_launch: empty command file\n");
        return 2;
    }

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "korvex_launch: cannot start the command (error %lu)\n", GetLastError());
        return 3;
    }

    std::string record;
    bool answered = false;
    DWORD start = GetTickCount();
    DWORD wait;
    for (;;) {
        wait = WaitForSingleObject(pi.hProcess, 20);
        if (wait != WAIT_TIMEOUT) break;
        if (GetTickCount() - start >= timeoutMs) break;
        if (caption && !answered) {
            DialogSearch search{pi.dwProcessId, caption, nullptr};
            EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
            if (search.found) {
                record += "dialog\n" + Utf8(DialogText(search.found)) + "\n";
                PostMessageW(search.found, WM_COMMAND, IDCANCEL, 0);
                answered = true;
            }
        }
    }
    if (wait == WAIT_TIMEOUT) {
        TerminateProcess(pi.hProcess, 0xDEAD);
        WaitForSingleObject(pi.hProcess, 5000);
        record = "timeout\n" + record;
    } else {
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        record = "exit " + std::to_string(static_cast<int>(code)) + "\n" + record;
    }
    FILE* out = _wfopen(resultPath, L"wb");
    if (out) {
        std::fwrite(record.data(), 1, record.size(), out);
        std::fclose(out);
    }
    return 0;
}
