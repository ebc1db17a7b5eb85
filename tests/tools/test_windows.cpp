// Test windows: a GUI program the window tests start, find and drive. Its
// arguments are steps, done in order; each window step makes a top-level
// window, and the child steps after it add controls to that window:
//
//   window TITLE CLASS   a top-level window of that class (registered here),
//                        400x300 at (100, 100), shown without activation
//   at X Y W H           moves the last window
//   edit TEXT            an edit control holding TEXT; the first has the
//                        focus while its window is active
//   static TEXT          a visible label
//   hidden TEXT          a label that is never shown
//   menu TEXT            an item of the window's "&File" menu; choosing it
//                        retitles the window "command N" (N from 1)
//   stubborn             the last window takes two seconds over WM_CLOSE,
//                        and stays
//   sleep MS             sleeps before going on (the windows so far wait too)
//
// It exits when its last window is gone. Built next to korvex.exe, where Run
// finds it by its bare name.
#include <windows.h>

#include <set>
#include <string>

namespace {

std::set<HWND> stubborn;
int open = 0;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            if (stubborn.count(window)) {
                Sleep(2000);
                return 0;
            }
            break;
        case WM_COMMAND:
            if (lParam == 0 && LOWORD(wParam) >= 1 && LOWORD(wParam) < 100) {
                SetWindowTextW(window, (L"command " + std::to_wstring(LOWORD(wParam))).c_str());
                return 0;
            }
            break;
        case WM_SETFOCUS:
            // The first edit takes the focus, and with it the caret.
            if (HWND edit = FindWindowExW(window, nullptr, L"Edit", nullptr)) {
                SetFocus(edit);
                return 0;
            }
            break;
        case WM_DESTROY:
            if (--open == 0) PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow(const wchar_t* title, const wchar_t* className) {
    WNDCLASSW existing;
    if (!GetClassInfoW(GetModuleHandleW(nullptr), className, &existing)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = className;
        RegisterClassW(&wc);
    }
    HWND window = CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW, 100, 100, 400, 300, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window) {
        ++open;
        ShowWindow(window, SW_SHOWNOACTIVATE);
    }
    return window;
}

void AddChild(HWND window, const wchar_t* className, const wchar_t* text, bool visible, int& nextY) {
    DWORD style = WS_CHILD | (visible ? WS_VISIBLE : 0);
    CreateWindowExW(0, className, text, style, 10, nextY, 300, 24, window, nullptr, GetModuleHandleW(nullptr), nullptr);
    nextY += 30;
}

void PumpFor(DWORD ms) {
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < ms) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    HWND window = nullptr;
    HMENU fileMenu = nullptr;
    int nextY = 10, menuItems = 0;
    for (int i = 1; i < count; ++i) {
        const std::wstring step = args[i];
        auto next = [&]() -> const wchar_t* { return i + 1 < count ? args[++i] : L""; };
        if (step == L"window") {
            const wchar_t* title = next();
            window = MakeWindow(title, next());
            nextY = 10;
            fileMenu = nullptr;
            menuItems = 0;
        } else if (step == L"at" && window) {
            int x = _wtoi(next()), y = _wtoi(next()), w = _wtoi(next()), h = _wtoi(next());
            MoveWindow(window, x, y, w, h, TRUE);
        } else if (step == L"edit" && window) {
            AddChild(window, L"Edit", next(), true, nextY);
        } else if (step == L"static" && window) {
            AddChild(window, L"Static", next(), true, nextY);
        } else if (step == L"hidden" && window) {
            AddChild(window, L"Static", next(), false, nextY);
        } else if (step == L"menu" && window) {
            if (!fileMenu) {
                HMENU bar = CreateMenu();
                fileMenu = CreatePopupMenu();
                AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(fileMenu), L"&File");
                SetMenu(window, bar);
            }
            AppendMenuW(fileMenu, MF_STRING, ++menuItems, next());
        } else if (step == L"stubborn" && window) {
            stubborn.insert(window);
        } else if (step == L"sleep") {
            PumpFor(static_cast<DWORD>(_wtoi(next())));
        }
    }
    LocalFree(args);
    if (open == 0) return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
