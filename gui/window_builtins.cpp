// The GUI window built-ins: GUICREATE, GUIDELETE, GUISWITCH, GUISETSTATE,
// GUISETSTYLE, GUIGETSTYLE, GUISETBKCOLOR, GUISETFONT, GUISETICON,
// GUISETCURSOR, GUISETHELP, GUISETCOORD, GUISTARTGROUP, GUISETACCELERATORS,
// GUICTRLSETDEFCOLOR and GUICTRLSETDEFBKCOLOR.
#include <windows.h>

#include <shellapi.h>

#include <climits>
#include <vector>

#include "automation/hot_key_syntax.h"
#include "automation/window_search.h"
#include "gui/gui_window.h"
#include "interp/interpreter.h"
#include "platform/win32/wide_text.h"
#include "value/array.h"

namespace korvex::gui {

namespace {

constexpr LONG kDefaultStyle = static_cast<LONG>(0x80CA0000);  // popup, caption, system menu, minimise box

// The script passes window handles as pointer values; they are converted back here.
HWND HandleArgument(const Variant& value) { return reinterpret_cast<HWND>(value.ToPointer()); }

// An omitted optional argument yields `fallback`. Most callers pass -1, which they then treat as
// "keep the current or default value".
int32_t IntArgument(const ArgumentList& arguments, size_t index, int32_t fallback) {
    return Given(arguments, index) ? arguments[index].ToInt32() : fallback;
}

// The built-ins that need a window fail with 0 and no error without one.
int NoWindow(Variant& result) {
    result.SetInt32(0);
    return 0;
}

// Relies on windowCount counting the non-empty slots. When every slot is in use, a new empty slot
// is appended. Otherwise the first empty one is reused. For example, with [A, empty, B] and a
// count of 2, index 1 is returned. The slot stays empty until the caller stores the window.
int32_t AllocateWindowSlot(GuiState& gui) {
    if (gui.windowCount == static_cast<int32_t>(gui.windows.size())) {
        gui.windows.emplace_back();
        return static_cast<int32_t>(gui.windows.size()) - 1;
    }
    int32_t index = 0;
    while (gui.windows[static_cast<size_t>(index)]) ++index;
    return index;
}

// Trailing empty slots are trimmed, so the vector ends at the highest live window. For example,
// releasing index 2 of [A, empty, C] leaves [A].
void ReleaseWindowSlot(GuiState& gui, int32_t index) {
    gui.windows[static_cast<size_t>(index)].reset();
    while (!gui.windows.empty() && !gui.windows.back()) gui.windows.pop_back();
}

// Shows, hides, minimises ... a window; false when the request does not fit
// its state.
bool SetState(GuiWindow& window, int32_t flag) {
    // Any state request, including an unknown flag, clears the pending first show.
    if (window.firstShowPending) window.firstShowPending = false;
    switch (flag) {
        case SW_HIDE:
            ShowWindow(window.hwnd, SW_HIDE);
            window.visible = false;
            return true;
        case SW_SHOWNORMAL:
        case SW_SHOWNOACTIVATE:
        case SW_SHOW:
        case SW_SHOWNA:
            // Showing an already visible window is refused. This keeps `visible` in step with the
            // calls that changed it.
            if (window.visible) return false;
            ShowWindow(window.hwnd, flag);
            if (flag != SW_SHOWNOACTIVATE && flag != SW_SHOWNA) ActivateWindow(window.hwnd);
            window.visible = true;
            return true;
        // The flag marks the window visible and then falls through to minimise. A hidden window is
        // therefore minimised here as well, while a plain minimise request needs it visible.
        case SW_SHOWMINIMIZED:
            window.visible = true;
            [[fallthrough]];
        case SW_MINIMIZE:
            if (!window.visible) return false;
            ShowWindow(window.hwnd, SW_MINIMIZE);
            return true;
        case SW_MAXIMIZE:
        case SW_RESTORE:
            if (!window.visible) return false;
            ShowWindow(window.hwnd, flag);
            ActivateWindow(window.hwnd);
            return true;
        // 64 enables the window and 65 disables it.
        case 64:
        case 65:
            EnableWindow(window.hwnd, flag == 64);
            return true;
        case 66:
            // 66 stops redrawing and 67 resumes it. 67 also forces a full repaint of the frame and
            // all children, so changes made while locked become visible.
            window.locked = true;
            SendMessageW(window.hwnd, WM_SETREDRAW, FALSE, 0);
            return true;
        case 67:
            window.locked = false;
            SendMessageW(window.hwnd, WM_SETREDRAW, TRUE, 0);
            RedrawWindow(window.hwnd, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
            return true;
        // Unknown flags do nothing and still report success.
        default:
            return true;
    }
}

// GUICreate(title [, width, height, left, top, style, exStyle, parent])
int GuiCreateBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    GuiState& gui = Gui(interp);
    // Shared failure path. It frees the slot taken for the window (no slot when the index is
    // negative), sets the error value to 1 and returns 0.
    auto fail = [&](int32_t index) {
        if (index >= 0) ReleaseWindowSlot(gui, index);
        interp.SetErrorValue(1);
        result.SetInt32(0);
        return 0;
    };
    if (!RegisterGuiClass()) return fail(-1);
    int32_t width = IntArgument(arguments, 1, -1), height = IntArgument(arguments, 2, -1);
    int32_t left = IntArgument(arguments, 3, -1), top = IntArgument(arguments, 4, -1);
    LONG style = IntArgument(arguments, 5, -1), exStyle = IntArgument(arguments, 6, -1);
    HWND parent = Given(arguments, 7) ? HandleArgument(arguments[7]) : nullptr;
    // Only an omitted style or -1 gives the default. WS_CLIPSIBLINGS is always added, and a
    // maximise box or sizing frame also brings in the system menu.
    if (style == -1) style = kDefaultStyle;
    style |= WS_CLIPSIBLINGS;
    if (style & (WS_MAXIMIZEBOX | WS_THICKFRAME)) style |= WS_SYSMENU;
    if (exStyle == -1) exStyle = 0;

    const int32_t index = AllocateWindowSlot(gui);
    auto window = std::make_unique<GuiWindow>();
    window->index = index;
    window->parent = parent;
    // For a window created with the MDI child extended style, a parent is required. The flag is
    // cleared before creation and only recorded in mdiMark. The parent, if it is a GUI window, is
    // also marked. The position is then shifted by the parent's outer right or bottom edge minus
    // its client extent and the dialog frame size. A window with a full caption is moved down by
    // one caption height more.
    if (exStyle & WS_EX_MDICHILD) {
        if (!parent) return fail(index);
        exStyle &= ~WS_EX_MDICHILD;
        window->mdiMark = WS_EX_MDICHILD;
        if (GuiWindow* parentWindow = gui.Window(gui.FindWindowIndex(parent))) parentWindow->mdiMark = 0x80000000u;
        RECT outer{}, client{};
        GetWindowRect(parent, &outer);
        GetClientRect(parent, &client);
        left += outer.right - client.right - GetSystemMetrics(SM_CXDLGFRAME);
        top += outer.bottom - client.bottom - GetSystemMetrics(SM_CYDLGFRAME);
        if ((style & WS_CAPTION) == WS_CAPTION) top += GetSystemMetrics(SM_CYCAPTION);
    }
    if (width == -1) width = 400;
    if (height == -1) height = 400;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Centres on the work area. For example, with a 0..1920 work area, width 400 and a dialog
    // frame of 3, left is (0 + 1920 - 400 - 3) / 2 = 758. A dialog-frame style also raises top by
    // half a caption height.
    if (left == -1) left = (work.left + work.right - width - GetSystemMetrics(SM_CXDLGFRAME)) / 2;
    if (top == -1) {
        top = (work.top + work.bottom - height - GetSystemMetrics(SM_CYDLGFRAME)) / 2;
        if (style & WS_DLGFRAME) top -= GetSystemMetrics(SM_CYCAPTION) / 2;
    }
    // The width and height given by the script are client sizes. AdjustWindowRectEx grows them to
    // the outer size for this style.
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(style), FALSE, static_cast<DWORD>(exStyle));
    const std::wstring title = platform::WideString(arguments[0].ToText().view());
    // The window is always created hidden. It is shown later through SetState, so that `visible`
    // tracks the real state.
    HWND hwnd = CreateWindowExW(static_cast<DWORD>(exStyle), kGuiClassName, title.c_str(),
                                static_cast<DWORD>(style & ~WS_VISIBLE), left, top, outer.right - outer.left,
                                outer.bottom - outer.top, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return fail(index);

    window->hwnd = hwnd;
    // The slot index is kept in the window's user data next to the handle.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, index);
    RECT placed{}, client{};
    GetWindowRect(hwnd, &placed);
    GetClientRect(hwnd, &client);
    window->originX = placed.left;
    window->originY = placed.top;
    // The client size right after creation is the base for later layout. It starts as the current
    // layout size too.
    window->baseClientWidth = window->layoutWidth = client.right;
    window->baseClientHeight = window->layoutHeight = client.bottom;
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    GuiWindow& made = *window;
    // The window becomes visible in the table only here. Failures before this point release the
    // still empty slot through `fail`.
    gui.windows[static_cast<size_t>(index)] = std::move(window);
    // Mode -1 stores the current mouse state without queuing events, so the first timer sample
    // does not report what was already pressed.
    SampleMouse(gui, made, -1);
    StartMouseTimer(gui);
    ++gui.windowCount;
    // The new window becomes the current one for later GUI built-ins.
    gui.currentWindow = index;
    if (style & WS_VISIBLE) {
        // A window requested visible with a zero width or height is destroyed again, and 0 is
        // returned instead of a handle.
        if (width == 0 || height == 0) {
            DestroyWindow(hwnd);
            result.SetInt32(0);
            return 0;
        }
        SetState(made, SW_SHOWNOACTIVATE);
    }
    result.SetPtr(reinterpret_cast<uintptr_t>(hwnd));
    return 0;
}

// GUIDelete([win])
int GuiDeleteBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    GuiState& gui = Gui(interp);
    GuiWindow* window = WindowArgument(gui, arguments, 0);
    // On success the result is left as it was. Clean-up of the window happens when it is
    // destroyed, not here.
    if (!window || !DestroyWindow(window->hwnd)) result.SetInt32(0);
    return 0;
}

// GUISwitch(win [, tabItemId])
int GuiSwitchBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    GuiState& gui = Gui(interp);
    const int32_t index = gui.FindWindowIndex(HandleArgument(arguments[0]));
    // The previous current window is taken before anything changes. Its handle, or 0, is the
    // result.
    GuiWindow* before = gui.Current();
    if (index < 0) return NoWindow(result);
    // When given, the second argument must be the id of a tab item that belongs to the target
    // window. Otherwise nothing is switched.
    if (IntArgument(arguments, 1, -1) != -1) {
        int32_t id = arguments[1].ToInt32();
        GuiControl* item = gui.FindControl(id);
        if (!item || item->type != ControlType::TabItem || item->window != index) return NoWindow(result);
    }
    gui.currentWindow = index;
    result.SetPtr(before ? reinterpret_cast<uintptr_t>(before->hwnd) : 0);
    return 0;
}

