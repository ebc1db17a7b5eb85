// The control built-ins that act on one control of a window: CONTROLCLICK,
// CONTROLDISABLE, CONTROLENABLE, CONTROLFOCUS, CONTROLGETFOCUS,
// CONTROLGETHANDLE, CONTROLGETPOS, CONTROLGETTEXT, CONTROLHIDE, CONTROLMOVE,
// CONTROLSEND, CONTROLSETTEXT, CONTROLSHOW, and STATUSBARGETTEXT. The
// command built-ins are in control_command.cpp, list_view_access.cpp and
// tree_view_access.cpp.
#include <windows.h>
#include <commctrl.h>

#include <span>
#include <string>

#include "automation/control_search.h"
#include "automation/key_sender.h"
#include "automation/remote_memory.h"
#include "automation/screen_coordinates.h"
#include "automation/window_search.h"
#include "host/run_loop.h"
#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "platform/win32/wide_text.h"
#include "value/array.h"

namespace korvex {

namespace {

using platform::AsUtf16;
using platform::WideString;

// The control the arguments name; when none, null and the result 0.
HWND TargetControl(Interpreter& interp, const ArgumentList& arguments, Variant& result) {
    HWND control = ControlSearch::Of(interp).Resolve(interp, arguments);
    if (!control) result.SetInt32(0);
    return control;
}

// The control's rectangle in the client area of the top-level window it is
// part of.
bool ControlRect(HWND control, RECT& rect) {
    if (!GetWindowRect(control, &rect)) return false;
    HWND top = control;
    for (;;) {
        const LONG_PTR style = GetWindowLongPtrW(top, GWL_STYLE);
        HWND parent = GetParent(top);
        if (!(style & WS_CHILD) || (style & WS_POPUP) || !parent) break;
        top = parent;
    }
    POINT corner{rect.left, rect.top};
    ScreenToClient(top, &corner);
    OffsetRect(&rect, corner.x - rect.left, corner.y - rect.top);
    return true;
}

// ---- acting -------------------------------------------------------------------

int ControlClickBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND control = TargetControl(interp, arguments, result);
    if (!control) return 0;
    std::optional<MouseButton> button = ParseMouseButton(arguments.size() > 3 ? arguments[3].ToText() : Text());
    if (!button) {
        result.SetInt32(0);
        return 0;
    }
    const POINT middle = ControlMiddle(control);
    const int32_t clicks = IntArgument(arguments, 4, 1);
    int32_t x = IntArgument(arguments, 5, -1), y = IntArgument(arguments, 6, -1);
    if (x == -1) x = middle.x;
    if (y == -1) y = middle.y;
    PostClicks(control, *button, clicks, x, y);
    PreciseDelay(interp.Options().mouseClickDelay);
    return 0;
}

int EnableControl(Interpreter& interp, ArgumentList& arguments, Variant& result, bool enable) {
    if (HWND control = TargetControl(interp, arguments, result)) EnableWindow(control, enable);
    return 0;
}

int ControlEnableBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return EnableControl(interp, arguments, result, true);
}

int ControlDisableBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return EnableControl(interp, arguments, result, false);
}

int ShowControl(Interpreter& interp, ArgumentList& arguments, Variant& result, int how) {
    if (HWND control = TargetControl(interp, arguments, result)) ShowWindow(control, how);
    return 0;
}

int ControlShowBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return ShowControl(interp, arguments, result, SW_SHOWNOACTIVATE);
}

int ControlHideBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return ShowControl(interp, arguments, result, SW_HIDE);
}

// Success means the control has the focus afterwards: SetFocus answers the
// window that had it before, which says nothing about whether the control
// took it.
int ControlFocusBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND control = TargetControl(interp, arguments, result);
    if (!control) return 0;
    AttachedInput input(control);
    SetFocus(control);
    if (GetFocus() != control) result.SetInt32(0);
    return 0;
}

int ControlMoveBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND control = TargetControl(interp, arguments, result);
    RECT r{};
    if (!control || !ControlRect(control, r)) {
        result.SetInt32(0);
        return 0;
    }
    MoveWindow(control, IntArgument(arguments, 3, r.left), IntArgument(arguments, 4, r.top),
               IntArgument(arguments, 5, r.right - r.left), IntArgument(arguments, 6, r.bottom - r.top), TRUE);
    return 0;
}

int ControlSendBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND control = TargetControl(interp, arguments, result);
    if (!control) return 0;
    const bool raw = arguments.size() > 4 && arguments[4].ToInt32() != 0;
    KeySender::Of(interp).SendText(interp.Options(), arguments[3].ToText().view(), control, raw);
    return 0;
}

int ControlSetTextBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND control = TargetControl(interp, arguments, result);
    if (!control) return 0;
    const std::wstring text = WideString(arguments[3].ToText().view());
    DWORD_PTR accepted = 0;
    if (IsHungWindow(control) ||
        !SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000,
                             &accepted) ||
        !accepted) {
        result.SetInt32(0);
        return 0;
    }
    if (arguments.size() > 4 && arguments[4].ToInt32() != 0) InvalidateRect(GetParent(control), nullptr, TRUE);
    return 0;
}

// ---- reading ------------------------------------------------------------------

int ControlGetHandleBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND control = ControlSearch::Of(interp).Resolve(interp, arguments);
    if (control) result.SetPtr(reinterpret_cast<uintptr_t>(control));
    else ControlFailed(interp, result, Variant(Text()));
    return 0;
}

int ControlGetTextBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND control = ControlSearch::Of(interp).Resolve(interp, arguments);
    if (control && !IsHungWindow(control)) result.SetText(AsUtf16(std::wstring_view(WindowText(control))));
    else ControlFailed(interp, result, Variant(Text()));
    return 0;
}

int ControlGetPosBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND control = ControlSearch::Of(interp).Resolve(interp, arguments);
    RECT r{};
    if (!control || !ControlRect(control, r)) {
        ControlFailed(interp, result, Variant());
        return 0;
    }
    const int32_t size = 4;
    CreateArray(result, std::span<const int32_t>(&size, 1));
    std::span<Variant> cells = result.AsArray()->MutableElements();
    cells[0].SetInt32(r.left);
    cells[1].SetInt32(r.top);
    cells[2].SetInt32(r.right - r.left);
    cells[3].SetInt32(r.bottom - r.top);
    return 0;
}

int ControlGetFocusBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND window = FindTargetWindow(interp, arguments);
    if (!window) {
        ControlFailed(interp, result, Variant(Text()));
        return 0;
    }
    HWND focused = FocusedControl(window);
    if (focused) result.SetText(AsUtf16(std::wstring_view(ClassNNOfControl(window, focused))));
    else result.SetText(Text());
    return 0;
}

// The text of a status bar part. Its length is asked first, and the buffer
// in the owning program is made to fit: a part may hold any length.
int StatusbarGetTextBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HWND window = FindTargetWindow(interp, arguments);
    HWND bar = window ? ControlSearch::Of(interp).Resolve(interp, window, Variant(Text(u"msctls_statusbar321"))) : nullptr;
    const int64_t part = (arguments.size() > 2 ? int64_t{arguments[2].ToInt32()} : 1) - 1;
    if (!bar || part < 0 || part >= SendMessageW(bar, SB_GETPARTS, 0, 0)) {
        ControlFailed(interp, result, Variant(Text()));
        return 0;
    }
    const size_t units = LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, part, 0)) + 1;
    RemoteMemory memory(bar);
    const uint64_t buffer = memory.Allocate(units * sizeof(wchar_t));
    std::wstring text;
    bool read = false;
    if (buffer) {
        SendMessageW(bar, SB_GETTEXTW, part, static_cast<LPARAM>(buffer));
        read = memory.ReadText(buffer, units, text);
    }
    if (!read) {
        ControlFailed(interp, result, Variant(Text()));
        return 0;
    }
    result.SetText(AsUtf16(std::wstring_view(text)));
    return 0;
}

constexpr BuiltinRow kControlBuiltins[] = {
    {u"CONTROLCLICK", 3, 7, ControlClickBuiltin},
    {u"CONTROLDISABLE", 3, 3, ControlDisableBuiltin},
    {u"CONTROLENABLE", 3, 3, ControlEnableBuiltin},
    {u"CONTROLFOCUS", 3, 3, ControlFocusBuiltin},
    {u"CONTROLGETFOCUS", 1, 2, ControlGetFocusBuiltin},
    {u"CONTROLGETHANDLE", 3, 3, ControlGetHandleBuiltin},
    {u"CONTROLGETPOS", 3, 3, ControlGetPosBuiltin},
    {u"CONTROLGETTEXT", 3, 3, ControlGetTextBuiltin},
    {u"CONTROLHIDE", 3, 3, ControlHideBuiltin},
    {u"CONTROLMOVE", 5, 7, ControlMoveBuiltin},
    {u"CONTROLSEND", 4, 5, ControlSendBuiltin},
    {u"CONTROLSETTEXT", 4, 5, ControlSetTextBuiltin},
    {u"CONTROLSHOW", 3, 3, ControlShowBuiltin},
    {u"STATUSBARGETTEXT", 1, 3, StatusbarGetTextBuiltin},
};

}  // namespace

BuiltinFamily ControlBuiltins() { return kControlBuiltins; }

}  // namespace korvex
