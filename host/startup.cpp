#include "host/startup.h"

#include <commdlg.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>

#include "host/command_line.h"
#include "host/script_run.h"
#include "platform/host_services.h"
#include "platform/win32/wide_text.h"
#include "system/file_paths.h"
#include "system/privileges.h"

namespace korvex {

namespace {

using platform::AsWide;

Text ExecutablePath() { return Text(platform::ExecutablePath()); }

Text CurrentDirectory() {
    std::u16string directory;
    return platform::CurrentDirectory(directory) ? Text(directory) : Text();
}

// What start-up changes in the process and the system is put back on every
// way out: the foreground lock time-out, the current directory, COM, uxtheme.
class ProcessGuard {
public:
    ProcessGuard() {
        haveTimeout_ = SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &foregroundLockTimeout_, 0);
        // Zero lets the script bring windows to the foreground.
        SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, SPIF_SENDCHANGE);
        uxtheme_ = LoadLibraryW(L"uxtheme.dll");
        if (uxtheme_) {
            using IsThemeActiveFn = BOOL(WINAPI*)();
            if (auto fn = reinterpret_cast<IsThemeActiveFn>(reinterpret_cast<void*>(GetProcAddress(uxtheme_, "IsThemeActive"))))
                themeActive_ = fn() != FALSE;
        }
        comReady_ = SUCCEEDED(CoInitialize(nullptr));
        directory_ = CurrentDirectory();
    }
    ~ProcessGuard() {
        platform::ChangeCurrentDirectory(directory_.view());
        if (comReady_) CoUninitialize();
        if (uxtheme_) FreeLibrary(uxtheme_);
        if (haveTimeout_)
            SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                                  reinterpret_cast<void*>(static_cast<UINT_PTR>(foregroundLockTimeout_)), SPIF_SENDCHANGE);
    }
    ProcessGuard(const ProcessGuard&) = delete;
    ProcessGuard& operator=(const ProcessGuard&) = delete;

    const Text& SavedDirectory() const { return directory_; }
    bool ThemeActive() const { return themeActive_; }

private:
    DWORD foregroundLockTimeout_ = 0;
    bool haveTimeout_ = false;
    HMODULE uxtheme_ = nullptr;
    bool themeActive_ = false;
    bool comReady_ = false;
    Text directory_;
};

bool IsSupportedWindows() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(&info)) return true;
#pragma GCC diagnostic pop
    return info.dwMajorVersion > 5 || (info.dwMajorVersion == 5 && info.dwMinorVersion >= 1);
}

// The "Run Script:" open-file dialog; false when it is cancelled. The
// dialog's library is loaded only here: linked, it would load with every
// run (and the common controls and the print spooler with it), which costs
// a large part of the start-up of a script that never asks for its path.
bool AskForScriptPath(Text& path) {
    HMODULE library = LoadLibraryW(L"comdlg32.dll");
    if (!library) return false;
    using GetOpenFileNameFn = BOOL(WINAPI*)(OPENFILENAMEW*);
    auto getOpenFileName =
        reinterpret_cast<GetOpenFileNameFn>(reinterpret_cast<void*>(GetProcAddress(library, "GetOpenFileNameW")));
    std::wstring buffer(32768, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = L"Korvex script files (*.kvx, *.kvc)\0*.kvx;*.kvc\0All files (*.*)\0*.*\0";
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrTitle = L"Run Script:";
    ofn.lpstrDefExt = L"kvx";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    bool chosen = getOpenFileName && getOpenFileName(&ofn);
    FreeLibrary(library);
    if (!chosen) return false;
    path = FromSystem(buffer.c_str());
    return true;
}

// The shell's spelling of the script path. A path the shell cannot express,
// or whose looked-up name is another file (or none), is kept as given: the
// script run is always the file the path names.
Text NormaliseThroughShell(const Text& path) {
    std::optional<std::wstring> longPath = ShellLongPath(platform::WideString(path.view()));
    return longPath ? FromSystem(*longPath) : path;
}

Text Quoted(const Text& text) {
    Text q(u"\"");
    q.Append(text);
    q.Append(u'"');
    return q;
}

// The parameters for an elevated copy of this run. A script chosen in the
// dialog is passed with the run switch, so the elevated copy runs it too.
Text RelaunchParameters(const CommandLine& command, const Text& rawParameters, bool chosenByDialog) {
    if (!chosenByDialog) return rawParameters;
    Text p;
    if (command.errorsToStdout) p.Append(u"/ErrorStdOut ");
    if (command.debugOutput) p.Append(u"/Korvex3OutputDebug ");
    p.Append(u"/Korvex3ExecuteScript ");
    p.Append(Quoted(command.scriptPath));
    for (const Text& argument : command.scriptArguments) {
        p.Append(u' ');
        p.Append(Quoted(argument));
    }
    return p;
}

bool RelaunchElevated(const Text& parameters, const Text& directory) {
    Text exe = ExecutablePath();
    auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(GetForegroundWindow(), L"runas", AsWide(exe.data()),
                                                          AsWide(parameters.data()),
                                                          directory.empty() ? nullptr : AsWide(directory.data()),
                                                          SW_SHOWNORMAL));
    return result > 32;
}

}  // namespace

int RunProcess(HINSTANCE instance, const char16_t* parameters) {
    if (!IsSupportedWindows()) return 1;
    ProcessGuard guard;

    Text rawParameters(parameters);
    Text exePath = ExecutablePath();
    CommandLine command = ReadCommandLine(SplitCommandLine(rawParameters.view()), exePath, ExecutableHoldsScript(exePath));

    // Destroyed before the guard: the run's tables close before COM goes.
    ScriptRun run(instance, command, rawParameters);
    run.SetThemeActive(guard.ThemeActive());
    if (command.runMode == RunMode::Refused) return -1;

    bool chosenByDialog = false;
    if (command.runMode == RunMode::Line) {
        run.LoadLine(command.lineText);
    } else {
        if (command.scriptPath.empty()) {
            if (!AskForScriptPath(command.scriptPath)) return 1;
            chosenByDialog = true;
        }
        std::u16string full;
        Text absolute = platform::AbsolutePath(command.scriptPath.view(), full) ? Text(full) : command.scriptPath;
        run.SetScriptPath(NormaliseThroughShell(absolute));
        if (!run.LoadScript()) return 1;
    }
    if (!run.Prepare()) return 1;

    if (run.RequiresAdmin() && !IsAdmin()) {
        Text relaunch = RelaunchParameters(command, rawParameters, chosenByDialog);
        return RelaunchElevated(relaunch, guard.SavedDirectory()) ? 0 : 1;
    }
    return run.Execute();
}

}  // namespace korvex