// GUISetState([flag [, win]])
int GuiSetStateBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    GuiState& gui = Gui(interp);
    GuiWindow* window = WindowArgument(gui, arguments, 1);
    if (!window) return NoWindow(result);
    // Without a flag the window is shown with SW_SHOW. A request that does not fit the window's
    // state returns 0.
    if (!SetState(*window, IntArgument(arguments, 0, SW_SHOW))) result.SetInt32(0);
    return 0;
}

// GUISetStyle(style [, exStyle [, win]])
int GuiSetStyleBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    GuiState& gui = Gui(interp);
    GuiWindow* window = WindowArgument(gui, arguments, 2);
    if (!window) return NoWindow(result);
    const LONG_PTR oldStyle = GetWindowLongPtrW(window->hwnd, GWL_STYLE);
    const int32_t style = arguments[0].ToInt32(), exStyle = IntArgument(arguments, 1, -1);
    // SetWindowLongPtrW returns the previous value, which may itself be 0. The last error is
    // therefore cleared first, and only a 0 with an error set counts as failure.
    auto set = [&](int which, int32_t value) {
        SetLastError(0);
        return SetWindowLongPtrW(window->hwnd, which, static_cast<LONG>(value)) != 0 || GetLastError() == 0;
    };
    bool ok = true;
    // -1 leaves the style or extended style unchanged.
    if (style != -1) ok &= set(GWL_STYLE, style);
    if (exStyle != -1) ok &= set(GWL_EXSTYLE, exStyle);
    if (!ok) return NoWindow(result);
    const bool hadCaption = (oldStyle & WS_CAPTION) == WS_CAPTION;
    const bool hasCaption = (GetWindowLongPtrW(window->hwnd, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
    // When a visible window gains or loses its full caption, the base client height moves by one
    // caption height in the same direction.
    if (window->visible && hadCaption != hasCaption)
        window->baseClientHeight += (hasCaption ? 1 : -1) * GetSystemMetrics(SM_CYCAPTION);
    // SWP_FRAMECHANGED makes the new styles take effect without moving, sizing or activating the
    // window. A visible window is kept shown.
    SetWindowPos(window->hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                     (window->visible ? SWP_SHOWWINDOW : 0));
    return 0;
}

// GUIGetStyle([win])
int GuiGetStyleBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    GuiState& gui = Gui(interp);
    GuiWindow* window = WindowArgument(gui, arguments, 0);
    if (!window) return NoWindow(result);
    const int32_t size = 2;
    // The result is a one-dimensional array of two cells: the style and the extended style.
    CreateArray(result, std::span<const int32_t>(&size, 1));
    std::span<Variant> cells = result.AsArray()->MutableElements();
    cells[0].SetInt32(static_cast<int32_t>(GetWindowLongPtrW(window->hwnd, GWL_STYLE)));
    cells[1].SetInt32(static_cast<int32_t>(GetWindowLongPtrW(window->hwnd, GWL_EXSTYLE)));
    return 0;
}

