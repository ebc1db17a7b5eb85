// Test helper for the keyboard, mouse and pixel cases: a top-level window
// that takes the focus, paints known colours at known places and records
// the input it receives.
//
//   korvex_input_recorder.exe LOG
//
// Once shown and painted it writes LOG.ready: "<hwnd> <window left> <window
// top> <client left> <client top>" (decimal, screen coordinates). Each key
// and mouse message then becomes a line; an F12 press is the end of a batch:
// the lines since the last batch are appended to LOG followed by "--".
//
//   down VK MODS   WM_KEYDOWN (sysdown: WM_SYSKEYDOWN), VK in hex, MODS the
//                  modifiers down then: S shift, C ctrl, A alt, W win, or -
//   up VK          WM_KEYUP (sysup: WM_SYSKEYUP)
//   char X         WM_CHAR, X the character, or U+XXXX when it is not
//                  printable ASCII
//   ldown X,Y      a button pressed (l, r, m), in client coordinates
//   lup X,Y        a button released
//   wheel D        WM_MOUSEWHEEL, D its delta
//
// The client area is white, with red (FF0000) at 20-39 x 20-39 and at
// 80-89 x 30-39, near-red (F0100A) at 120-129 x 60-69 and one green (00FF00)
// pixel at 150,100. It closes by itself after two minutes.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::wstring g_log;
std::string g_batch;

void Line(const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_batch += text;
    g_batch += "\r\n";
}

void EndBatch() {
    g_batch += "--\r\n";
    HANDLE file = CreateFileW(g_log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, g_batch.data(), static_cast<DWORD>(g_batch.size()), &written, nullptr);
    CloseHandle(file);
    g_batch.clear();
}

const char* Modifiers() {
    static char mods[5];
    int n = 0;
    if (GetKeyState(VK_SHIFT) < 0) mods[n++] = 'S';
    if (GetKeyState(VK_CONTROL) < 0) mods[n++] = 'C';
    if (GetKeyState(VK_MENU) < 0) mods[n++] = 'A';
    if (GetKeyState(VK_LWIN) < 0 || GetKeyState(VK_RWIN) < 0) mods[n++] = 'W';
    if (!n) mods[n++] = '-';
    mods[n] = 0;
    return mods;
}

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
    RECT rect{left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void Paint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    Fill(dc, 0, 0, client.right, client.bottom, RGB(255, 255, 255));
    Fill(dc, 20, 20, 40, 40, RGB(255, 0, 0));
    Fill(dc, 80, 30, 90, 40, RGB(255, 0, 0));
    Fill(dc, 120, 60, 130, 70, RGB(0xF0, 0x10, 0x0A));
    SetPixel(dc, 150, 100, RGB(0, 255, 0));
    EndPaint(window, &paint);
}

void Mouse(const char* what, LPARAM lParam) {
    Line("%s %d,%d", what, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (wParam == VK_F12) {
                EndBatch();
                return 0;
            }
            Line("%s %02X %s", message == WM_KEYDOWN ? "down" : "sysdown", static_cast<unsigned>(wParam), Modifiers());
            return 0;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (wParam != VK_F12) Line("%s %02X", message == WM_KEYUP ? "up" : "sysup", static_cast<unsigned>(wParam));
            return 0;
        case WM_CHAR:
        case WM_SYSCHAR: {
            unsigned c = static_cast<unsigned>(wParam);
            if (c > 0x20 && c < 0x7F)
                Line("char %c", static_cast<char>(c));
            else
                Line("char U+%04X", c);
            return 0;
        }
        case WM_LBUTTONDOWN: Mouse("ldown", lParam); return 0;
        case WM_LBUTTONUP: Mouse("lup", lParam); return 0;
        case WM_RBUTTONDOWN: Mouse("rdown", lParam); return 0;
        case WM_RBUTTONUP: Mouse("rup", lParam); return 0;
        case WM_MBUTTONDOWN: Mouse("mdown", lParam); return 0;
        case WM_MBUTTONUP: Mouse("mup", lParam); return 0;
        case WM_MOUSEWHEEL: Line("wheel %d", static_cast<short>(HIWORD(wParam))); return 0;
        case WM_PAINT: Paint(window); return 0;
        case WM_TIMER: DestroyWindow(window); return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    g_log = argv[1];
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_CROSS);
    windowClass.lpszClassName = L"KorvexInputRecorder";
    RegisterClassW(&windowClass);
    RECT frame{0, 0, 300, 200};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    AdjustWindowRect(&frame, style, FALSE);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Korvex input recorder", style, 100, 100,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(window);
    UpdateWindow(window);
    SetTimer(window, 1, 120000, nullptr);

    RECT rect;
    GetWindowRect(window, &rect);
    POINT client{0, 0};
    ClientToScreen(window, &client);
    char ready[96];
    int length = snprintf(ready, sizeof ready, "%llu %ld %ld %ld %ld",
                          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)), rect.left, rect.top,
                          client.x, client.y);
    HANDLE file = CreateFileW((g_log + L".ready").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0,
                              nullptr);
    DWORD written = 0;
    WriteFile(file, ready, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
