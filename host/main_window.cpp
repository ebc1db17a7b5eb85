// The main window, its window procedure, KorvexWinGetTitle and
// KorvexWinSetTitle.
#include "host/main_window.h"

#include <algorithm>
#include <string>

#include "host/hot_keys.h"
#include "host/tray_icon.h"
#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "platform/win32/wide_text.h"

namespace korvex {

namespace {

constexpr wchar_t kClassName[] = L"Korvex v3";
constexpr int kEditId = 1;
constexpr UINT kTrayTimerPeriod = 750;

// Sent to every top-level window when the shell (the taskbar) starts again.
UINT TaskbarCreatedMessage() {
    // The message is registered once, on first use. WM_CREATE calls this so the id is known before
    // any shell restart is compared in the default branch.
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

Interpreter* InterpreterOf(HWND window) {
    return reinterpret_cast<Interpreter*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void FitEditChild(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    // The read-only edit child always fills the whole client area. WM_SIZE calls this again on
    // each resize.
    MoveWindow(GetDlgItem(window, kEditId), 0, 0, client.right, client.bottom, TRUE);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The interpreter pointer passed to CreateWindowExW is stored here, before any other message
    // needs it. Messages that arrive while no pointer is stored go straight to default handling.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    Interpreter* interp = InterpreterOf(window);
    if (!interp) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        // Starts the periodic tray step, every 750 ms.
        SetTimer(window, kTrayTimerId, kTrayTimerPeriod, nullptr);
        TaskbarCreatedMessage();
        return 0;
    case WM_TIMER:
        if (wParam != kTrayTimerId) break;
        // Set again, so that a slow step never finds the next tick queued.
        KillTimer(window, kTrayTimerId);
        TrayIcon::Of(*interp).TimerStep();
        SetTimer(window, kTrayTimerId, kTrayTimerPeriod, nullptr);
        return 0;
    case WM_DESTROY:
        KillTimer(window, kTrayTimerId);
        TrayIcon::Of(*interp).WindowDestroyed();
        return 0;
    case WM_NCDESTROY:
        // The pointer is cleared first so that late messages fall through to the default. The
        // posted WM_QUIT then ends the message loop in Destroy.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        FitEditChild(window);
        return 0;
    case WM_SETFOCUS:
        SetFocus(GetDlgItem(window, kEditId));
        return 0;
    case WM_CLOSE:
        // The run ends through its exit sequence; the window goes with it.
        RequestExit(*interp, interp->Run().exitMethod);
        // Any running transfers are stopped along with the exit request. Returning 0 keeps
        // DefWindowProcW from destroying the window here.
        interp->Run().LoopHost().StopTransfers(*interp);
        return 0;
    case WM_QUERYENDSESSION:
        // ENDSESSION_LOGOFF is the high bit of lParam, so a negative value means log-off. The
        // break lets the default reply allow the session to end.
        EndSession(*interp, static_cast<int32_t>(lParam) < 0 ? kExitByLogOff : kExitByShutdown);
        break;
    case WM_HOTKEY:
        HotKeys::Of(*interp).Pressed(*interp, static_cast<int>(wParam));
        break;
    case WM_COMMAND:
        // An lParam of 0 means the command came from a menu rather than a control. The tray icon
        // claims only its own ids.
        if (lParam == 0 && TrayIcon::Of(*interp).Command(LOWORD(wParam))) return 0;
        break;
    case kTrayNotifyMessage:
        TrayIcon::Of(*interp).Notification(lParam);
        return 0;
    default:
        if (message == TaskbarCreatedMessage()) {
            TrayIcon::Of(*interp).ShellRestarted();
            return 0;
        }
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterMainWindowClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kMainIconId));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kMainIconId), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kClassName;
    // A class that is already registered also counts as success, so Create can run again in the
    // same process.
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

MainWindow& MainWindow::Of(Interpreter& interp) { return interp.Tables().Get<MainWindow>(); }

MainWindow::~MainWindow() {
    if (window_) DestroyWindow(window_);
}

bool MainWindow::Create(Interpreter& interp) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterMainWindowClass(instance)) return false;
    // The interpreter's address travels as the creation parameter to WM_NCCREATE, where the window
    // procedure stores it.
    window_ = CreateWindowExW(WS_EX_LEFT, kClassName, kClassName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              300, 100, nullptr, nullptr, instance, &interp);
    if (!window_) return false;
    CreateWindowExW(0, L"edit", nullptr,
                    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_READONLY | ES_AUTOHSCROLL |
                        ES_AUTOVSCROLL | ES_MULTILINE,
                    0, 0, 0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), instance, nullptr);
    FitEditChild(window_);
    // Twice: the first show of a program's first window may take its show
    // state from the start-up information instead.
    ShowWindow(window_, SW_HIDE);
    ShowWindow(window_, SW_HIDE);
    return true;
}

void MainWindow::Destroy() {
    // window_ is cleared first so the destructor will not destroy the window a second time.
    HWND window = window_;
    window_ = nullptr;
    // No WM_QUIT would come to end the loop.
    if (!window || !DestroyWindow(window)) return;
    MSG message;
    // Messages are pumped until the WM_QUIT posted at WM_NCDESTROY. A return of -1 on error also
    // stops the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

namespace {

int KorvexWinGetTitleBuiltin(Interpreter& interp, ArgumentList&, Variant& result) {
    // The buffer is sized for the longest title the system allows. A length below zero is read as
    // an empty title.
    std::wstring title(32768, L'\0');
    int length = GetWindowTextW(MainWindow::Of(interp).Handle(), title.data(), static_cast<int>(title.size()));
    result.SetText(platform::AsUtf16(std::wstring_view(title.data(), static_cast<size_t>(std::max(length, 0)))));
    return 0;
}

int KorvexWinSetTitleBuiltin(Interpreter& interp, ArgumentList& arguments, Variant&) {
    // The script text is converted to a null-terminated wide string for the system call. The
    // call's result is not checked.
    SetWindowTextW(MainWindow::Of(interp).Handle(), platform::WideString(arguments[0].ToText().view()).c_str());
    return 0;
}

constexpr BuiltinRow kMainWindowBuiltins[] = {
    {u"KORVEXWINGETTITLE", 0, 0, KorvexWinGetTitleBuiltin},
    {u"KORVEXWINSETTITLE", 1, 1, KorvexWinSetTitleBuiltin},
};

}  // namespace

BuiltinFamily MainWindowBuiltins() { return kMainWindowBuiltins; }

}  // namespace korvex