// GUISetBkColor(colour [, win])
int GuiSetBkColorBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    GuiState& gui = Gui(interp);
    GuiWindow* window = WindowArgument(gui, arguments, 1);
    if (!window) return NoWindow(result);
    window->bkColour = SystemColour(arguments[0].ToInt32());
    InvalidateRect(window->hwnd, nullptr, TRUE);
    return 0;
}

// GUICtrlSetDefColor / GUICtrlSetDefBkColor(colour [, win])
template <int32_t GuiWindow::*Field>
int SetDefaultColourBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    GuiState& gui = Gui(interp);
    GuiWindow* window = WindowArgument(gui, arguments, 1);
    if (!window) return NoWindow(result);
    window->*Field = SystemColour(arguments[0].ToInt32());
    return 0;
}

// GUISetFont(size [, weight, attribute, fontName, quality, win])
int GuiSetFontBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    GuiState& gui = Gui(interp);
    GuiWindow* window = WindowArgument(gui, arguments, 5);
    // A font name that is given but is not a string fails the call.
    if (!window || (Given(arguments, 3) && arguments[3].Type() != VariantType::String)) return NoWindow(result);
    // The size is kept in tenths of a point and truncated. For example, 8.55 becomes 85. A size of
    // -1 keeps the current one.
    if (arguments[0].ToInt32() != -1) window->fontSize10 = static_cast<int32_t>(arguments[0].ToDouble() * 10);
    if (int32_t weight = IntArgument(arguments, 1, -1); weight != -1) window->fontWeight = weight;
    if (int32_t attributes = IntArgument(arguments, 2, -1); attributes != -1) window->fontAttributes = attributes;
    // The name and quality are always replaced. An omitted name clears it, and an omitted quality
    // becomes 2.
    window->fontName = Given(arguments, 3) ? arguments[3].ToText() : Text();
    window->fontQuality = IntArgument(arguments, 4, 2);
    return 0;
}

