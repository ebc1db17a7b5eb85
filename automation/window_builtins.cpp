// The window built-ins: each resolves its (title, text) arguments through the
// WindowSearch and acts on the window found first (WINACTIVATE, WINACTIVE,
// WINCLOSE, WINEXISTS, WINFLASH, WINGETCLASSLIST, WINGETCLIENTSIZE,
// WINGETHANDLE, WINGETPOS, WINGETPROCESS, WINGETSTATE, WINGETTEXT,
// WINGETTITLE, WINKILL, WINLIST, WINMENUSELECTITEM, WINMOVE, WINSETONTOP,
// WINSETSTATE, WINSETTITLE, WINSETTRANS), and those that need no search
// (WINGETCARETPOS, WINMINIMIZEALL, WINMINIMIZEALLUNDO). The waits are in
// window_waits.cpp.
#include <windows.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "automation/screen_coordinates.h"
#include "automation/window_search.h"
#include "automation/window_waits.h"
#include "host/run_loop.h"
#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "platform/win32/wide_text.h"
#include "value/array.h"

namespace korvex {

namespace {

using platform::AsUtf16;
using platform::WideString;

// ---- small helpers ------------------------------------------------------------

// The "not found" result of the built-ins that report it with @error 1; a
// malformed descriptor keeps its own code.
void NotFound(Interpreter& interp) {
    if (interp.TopFrame().error == 0) interp.SetErrorValue(1);
}

// The window the arguments name; when none, null and the result 0.
HWND TargetWindow(Interpreter& interp, const ArgumentList& arguments, Variant& result) {
    HWND window = FindTargetWindow(interp, arguments);
    if (!window) result.SetInt32(0);
    return window;
}

void SetWindow(Variant& result, HWND window) { result.SetPtr(reinterpret_cast<uintptr_t>(window)); }

void SetWideText(Variant& result, const std::wstring& text) { result.SetText(AsUtf16(std::wstring_view(text))); }

void SetNumbers(Variant& result, std::initializer_list<int32_t> numbers) {
    const int32_t size = static_cast<int32_t>(numbers.size());
    CreateArray(result, std::span<const int32_t>(&size, 1));
    std::span<Variant> cells = result.AsArray()->MutableElements();
    size_t i = 0;
    for (int32_t n : numbers) cells[i++].SetInt32(n);
}

// ---- finding and activating ---------------------------------------------------

int WinExistsBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    if (!FindTargetWindow(interp, arguments)) result.SetInt32(0);
    return 0;
}

int WinGetHandleBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND window = FindTargetWindow(interp, arguments);
    if (window) {
        SetWindow(result, window);
    } else {
        result.SetText(Text());
        NotFound(interp);
    }
    return 0;
}

int WinActiveBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    WindowSearch& search = WindowSearch::Of(interp);
    search.SetArguments(arguments);
    if (search.FindActive(interp) == 1) SetWindow(result, GetForegroundWindow());
    else result.SetInt32(0);
    return 0;
}

int WinActivateBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND window = TargetWindow(interp, arguments, result);
    if (!window) return 0;
    if (GetForegroundWindow() == window) WindowDelay(interp);
    const int how = ActivateWindow(window);
    if (how != 0) {
        SetWindow(result, window);
        interp.SetExtendedValue(how);
    } else {
        result.SetInt32(0);
    }
    WindowDelay(interp);
    return 0;
}

int WinListBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    WindowSearch& search = WindowSearch::Of(interp);
    int32_t found;
    if (arguments.empty()) {
        search.SetArguments(Variant(Text(u"all")), Text());
        found = search.Find(interp, false, 4);
    } else {
        search.SetArguments(Variant(arguments[0].ToText()), arguments.size() > 1 ? arguments[1].ToText() : Text());
        found = search.Find(interp, false);
    }
    if (found < 0) {
        interp.SetErrorValue(-found);
        result.SetInt32(0);
        return 0;
    }
    const std::vector<HWND>& windows = search.Matches();
    const std::array<int32_t, 2> sizes = {static_cast<int32_t>(windows.size() + 1), 2};
    CreateArray(result, sizes);
    std::span<Variant> cells = result.AsArray()->MutableElements();
    cells[0].SetInt32(static_cast<int32_t>(windows.size()));
    std::wstring title(32767, L'\0');
    for (size_t i = 0; i < windows.size(); ++i) {
        const int length = GetWindowTextW(windows[i], title.data(), static_cast<int>(title.size()));
        cells[(i + 1) * 2].SetText(AsUtf16(std::wstring_view(title.data(), length > 0 ? length : 0)));
        SetWindow(cells[(i + 1) * 2 + 1], windows[i]);
    }
    return 0;
}

