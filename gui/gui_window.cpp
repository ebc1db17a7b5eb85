// The window procedure of GUI windows: commands and notifications of their
// controls become events, system commands and the mouse become window
// events, the controls follow a resize, colours and cursors are answered,
// and a destroyed window's records are cleaned up. What it does not handle
// goes to the default dialog procedure, which gives the windows dialog
// navigation.
#include "gui/gui_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>

#include "interp/interpreter.h"
#include "platform/win32/wide_text.h"

namespace korvex::gui {

namespace {

LRESULT CALLBACK GuiWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

RECT ClientRectOf(HWND hwnd) {
    RECT rect{};
    GetClientRect(hwnd, &rect);
    return rect;
}

// A control's rectangle in its window's client coordinates.
Rect ChildRect(HWND parent, HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    // Converts both corners from screen coordinates into the parent's client coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// Every control of the window gets its rectangle for the client size (a, b).
void Relayout(GuiState& gui, GuiWindow& window, int32_t a, int32_t b) {
    // The reference height excludes the menu bar, matching how the references were recorded.
    const int32_t W = window.baseClientWidth, H = window.ReferenceHeight();
    // LayoutFromReference divides by W and H, so zero sizes, such as a window never given a base
    // size, skip the layout.
    if (W <= 0 || H <= 0 || a <= 0 || b <= 0) return;
    for (int32_t id = kFirstControlId; id <= gui.controls.Highest(); ++id) {
        GuiControl* control = gui.controls.Get(id);
        // Skips controls of other windows, controls without a handle, and kinds created with
        // kNotPlaced.
        if (!control || control->window != window.index || !control->hwnd || (control->creationFlags & kNotPlaced))
            continue;
        Rect r = LayoutFromReference(control->ref, a, b, W, H, control->resizing);
        // Moves without repainting each control; the single InvalidateRect after the loop repaints
        // and erases the whole client area once.
        MoveWindow(control->hwnd, r.left, r.top, r.width, r.height, FALSE);
        // Sets the combo's edit selection to start 0, end 0 after the move.
        if (control->type == ControlType::Combo) SendMessageW(control->hwnd, CB_SETEDITSEL, 0, 0);
    }
    InvalidateRect(window.hwnd, nullptr, TRUE);
    // The flag lets the end of the size loop, or the button release in SampleMouse, queue a
    // resized event.
    window.resized = true;
    // From now on RecordReference maps actual rectangles back with ReferenceFromActual instead of
    // taking the next rectangle.
    window.firstShowPending = false;
}

// The clean-up of a destroyed window: its controls, its icons and its slot.
void ForgetWindow(GuiState& gui, int32_t index) {
    // The slot must still be live; the window procedure calls this only for an index it has just
    // found.
    GuiWindow& window = *gui.windows[static_cast<size_t>(index)];
    if (window.accelerators) DestroyAcceleratorTable(window.accelerators);
    for (int32_t id = kFirstControlId; id <= gui.controls.Highest(); ++id) {
        GuiControl* control = gui.controls.Get(id);
        // FreeControl deletes each control's bitmap, icon, font and tooltip and clears the
        // last-control record.
        if (control && control->window == index) gui.FreeControl(id);
    }
    if (window.smallIcon) DestroyIcon(window.smallIcon);
    if (window.bigIcon) DestroyIcon(window.bigIcon);
    if (gui.accelWindow == index) gui.accelWindow = -1;
    gui.windows[static_cast<size_t>(index)].reset();
    --gui.windowCount;
    if (gui.currentWindow == index) gui.currentWindow = -1;
    // With one window left it becomes current; the loop keeps the last live slot, which here is
    // the only one.
    if (gui.windowCount == 1) {
        for (size_t i = 0; i < gui.windows.size(); ++i)
            if (gui.windows[i]) gui.currentWindow = static_cast<int32_t>(i);
    }
    // The mouse timer runs only while some GUI window exists.
    if (gui.windowCount == 0 && gui.mouseTimer) {
        KillTimer(nullptr, gui.mouseTimer);
        gui.mouseTimer = 0;
    }
    while (!gui.windows.empty() && !gui.windows.back()) gui.windows.pop_back();
}

void CALLBACK SampleForeground(HWND, UINT, UINT_PTR, DWORD) {
    GuiState* gui = GuiState::Instance();
    if (!gui) return;
    // Runs from the 40 ms timer. Window(-1) is nullptr when the foreground window is not a GUI
    // window; mode 2 queues events and records the button state.
    if (GuiWindow* window = gui->Window(gui->FindWindowIndex(GetForegroundWindow()))) SampleMouse(*gui, *window, 2);
}

// The system colour of the window's background.
COLORREF WindowColour(const GuiWindow& window) {
    // bkColour is held in system byte order; a negative value means the button-face colour.
    return window.bkColour >= 0 ? static_cast<COLORREF>(window.bkColour) : GetSysColor(COLOR_BTNFACE);
}

// The answer to a control's colour message; nullptr sends it to the
// default procedure.
HBRUSH ControlColours(GuiState& gui, GuiWindow& window, UINT message, HDC dc, HWND child) {
    int32_t id = gui.FindControlByHandle(child);
    // The edit inside a combo box is no control of its own, so its parent's id is used.
    if (id < 0) id = gui.FindControlByHandle(GetParent(child));  // the edit inside a combo box
    GuiControl* control = gui.controls.Get(id);
    if (!control) return nullptr;
    const ControlType type = control->type;
    const bool editLike = type == ControlType::Combo || type == ControlType::Edit || type == ControlType::Input;
    // Edit-colour messages are answered only for edit-like kinds, and list-box ones only for
    // lists; the rest get default colours.
    if ((message == WM_CTLCOLOREDIT && !editLike) || (message == WM_CTLCOLORLISTBOX && type != ControlType::List))
        return nullptr;
    SetTextColor(dc, control->textColour >= 0 ? static_cast<COLORREF>(control->textColour) : GetSysColor(COLOR_WINDOWTEXT));
    COLORREF background;
    // An explicit background wins, except on a Graphic, which is painted transparent below.
    if (control->bkColour >= 0 && type != ControlType::Graphic) {
        background = static_cast<COLORREF>(control->bkColour);
    } else if (editLike) {
        LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
        // Disabled or read-only edits get the button face; others get the window colour.
        background = !IsWindowEnabled(child) || (style & ES_READONLY) ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW);
    } else if (type == ControlType::List || type == ControlType::TreeView || type == ControlType::ListView) {
        background = GetSysColor(COLOR_WINDOW);
    } else if (type == ControlType::Pic || type == ControlType::Graphic || control->bkColour == -2 ||
               (type == ControlType::Label && control->tabPage != kNoTabPage)) {
        SetBkMode(dc, TRANSPARENT);
        // A hollow brush with a transparent text background lets the parent show through, as for
        // labels on a tab page.
        return static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
    } else {
        background = WindowColour(window);
    }
    SetBkColor(dc, background);
    // Uses 0 takes the shared brush without raising its count, so answering repeated colour
    // messages never grows the cache.
    return gui.BrushFor(background, 0);
}

HCURSOR CursorFor(int32_t id) {
    // Indexed by the script's cursor id 0 to 15.
    static const LPCWSTR kCursors[] = {IDC_HAND,   IDC_APPSTARTING, IDC_ARROW,  IDC_CROSS,    IDC_HELP,
                                       IDC_IBEAM,  IDC_ARROW,       IDC_NO,     IDC_ARROW,    IDC_SIZEALL,
                                       IDC_SIZENESW, IDC_SIZENS,    IDC_SIZENWSE, IDC_SIZEWE, IDC_UPARROW,
                                       IDC_WAIT};
    // Id 16 gives no cursor, so SetCursor hides it; any other id outside the table gives the
    // arrow.
    if (id == 16) return nullptr;
    return LoadCursorW(nullptr, id >= 0 && id < 16 ? kCursors[id] : IDC_ARROW);
}

// True when the cursor was set and the message is handled.
bool SetWindowCursor(GuiState& gui, GuiWindow& window) {
    // Only checked once some control has been given its own cursor.
    if (window.controlCursors) {
        POINT point;
        GetCursorPos(&point);
        ScreenToClient(window.hwnd, &point);
        // Invisible children are skipped. A point over no child yields the window itself, which
        // matches no control and falls through to the window's cursor.
        HWND child = ChildWindowFromPointEx(window.hwnd, point, CWP_SKIPINVISIBLE);
        GuiControl* control = gui.controls.Get(gui.FindControlByHandle(child));
        if (control && control->cursorId != -1) {
            SetCursor(CursorFor(control->cursorId));
            return true;
        }
    }
    SetCursor(CursorFor(window.cursorId));
    // The window's cursor is always set, but the message counts as handled only with
    // cursorOverride; otherwise the default procedure may set the class cursor again.
    return window.cursorOverride;
}

void StartHelp(const Text& command) {
    std::wstring line = platform::WideString(command.view());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW needs a writable command line, which the std::wstring buffer provides.
    // Failure is ignored, and the handles are closed at once without waiting.
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                       &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

// A command from a control, a menu or an accelerator; true when it is finished.
bool Command(GuiState& gui, GuiWindow& window, WPARAM wParam, LPARAM lParam) {
    const int32_t id = LOWORD(wParam);
    const int32_t code = HIWORD(wParam);
    const HWND from = reinterpret_cast<HWND>(lParam);
    // A cancel with no control handle is what dialog navigation sends for Esc. It closes the
    // window only when the option is set, but is always handled.
    if (id == IDCANCEL && !from) {
        if (gui.interp->Options().guiCloseOnEsc) PostMessageW(window.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    }
    // An OK with no control of id 1 comes from Enter. A focused edit (or the edit inside a combo)
    // with a change still due has it cleared.
    if (id == IDOK && !gui.controls.Get(id)) {
        HWND focus = GetFocus();
        int32_t focused = focus ? gui.FindControlByHandle(focus) : -1;
        if (focused < 0 && focus) focused = gui.FindControlByHandle(GetParent(focus));
        if (focused > 0 && focused == window.pendingChange) {
            window.pendingChange = 0;
            // Reposts the command with the control's id and code 0; on its return trip it reaches
            // the final Notify as that control's event.
            if (code == 0 && !from) PostMessageW(window.hwnd, WM_COMMAND, static_cast<WPARAM>(focused), 0);
        }
        return true;
    }
    // A command carrying a control handle or a notification code is a control's;
    // FindControlByHandle(nullptr) gives -1, which leaves it unhandled.
    if (from || (code != 0 && code != 1)) {
        int32_t control = gui.FindControlByHandle(from);
        return control >= 0 && Notify(gui, control, code);
    }
    // A menu or accelerator id that names no control flushes any pending edit change and goes to
    // the default procedure.
    if (!gui.controls.Get(id)) {
        FlushPendingChange(gui, window);
        return false;
    }
    return Notify(gui, id, 0);
}

// A tab's page change, and Ctrl+Tab (with Shift: backwards), which goes
// round the pages, past the last to the first.
bool TabNotification(GuiState& gui, const NMHDR& header) {
    const int32_t id = gui.FindControlByHandle(header.hwndFrom);
    const GuiControl* control = gui.controls.Get(id);
    if (!control || control->type != ControlType::Tab) return false;
    const int32_t selected = TabCtrl_GetCurSel(header.hwndFrom);
    if (header.code == TCN_SELCHANGE) {
        Notify(gui, id, selected);
    } else if (header.code == TCN_KEYDOWN && reinterpret_cast<const NMTCKEYDOWN&>(header).wVKey == VK_TAB &&
               GetKeyState(VK_CONTROL) < 0) {
        const int32_t count = TabCtrl_GetItemCount(header.hwndFrom);
        // The current selection steps once forward, or with Shift once back, wrapping: with 4
        // pages and page 3 selected, forward gives (3+1)%4=0 and backward (3+3)%4=2.
        if (count > 0) Notify(gui, id, (selected + (GetKeyState(VK_SHIFT) < 0 ? count - 1 : 1)) % count);
    }
    // Always false, so the default procedure still handles the notification.
    return false;
}

// A system command; true when it is finished.
bool SystemCommand(GuiState& gui, GuiWindow& window, WPARAM wParam) {
    // With bit 0 of guiEventOptions, minimise, maximise and restore only queue their events;
    // handling them keeps the default procedure from acting.
    const bool eventsOnly = gui.interp->Options().guiEventOptions & 1;
    // The low four bits of the command are masked off before matching.
    switch (wParam & 0xFFF0) {
        case SC_SIZE:
            window.resized = true;
            return false;
        case SC_MINIMIZE:
            if (HWND focus = GetFocus(); focus && IsChild(window.hwnd, focus))
                window.focusedControl = gui.FindControlByHandle(focus);
            QueueWindowEvent(gui, window, kEventMinimize);
            return eventsOnly;
        case SC_MAXIMIZE:
            QueueWindowEvent(gui, window, kEventMaximize);
            return eventsOnly;
        case SC_RESTORE:
            QueueWindowEvent(gui, window, kEventRestore);
            return eventsOnly;
        case SC_CLOSE:
            QueueWindowEvent(gui, window, kEventCloseRequest);
            // Close never destroys the window here; it only queues the close-request event.
            return true;
        default:
            return false;
    }
}

// The window's messages once it is in the table; false sends the message
// on to the default procedure.
bool Handle(GuiState& gui, GuiWindow& window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_COMMAND:
            return Command(gui, window, wParam, lParam);
        case WM_SYSCOMMAND:
            return SystemCommand(gui, window, wParam);
        case WM_HSCROLL:
        case WM_VSCROLL: {
            int32_t id = gui.FindControlByHandle(reinterpret_cast<HWND>(lParam));
            GuiControl* control = gui.controls.Get(id);
            if (!control) return false;
            int32_t code = LOWORD(wParam);
            // Sliders report only the end of tracking and up-down controls only the thumb
            // position, with the scroll code passed on.
            if ((control->type == ControlType::Slider && code == TB_ENDTRACK) ||
                (control->type == ControlType::UpDown && code == SB_THUMBPOSITION))
                Notify(gui, id, code);
            return false;
        }
        case WM_NOTIFY:
            return TabNotification(gui, *reinterpret_cast<const NMHDR*>(lParam));
        case WM_EXITSIZEMOVE:
            // A resize seen during the move/size loop gives one resized event at its end.
            if (window.resized) QueueWindowEvent(gui, window, kEventResized);
            window.resized = false;
            return false;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) {
                RECT client = ClientRectOf(window.hwnd);
                // Minimising never lays out. Repeated WM_SIZE at the size last laid out is
                // skipped, and the new size comes from lParam's low and high words.
                if (client.right != window.layoutWidth || client.bottom != window.layoutHeight) {
                    window.layoutWidth = client.right;
                    window.layoutHeight = client.bottom;
                    Relayout(gui, window, LOWORD(lParam), HIWORD(lParam));
                }
            }
            return false;
        case WM_MOVE: {
            RECT rect;
            GetWindowRect(window.hwnd, &rect);
            const int32_t dx = rect.left - window.originX, dy = rect.top - window.originY;
            window.originX = rect.left;
            window.originY = rect.top;
            // When this window is marked as an MDI parent, every GUI window whose parent it is
            // moves by the same delta, without resizing or activation.
            if (window.mdiMark == 0x80000000u && (dx || dy)) {
                for (auto& other : gui.windows) {
                    if (!other || other->parent != window.hwnd) continue;
                    RECT childRect;
                    GetWindowRect(other->hwnd, &childRect);
                    SetWindowPos(other->hwnd, nullptr, childRect.left + dx, childRect.top + dy, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                }
            }
            return false;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            // Mode 1 queues movement and button events and records the button state.
            SampleMouse(gui, window, 1);
            return false;
        case WM_ACTIVATE:
            // Only an active window with an accelerator table is recorded; deactivation clears the
            // record.
            if (LOWORD(wParam) == WA_INACTIVE)
                gui.accelWindow = -1;
            else if (window.accelerators)
                gui.accelWindow = window.index;
            return false;
        case WM_SETFOCUS:
            // Gives focus back to the remembered control and, when one is saved, its edit
            // selection, instead of letting the default procedure choose.
            if (GuiControl* control = gui.controls.Get(window.focusedControl); control && control->hwnd) {
                SetFocus(control->hwnd);
                if (window.editSelStart >= 0)
                    SendMessageW(control->hwnd, EM_SETSEL, static_cast<WPARAM>(window.editSelStart), window.editSelEnd);
                return true;
            }
            return false;
        case WM_ENTERMENULOOP:
            // While the menu loop runs, SampleMouse queues no primary-button events.
            window.notInMenuLoop = false;
            return false;
        case WM_EXITMENULOOP:
            window.notInMenuLoop = true;
            return false;
        case WM_HELP:
            if (window.helpCommand.empty()) return false;
            StartHelp(window.helpCommand);
            result = TRUE;
            return true;
        case WM_NCHITTEST:
            // For a control-parent window, every point reports the caption, so dragging anywhere
            // moves the window.
            if (!(GetWindowLongPtrW(window.hwnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT)) return false;
            result = HTCAPTION;
            return true;
        case WM_SETCURSOR:
            // Outside the client area the default procedure sets the cursor.
            if (LOWORD(lParam) != HTCLIENT) return false;
            if (!SetWindowCursor(gui, window)) return false;
            result = TRUE;
            return true;
        case WM_ERASEBKGND: {
            // A negative colour leaves erasing to the class's button-face brush.
            if (window.bkColour < 0) return false;
            RECT client = ClientRectOf(window.hwnd);
            FillRect(reinterpret_cast<HDC>(wParam), &client, gui.BrushFor(WindowColour(window), 0));
            result = 1;
            return true;
        }
        case WM_CTLCOLORDLG:
            result = reinterpret_cast<LRESULT>(gui.BrushFor(WindowColour(window), 0));
            return true;
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX: {
            HBRUSH brush = ControlColours(gui, window, message, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
            if (!brush) return false;
            result = reinterpret_cast<LRESULT>(brush);
            return true;
        }
        case WM_DROPFILES: {
            HDROP drop = reinterpret_cast<HDROP>(wParam);
            // The drop handle is finished only when the files were taken; otherwise the default
            // procedure gets the message.
            bool taken = DeliverFileDrop(gui, window, drop);
            if (taken) DragFinish(drop);
            return taken;
        }
        default:
            return false;
    }
}

LRESULT CALLBACK GuiWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    GuiState* gui = GuiState::Instance();
    const int32_t index = gui ? gui->FindWindowIndex(hwnd) : -1;
    // Messages for windows not yet in the table, such as those during creation, and messages with
    // no live state go straight to the default procedure.
    if (index < 0) return DefDlgProcW(hwnd, message, wParam, lParam);
    if (message == WM_DESTROY) {
        // The records are dropped first; after this, FindWindowIndex gives -1 for the handle.
        ForgetWindow(*gui, index);
        return DefDlgProcW(hwnd, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (RunRegisteredHandler(*gui, hwnd, message, wParam, lParam, result)) return result;
    // The handler may have deleted the window.
    GuiWindow* window = gui->Window(gui->FindWindowIndex(hwnd));
    // The window was deleted by the handler, so nothing more is done.
    if (!window) return 0;
    if (Handle(*gui, *window, message, wParam, lParam, result)) return result;
    return DefDlgProcW(hwnd, message, wParam, lParam);
}

}  // namespace

bool RegisterGuiClass() {
    // A function-local static runs the registration once; its result is cached, and a failure is
    // never retried.
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_DATE_CLASSES | ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS |
                                                           ICC_TAB_CLASSES | ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = GuiWindowProc;
        // The dialog extra bytes are required for a class whose messages go to DefDlgProcW.
        windowClass.cbWndExtra = DLGWINDOWEXTRA;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        windowClass.hIconSm = windowClass.hIcon;
        // A system colour index plus one is accepted as a class background brush.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kGuiClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    return registered;
}

void RecordReference(const GuiWindow& window, GuiControl& control) {
    Rect actual = ChildRect(window.hwnd, control.hwnd);
    // Before any relayout, the reference is the placement rectangle itself: missing coordinates
    // become 0 and missing sizes the actual ones.
    if (window.firstShowPending) {
        Rect ref = window.next;
        if (ref.left == -1) ref.left = 0;
        if (ref.top == -1) ref.top = 0;
        if (ref.width == -1) ref.width = actual.width;
        // A combo always takes its actual height.
        if (ref.height == -1 || control.type == ControlType::Combo) ref.height = actual.height;
        control.ref = ref;
        return;
    }
    RECT client = ClientRectOf(window.hwnd);
    // After a relayout, the actual rectangle is mapped back to the reference size under the
    // control's docking bits.
    control.ref = ReferenceFromActual(actual, client.right, client.bottom, window.baseClientWidth,
                                      window.ReferenceHeight(), control.resizing);
}

// Mode 0 only updates the cursor positions; modes 1 and 2 also queue events and store the button
// states.
void SampleMouse(GuiState& gui, GuiWindow& window, int mode) {
    POINT screen;
    if (!GetCursorPos(&screen)) return;
    window.cursorScreen = screen;
    POINT client = screen;
    ScreenToClient(window.hwnd, &client);
    // A move event is queued only when the client position changed since the last sample.
    if (client.x != window.cursorClient.x || client.y != window.cursorClient.y) {
        window.cursorClient = client;
        if (mode > 0) QueueWindowEvent(gui, window, kEventMouseMove, client.x, client.y);
    }
    const bool primary = GetAsyncKeyState(gui.primaryButton) & 0x8000;
    // Button changes during a menu loop are not reported, but the new state is still stored, so no
    // event comes later for that change.
    if (primary != window.primaryDown && mode > 0 && window.notInMenuLoop) {
        if (primary) {
            QueueWindowEvent(gui, window, kEventPrimaryDown, client.x, client.y);
        } else {
            QueueWindowEvent(gui, window, kEventPrimaryUp, client.x, client.y);
            // A release ending a resize reports a maximize when the window is maximised and a
            // resize otherwise, then clears the flag.
            if (window.resized) {
                const bool maximised = GetWindowLongPtrW(window.hwnd, GWL_STYLE) & WS_MAXIMIZE;
                QueueWindowEvent(gui, window, maximised ? kEventMaximize : kEventResized);
            }
            window.resized = false;
        }
    }
    if (mode != 0) window.primaryDown = primary;
    const bool secondary = GetAsyncKeyState(gui.secondaryButton) & 0x8000;
    if (secondary != window.secondaryDown && mode > 0)
        QueueWindowEvent(gui, window, secondary ? kEventSecondaryDown : kEventSecondaryUp, client.x, client.y);
    if (mode != 0) window.secondaryDown = secondary;
}

void StartMouseTimer(GuiState& gui) {
    // A thread timer of 40 ms, started at most once; ForgetWindow stops it when the last window
    // goes, and the destructor also kills it.
    if (!gui.mouseTimer) gui.mouseTimer = SetTimer(nullptr, 0, 40, SampleForeground);
}

}  // namespace korvex::gui