// GUISetIcon(iconFile [, iconId, win])
int GuiSetIconBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    GuiState& gui = Gui(interp);
    GuiWindow* window = WindowArgument(gui, arguments, 2);
    if (!window) return NoWindow(result);
    const std::wstring file = platform::WideString(arguments[0].ToText().view());
    // The file is first tried as an icon file, at 16x16 for the small icon and at the default size
    // for the big one.
    auto small = static_cast<HICON>(LoadImageW(nullptr, file.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    auto big = static_cast<HICON>(LoadImageW(nullptr, file.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE));
    if (!small && !big) {
        // From an executable or icon library: a negative id picks by position,
        // any other above 1 the icon resource with that id.
        const int32_t id = IntArgument(arguments, 1, -1);
        // Examples: id -3 gives position 2, and ids 0 or 1 (and the default -1) give position 0.
        // Id 5 gives -5, which ExtractIconExW reads as resource id 5.
        const int index = id < 0 ? -id - 1 : id <= 1 ? 0 : -id;
        const UINT extracted = ExtractIconExW(file.c_str(), index, &big, &small, 1);
        if (extracted == 0 || extracted == UINT_MAX) big = small = nullptr;
    }
    if (!small && !big) return NoWindow(result);
    // Each new icon is set on the window before the icon it replaces is destroyed. An icon that
    // could not be loaded leaves the window's old one in place.
    if (small) {
        SendMessageW(window->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
        if (window->smallIcon) DestroyIcon(window->smallIcon);
        window->smallIcon = small;
    }
    if (big) {
        SendMessageW(window->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
        if (window->bigIcon) DestroyIcon(window->bigIcon);
        window->bigIcon = big;
    }
    return 0;
}

// GUISetCursor([cursorId, override, win])
int GuiSetCursorBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    GuiState& gui = Gui(interp);
    GuiWindow* window = WindowArgument(gui, arguments, 2);
    if (!window) return NoWindow(result);
    // The cursor id defaults to 2, and the override flag to off.
    window->cursorId = IntArgument(arguments, 0, 2);
    window->cursorOverride = IntArgument(arguments, 1, 0) != 0;
    // The posted WM_SETCURSOR lets the window apply the new cursor when its queue is processed,
    // without waiting for the mouse to move.
    PostMessageW(window->hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(window->hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return 0;
}

// GUISetHelp(helpCommand [, win])
int GuiSetHelpBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    GuiState& gui = Gui(interp);
    GuiWindow* window = WindowArgument(gui, arguments, 1);
    if (!window) return NoWindow(result);
    window->helpCommand = arguments[0].ToText();
    return 0;
}

// GUISetCoord(left, top [, width, height, win])
int GuiSetCoordBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    GuiState& gui = Gui(interp);
    GuiWindow* window = WindowArgument(gui, arguments, 4);
    if (!window) return NoWindow(result);
    // Left and top are always replaced. Width and height change only when a positive value is
    // given.
    window->next.left = arguments[0].ToInt32();
    window->next.top = arguments[1].ToInt32();
    if (int32_t width = IntArgument(arguments, 2, -1); width > 0) window->next.width = width;
    if (int32_t height = IntArgument(arguments, 3, -1); height > 0) window->next.height = height;
    return 0;
}

// GUIStartGroup([win])
int GuiStartGroupBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    GuiState& gui = Gui(interp);
    GuiWindow* window = WindowArgument(gui, arguments, 0);
    if (!window) return NoWindow(result);
    // Both group flags are cleared, so the next controls created in this window start a new group.
    window->groupStarted = false;
    window->radioTabStopGiven = false;
    return 0;
}

// VkKeyScanW returns a SHORT, and -1 means no key produces the character. Casting through SHORT
// keeps that -1 as a negative int for ParseHotKey.
int KeyForCharacter(char16_t c) { return static_cast<SHORT>(VkKeyScanW(static_cast<wchar_t>(c))); }

// GUISetAccelerators(array [, win])
int GuiSetAcceleratorsBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    GuiState& gui = Gui(interp);
    GuiWindow* window = WindowArgument(gui, arguments, 1);
    if (!window) return NoWindow(result);
    std::vector<ACCEL> table;
    // An argument that is not an array leaves the table empty. The old accelerator table is then
    // destroyed and none is set.
    if (const ArrayValue* array = arguments[0].AsArray()) {
        // Rows of [key, control id]; anything else keeps the old table.
        if (array->DimensionCount() != 2 || array->DimensionSize(2) < 2) return NoWindow(result);
        for (int32_t row = 0; row < array->DimensionSize(1); ++row) {
            const int32_t keyAt[] = {row, 0}, idAt[] = {row, 1};
            std::optional<HotKey> key = ParseHotKey(array->ElementForRead(keyAt)->ToText().view(), KeyForCharacter);
            if (!key) return NoWindow(result);
            BYTE flags = FVIRTKEY | (key->shift ? FSHIFT : 0) | (key->ctrl ? FCONTROL : 0) | (key->alt ? FALT : 0);
            // Column 0 is the key text and column 1 the control id it triggers. The key is always
            // given as a virtual key, plus the shift, ctrl and alt flags the hot key carries.
            table.push_back({flags, key->vk, static_cast<WORD>(array->ElementForRead(idAt)->ToInt32())});
        }
    }
    HACCEL made = nullptr;
    if (!table.empty()) {
        made = CreateAcceleratorTableW(table.data(), static_cast<int>(table.size()));
        if (!made) return NoWindow(result);
    }
    // The old table is destroyed only once the new one exists, so a failed call keeps the window's
    // accelerators working.
    if (window->accelerators) DestroyAcceleratorTable(window->accelerators);
    window->accelerators = made;
    // When this window is in the foreground, gui.accelWindow follows the change at once. It
    // becomes -1 when the table was removed.
    if (GetForegroundWindow() == window->hwnd) gui.accelWindow = made ? window->index : -1;
    return 0;
}