// ---- reading ------------------------------------------------------------------

int WinGetTitleBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND window = FindTargetWindow(interp, arguments);
    if (window) SetWideText(result, WindowText(window));
    else result.SetInt32(0);
    return 0;
}

int WinGetTextBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND window = FindTargetWindow(interp, arguments);
    if (!window) result.SetInt32(0);
    else if (IsHungWindow(window)) result.SetText(Text());
    else SetWideText(result, ChildTexts(window, interp.Options().winDetectHiddenText));
    return 0;
}

int WinGetClassListBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND window = FindTargetWindow(interp, arguments);
    if (window) {
        SetWideText(result, ChildClassNames(window));
    } else {
        result.SetText(Text());
        NotFound(interp);
    }
    return 0;
}

int WinGetPosBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND window = FindTargetWindow(interp, arguments);
    RECT r{};
    if (window && GetWindowRect(window, &r)) {
        SetNumbers(result, {r.left, r.top, r.right - r.left, r.bottom - r.top});
    } else {
        result.SetInt32(0);
        NotFound(interp);
    }
    return 0;
}

int WinGetClientSizeBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND window = FindTargetWindow(interp, arguments);
    RECT r{};
    if (window && GetClientRect(window, &r)) {
        SetNumbers(result, {r.right - r.left, r.bottom - r.top});
    } else {
        result.SetInt32(0);
        NotFound(interp);
    }
    return 0;
}

int WinGetProcessBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND window = FindTargetWindow(interp, arguments);
    DWORD process = 0;
    if (window) {
        GetWindowThreadProcessId(window, &process);
        result.SetDouble(process);
    } else {
        result.SetInt32(-1);
    }
    return 0;
}

int WinGetStateBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND window = FindTargetWindow(interp, arguments);
    if (!window) {
        result.SetInt32(0);
        NotFound(interp);
        return 0;
    }
    int32_t state = 1;
    if (IsWindowVisible(window)) state |= 2;
    if (IsWindowEnabled(window)) state |= 4;
    if (GetForegroundWindow() == window) state |= 8;
    if (IsIconic(window)) state |= 16;
    if (IsZoomed(window)) state |= 32;
    result.SetInt32(state);
    return 0;
}

int WinGetCaretPosBuiltin(Interpreter& interp, ArgumentList&, Variant& result) {
    HWND foreground = GetForegroundWindow();
    const DWORD self = GetCurrentThreadId();
    const DWORD owner = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
    // The caret belongs to the thread whose input it is: only readable with
    // that input attached.
    const bool attached = foreground && !IsHungWindow(foreground) && owner != self && AttachThreadInput(self, owner, TRUE);
    POINT caret{};
    const bool read = foreground && GetCaretPos(&caret) && ClientToScreen(foreground, &caret);
    if (attached) AttachThreadInput(self, owner, FALSE);
    if (!read) {
        result.SetInt32(0);
        interp.SetErrorValue(1);
        return 0;
    }
    const POINT origin = CoordinateOrigin(interp.Options().caretCoordMode, foreground);
    SetNumbers(result, {caret.x - origin.x, caret.y - origin.y});
    return 0;
}

// ---- acting -------------------------------------------------------------------

int WinCloseBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND window = TargetWindow(interp, arguments, result);
    if (!window) return 0;
    PostMessageW(window, WM_CLOSE, 0, 0);
    WindowDelay(interp);
    return 0;
}

int WinKillBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND window = TargetWindow(interp, arguments, result);
    if (!window) return 0;
    PostMessageW(window, WM_CLOSE, 0, 0);
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 500, &answer)) {
        // Asked after the close, so that a window that went away as asked
        // names no process any more.
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        if (id != 0 && id != GetCurrentProcessId()) {
            if (HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, id)) {
                TerminateProcess(process, 0);
                CloseHandle(process);
            }
        }
    }
    WindowDelay(interp);
    return 0;
}

int WinFlashBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND window = FindTargetWindow(interp, arguments);
    if (!window || IsHungWindow(window)) {
        result.SetInt32(0);
        return 0;
    }
    const int64_t flashes = Given(arguments, 2) ? arguments[2].ToInt32() : 4;
    const int32_t delay = Given(arguments, 3) ? arguments[3].ToInt32() : 500;
    // Each flash is an on and an off, the first on and last off being the
    // window's own state.
    for (int64_t i = 0; i < 2 * flashes - 3; ++i) {
        FlashWindow(window, TRUE);
        PreciseDelay(delay);
    }
    return 0;
}

int WinSetStateBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND window = TargetWindow(interp, arguments, result);
    if (!window) return 0;
    const int32_t flag = arguments[2].ToInt32();
    if (flag == 64 || flag == 65) {
        EnableWindow(window, flag == 64);
    } else {
        ShowWindow(window, flag);
        WindowDelay(interp);
    }
    return 0;
}

int WinSetOnTopBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND window = FindTargetWindow(interp, arguments);
    if (!window || IsHungWindow(window)) {
        result.SetInt32(0);
        return 0;
    }
    HWND after = arguments[2].ToInt32() == 1 ? HWND_TOPMOST : HWND_NOTOPMOST;
    SetWindowPos(window, after, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    return 0;
}

int WinSetTitleBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND window = FindTargetWindow(interp, arguments);
    const std::wstring title = WideString(arguments[2].ToText().view());
    DWORD_PTR accepted = 0;
    if (!window || IsHungWindow(window) ||
        !SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str()), SMTO_ABORTIFHUNG, 5000,
                             &accepted) ||
        !accepted)
        result.SetInt32(0);
    return 0;
}

int WinSetTransBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND window = TargetWindow(interp, arguments, result);
    if (!window) return 0;
    const BYTE alpha = static_cast<BYTE>(arguments[2].ToInt32() & 0xFF);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (alpha == 255 && (style & WS_EX_LAYERED)) {
        SetWindowLongPtrW(window, GWL_EXSTYLE, style & ~WS_EX_LAYERED);
    } else {
        SetWindowLongPtrW(window, GWL_EXSTYLE, style | WS_EX_LAYERED);
        SetLayeredWindowAttributes(window, 0, alpha, LWA_ALPHA);
    }
    return 0;
}

// Moves each coordinate by what is left of its way divided by `speed`, at
// least a pixel and never past the target.
int32_t StepTowards(int32_t from, int32_t to, int32_t speed) {
    const int64_t left = int64_t{to} - from;
    if (left == 0) return from;
    int64_t step = left / speed;
    if (step == 0) step = left > 0 ? 1 : -1;
    return static_cast<int32_t>(from + step);
}

int WinMoveBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND window = FindTargetWindow(interp, arguments);
    RECT r{};
    if (!window || !GetWindowRect(window, &r)) {
        result.SetInt32(0);
        return 0;
    }
    auto value = [&](size_t index, LONG current) { return Given(arguments, index) ? arguments[index].ToInt32() : current; };
    const int32_t x = value(2, r.left), y = value(3, r.top);
    const int32_t width = value(4, r.right - r.left), height = value(5, r.bottom - r.top);
    int32_t speed = Given(arguments, 6) ? arguments[6].ToInt32() : -1;
    int32_t atX = r.left, atY = r.top;
    if (speed != -1 && (atX != x || atY != y)) {
        if (speed < 1 || speed > 100) speed = 10;
        while (atX != x || atY != y) {
            atX = StepTowards(atX, x, speed);
            atY = StepTowards(atY, y, speed);
            MoveWindow(window, atX, atY, width, height, TRUE);
            PreciseDelay(50);
        }
    } else {
        MoveWindow(window, x, y, width, height, TRUE);
    }
    SetWindow(result, window);
    return 0;
}