// Each row gives the built-in's name, its fewest and most arguments, and the function that runs
// it.
constexpr BuiltinRow kGuiWindowBuiltins[] = {
    {u"GUICREATE", 1, 8, GuiCreateBuiltin},
    {u"GUIDELETE", 0, 1, GuiDeleteBuiltin},
    {u"GUISWITCH", 1, 2, GuiSwitchBuiltin},
    {u"GUISETSTATE", 0, 2, GuiSetStateBuiltin},
    {u"GUISETSTYLE", 1, 3, GuiSetStyleBuiltin},
    {u"GUIGETSTYLE", 0, 1, GuiGetStyleBuiltin},
    {u"GUISETBKCOLOR", 1, 2, GuiSetBkColorBuiltin},
    {u"GUICTRLSETDEFCOLOR", 1, 2, SetDefaultColourBuiltin<&GuiWindow::defCtrlColour>},
    {u"GUICTRLSETDEFBKCOLOR", 1, 2, SetDefaultColourBuiltin<&GuiWindow::defCtrlBkColour>},
    {u"GUISETFONT", 1, 6, GuiSetFontBuiltin},
    {u"GUISETICON", 1, 3, GuiSetIconBuiltin},
    {u"GUISETCURSOR", 0, 3, GuiSetCursorBuiltin},
    {u"GUISETHELP", 1, 2, GuiSetHelpBuiltin},
    {u"GUISETCOORD", 2, 5, GuiSetCoordBuiltin},
    {u"GUISTARTGROUP", 0, 1, GuiStartGroupBuiltin},
    {u"GUISETACCELERATORS", 1, 2, GuiSetAcceleratorsBuiltin},
};

}  // namespace

}  // namespace korvex::gui

namespace korvex {
BuiltinFamily GuiWindowBuiltins() { return gui::kGuiWindowBuiltins; }
}  // namespace korvex