// The command of a menu item reached by item texts, each the start of an
// item's text (with its "&"); 0 when the walk fails anywhere.
UINT MenuCommand(HMENU menu, std::span<const Variant> items) {
    for (size_t level = 0; level < items.size(); ++level) {
        const std::wstring wanted = WideString(items[level].ToText().view());
        const int count = menu ? GetMenuItemCount(menu) : -1;
        int position = 0;
        for (; position < count; ++position) {
            wchar_t text[1024];
            const int length = GetMenuStringW(menu, position, text, 1024, MF_BYPOSITION);
            if (length >= 0 && std::wstring_view(text, length).starts_with(wanted)) break;
        }
        if (count <= 0 || position == count) return 0;
        if (level + 1 < items.size()) {
            menu = GetSubMenu(menu, position);
            if (!menu) return 0;
        } else {
            const UINT id = GetMenuItemID(menu, position);
            return id == static_cast<UINT>(-1) ? 0 : id;
        }
    }
    return 0;
}

int WinMenuSelectItemBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND window = FindTargetWindow(interp, arguments);
    const UINT command = window ? MenuCommand(GetMenu(window), std::span<const Variant>(arguments).subspan(2)) : 0;
    if (command == 0) {
        result.SetInt32(0);
        return 0;
    }
    const DWORD self = GetCurrentThreadId();
    const DWORD owner = GetWindowThreadProcessId(window, nullptr);
    const bool attached = !IsHungWindow(window) && owner != self && AttachThreadInput(self, owner, TRUE);
    PostMessageW(window, WM_COMMAND, command, 0);
    if (attached) AttachThreadInput(self, owner, FALSE);
    WindowDelay(interp);
    return 0;
}

int MinimizeAllCommand(Interpreter& interp, WPARAM command) {
    PostMessageW(FindWindowW(L"Shell_TrayWnd", nullptr), WM_COMMAND, command, 0);
    WindowDelay(interp);
    return 0;
}

int WinMinimizeAllBuiltin(Interpreter& interp, ArgumentList&, Variant&) { return MinimizeAllCommand(interp, 407); }

int WinMinimizeAllUndoBuiltin(Interpreter& interp, ArgumentList&, Variant&) { return MinimizeAllCommand(interp, 416); }

}  // namespace

constexpr BuiltinRow kWindowBuiltins[] = {
    {u"WINACTIVATE", 1, 2, WinActivateBuiltin},
    {u"WINACTIVE", 1, 2, WinActiveBuiltin},
    {u"WINCLOSE", 1, 2, WinCloseBuiltin},
    {u"WINEXISTS", 1, 2, WinExistsBuiltin},
    {u"WINFLASH", 1, 4, WinFlashBuiltin},
    {u"WINGETCARETPOS", 0, 0, WinGetCaretPosBuiltin},
    {u"WINGETCLASSLIST", 1, 2, WinGetClassListBuiltin},
    {u"WINGETCLIENTSIZE", 1, 2, WinGetClientSizeBuiltin},
    {u"WINGETHANDLE", 1, 2, WinGetHandleBuiltin},
    {u"WINGETPOS", 1, 2, WinGetPosBuiltin},
    {u"WINGETPROCESS", 1, 2, WinGetProcessBuiltin},
    {u"WINGETSTATE", 1, 2, WinGetStateBuiltin},
    {u"WINGETTEXT", 1, 2, WinGetTextBuiltin},
    {u"WINGETTITLE", 1, 2, WinGetTitleBuiltin},
    {u"WINKILL", 1, 2, WinKillBuiltin},
    {u"WINLIST", 0, 2, WinListBuiltin},
    {u"WINMENUSELECTITEM", 3, 9, WinMenuSelectItemBuiltin},
    {u"WINMINIMIZEALL", 0, 0, WinMinimizeAllBuiltin},
    {u"WINMINIMIZEALLUNDO", 0, 0, WinMinimizeAllUndoBuiltin},
    {u"WINMOVE", 4, 7, WinMoveBuiltin},
    {u"WINSETONTOP", 3, 3, WinSetOnTopBuiltin},
    {u"WINSETSTATE", 3, 3, WinSetStateBuiltin},
    {u"WINSETTITLE", 3, 3, WinSetTitleBuiltin},
    {u"WINSETTRANS", 3, 3, WinSetTransBuiltin},
    {u"WINWAIT", 1, 3, WinWaitBuiltin},
    {u"WINWAITACTIVE", 1, 3, WinWaitActiveBuiltin},
    {u"WINWAITCLOSE", 1, 3, WinWaitCloseBuiltin},
    {u"WINWAITNOTACTIVE", 1, 3, WinWaitNotActiveBuiltin},
};

BuiltinFamily WindowBuiltins() { return kWindowBuiltins; }

}  // namespace korvex
