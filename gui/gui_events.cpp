// GUI events: the decision on control notifications, the queue's producers,
// GUIGETMSG (message-loop mode), the OnEvent mode served by the run loop
// (GUISETONEVENT, GUICTRLSETONEVENT) with the event macros it publishes,
// file drops and GUIGETCURSORINFO. InstallGui plugs all of it into the core.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <array>

#include "gui/gui_window.h"
#include "host/run_loop.h"
#include "interp/functions.h"
#include "interp/interpreter.h"
#include "platform/win32/wide_text.h"
#include "source/message_ids.h"
#include "value/array.h"

namespace korvex::gui {

namespace {

uintptr_t HandleValue(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd); }

// A change pending on another edit is flushed first, so it is queued ahead of this event. A change
// pending on this control is dropped because this event stands for it.
void QueueControlEvent(GuiState& gui, GuiWindow& window, int32_t id, const GuiControl& control) {
    if (window.pendingChange == id)
        window.pendingChange = 0;  // this event is the one that was due
    else
        FlushPendingChange(gui, window);
    // Kinds without their own child window report a control handle of 0.
    const bool ownWindow = control.type != ControlType::Dummy && control.type != ControlType::Menu &&
                           control.type != ControlType::MenuItem && control.type != ControlType::TreeViewItem &&
                           control.type != ControlType::ListViewItem;
    // The coordinates are the last mouse sample, which Notify takes just before deciding.
    gui.events.Push({id, control.eventFunction, HandleValue(window.hwnd), ownWindow ? HandleValue(control.hwnd) : 0,
                     window.cursorClient.x, window.cursorClient.y});
}

// Notify records the control as focused on these codes even when no event follows.
bool IsFocusCode(ControlType type, int32_t code) {
    switch (type) {
        case ControlType::Button:
        case ControlType::Checkbox:
        case ControlType::Radio:
            return code == BN_SETFOCUS;
        case ControlType::List:
            return code == LBN_SETFOCUS;
        case ControlType::Combo:
            return code == CBN_SETFOCUS;
        case ControlType::Edit:
        case ControlType::Input:
            return code == EN_SETFOCUS;
        default:
            return false;
    }
}

// Shows the controls of one page of the window's tab and hides the others.
void ShowTabPage(GuiState& gui, GuiWindow& window, GuiControl& tab, int32_t page) {
    TabCtrl_SetCurSel(tab.hwnd, page);
    window.shownTabPage = page;
    // Skips controls of other windows, controls on no page, windowless ones, the tab itself and
    // controls the script hid, so a hidden control stays hidden when its page comes up.
    for (int32_t id = kFirstControlId; id <= gui.controls.Highest(); ++id) {
        GuiControl* control = gui.controls.Get(id);
        if (!control || control->window != window.index || control->tabPage == kNoTabPage || !control->hwnd ||
            control->hwnd == tab.hwnd || (control->state & kStateHidden))
            continue;
        ShowWindow(control->hwnd, control->tabPage == page ? SW_SHOWNA : SW_HIDE);
    }
}

// Whether the control's kind produces an event for this code.
bool Produces(GuiState& gui, GuiWindow& window, int32_t id, GuiControl& control, int32_t code) {
    switch (control.type) {
        case ControlType::Combo:
        case ControlType::List:
            // Lists and combos produce an event only for code 1.
            return code == 1;
        case ControlType::Edit:
        case ControlType::Input:
            // EN_CHANGE never queues directly. The change is parked in pendingChange, so typing
            // many characters yields one event, and parking a different control first flushes the
            // older one.
            if (code == EN_CHANGE) {
                if (window.pendingChange != id) FlushPendingChange(gui, window);
                window.pendingChange = id;
                return false;
            }
            // Losing focus turns a parked change into an event, which Notify queues and
            // QueueControlEvent then clears. An Edit also saves its selection here.
            if (code == EN_KILLFOCUS) {
                if (control.type == ControlType::Edit) {
                    DWORD start = 0, end = 0;
                    SendMessageW(control.hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
                    window.editSelStart = static_cast<int32_t>(start);
                    window.editSelEnd = static_cast<int32_t>(end);
                }
                return window.pendingChange == id;
            }
            return code == 0;
        case ControlType::Group:
        case ControlType::Pic:
        case ControlType::Label:
            // Group, picture and label controls produce an event only for code 0.
            if (code != 0) return false;
            // A control with this style drags its window, as the caption would.
            if (GetWindowLongPtrW(control.hwnd, GWL_EXSTYLE) & 0x00100000) {
                ReleaseCapture();
                SendMessageW(window.hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
            }
            return true;
        case ControlType::Button:
        case ControlType::Checkbox:
        case ControlType::Icon:
        case ControlType::Avi:
        case ControlType::Graphic:
            return code == 0;
        case ControlType::Radio:
            // A radio produces an event only while it is checked.
            return SendMessageW(control.hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
        case ControlType::Tab:
            // The notification code is taken as the page to show, and the tab always produces an
            // event.
            ShowTabPage(gui, window, control, code);
            return true;
        case ControlType::TabItem:
        case ControlType::ContextMenu:
        case ControlType::Obj:
        case ControlType::Unused:
            return false;
        default:
            return true;
    }
}

// ---- the OnEvent mode and the macros ----------------------------------------------

class EventFunctions : public EventSource {
public:
    bool Serve(Interpreter& interp) override {
        GuiState* gui = GuiState::Instance();
        // Declines when there is no GUI, the script is not in OnEvent mode, an event function is
        // already running, or a message handler is running. Event functions therefore never nest.
        if (!gui || !interp.Options().guiOnEventMode || gui->eventFunctionRunning || interp.Run().inMessageHandler)
            return false;
        // Events with no function name, or with a name no longer found, are discarded. The first
        // event with a function is served and the method returns, so one event runs per call.
        while (std::optional<GuiEvent> event = gui->events.Take()) {
            const FunctionRecord* function =
                event->functionName.empty() ? nullptr : interp.Functions().FindAnyCase(event->functionName.view());
            if (!function) continue;
            Variant value;
            value.SetInt32(event->id);
            // The macros are published before the call so the function can read which control and
            // window raised the event.
            interp.PublishEventMacro(u"GUI_CTRLID", value);
            value.SetPtr(event->window);
            interp.PublishEventMacro(u"GUI_WINHANDLE", value);
            value.SetPtr(event->control);
            interp.PublishEventMacro(u"GUI_CTRLHANDLE", value);
            gui->eventFunctionRunning = true;
            CallEventFunction(interp, *function);
            // The running flag is cleared through a fresh Instance() lookup, and only when a
            // GuiState still exists.
            if (GuiState* after = GuiState::Instance()) after->eventFunctionRunning = false;
            return true;
        }
        return false;
    }
};
EventFunctions eventFunctions;  // holds nothing: the queue is the GuiState's

// Accelerators of the active GUI window, then dialog navigation.
class KeyboardFilter : public MessageFilter {
public:
    bool Take(MSG& message) override {
        GuiState* gui = GuiState::Instance();
        if (!gui || gui->windowCount == 0) return false;
        // Accelerators of one window are tried first. An index whose window is gone is reset to -1
        // so it is not looked up again.
        if (gui->accelWindow >= 0) {
            GuiWindow* window = gui->Window(gui->accelWindow);
            if (!window) {
                gui->accelWindow = -1;
            } else if (window->accelerators &&
                       TranslateAcceleratorW(window->hwnd, window->accelerators, &message)) {
                return true;
            }
        }
        // Every GUI window gets a chance at dialog navigation; the first that handles the message
        // consumes it.
        for (size_t i = 0; i < gui->windows.size(); ++i) {
            GuiWindow* window = gui->Window(static_cast<int32_t>(i));
            if (window && IsDialogMessageW(window->hwnd, &message)) return true;
        }
        return false;
    }
};
KeyboardFilter keyboardFilter;

// A function name given to an OnEvent setter: empty clears the setting; a
// name that is no user function is a script error (133).
bool CheckFunctionName(Interpreter& interp, const Text& name) {
    if (name.empty() || interp.Functions().FindAnyCase(name.view())) return true;
    interp.RaiseError(kMsgUnknownFunction, -1);
    return false;
}

// ---- built-ins ------------------------------------------------------------------------

// GUIGetMsg([advanced])
int GuiGetMsgBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    // In OnEvent mode the queue belongs to the run loop, so polling fails with @error 1 and
    // returns 0.
    if (interp.Options().guiOnEventMode) {
        interp.SetErrorValue(1);
        result.SetInt32(0);
        return 0;
    }
    GuiState* gui = GuiState::Instance();
    std::optional<GuiEvent> event;
    if (gui) event = gui->events.Take();
    if (event) {
        // A taken event resets the empty-poll count, so the next run of empty polls starts without
        // sleeping.
        gui->events.ResetEmptyPolls();
    } else {
        // Nothing sleeps without a GuiState. The default-made event has id 0 and zero handles and
        // coordinates, so an empty poll returns 0, or [0, 0, 0, 0, 0] in advanced mode.
        uint32_t sleep = gui ? gui->events.EmptyPollSleep(false) : 0;
        interp.Run().LoopHost().Sleep(sleep);
        interp.Run().RequestTurn();  // the queue is read before the next line
        event.emplace();
    }
    // Advanced mode returns [id, window, control handle, x, y].
    if (!arguments.empty() && arguments[0].ToInt32() == 1) {
        const int32_t size = 5;
        CreateArray(result, std::span<const int32_t>(&size, 1));
        std::span<Variant> cells = result.AsArray()->MutableElements();
        cells[0].SetInt32(event->id);
        cells[1].SetPtr(event->window);
        cells[2].SetPtr(event->control);
        cells[3].SetInt32(event->x);
        cells[4].SetInt32(event->y);
    } else {
        result.SetInt32(event->id);
    }
    return 0;
}

// GUISetOnEvent(specialId, function [, win])
int GuiSetOnEventBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    const Text name = arguments[1].ToText();
    // The name is checked before the id and window, so an unknown function is a script error even
    // for a bad id; returning 1 passes that error on.
    if (!CheckFunctionName(interp, name)) return 1;
    GuiState& gui = Gui(interp);
    const int32_t id = arguments[0].ToInt32();
    GuiWindow* window = WindowArgument(gui, arguments, 2);
    // Only ids from -13 to 0 are accepted. Positive ids are controls and are set through
    // GUICtrlSetOnEvent.
    if (!window || id < kFirstWindowEvent || id > 0) {
        result.SetInt32(0);
        return 0;
    }
    window->EventFunction(id) = name;
    return 0;
}

// GUICtrlSetOnEvent(controlId, function)
int GuiCtrlSetOnEventBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    const Text name = arguments[1].ToText();
    if (!CheckFunctionName(interp, name)) return 1;
    int32_t id = arguments[0].ToInt32();
    GuiControl* control = Gui(interp).FindControl(id);
    if (!control) {
        result.SetInt32(0);
        return 0;
    }
    // An empty name clears the control's function, so in OnEvent mode its events are then
    // discarded.
    control->eventFunction = name;
    return 0;
}

// The smallest visible descendant with a child id under the client point
// (the later one on equal areas).
HWND SmallestChildAt(HWND parent, POINT screen) {
    // EnumChildWindows visits nested children too. The rectangles and the point are both in screen
    // coordinates.
    struct Search {
        POINT point;
        HWND found = nullptr;
        LONG area = 0;
    } search{screen};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            RECT rect;
            if (!IsWindowVisible(child) || GetDlgCtrlID(child) == 0 || !GetWindowRect(child, &rect) ||
                !PtInRect(&rect, s.point))
                return TRUE;
            LONG area = (rect.right - rect.left) * (rect.bottom - rect.top);
            // The smallest area wins, so a control inside a group box beats the box. The <= lets a
            // later window of equal area replace an earlier one.
            if (!s.found || area <= s.area) {
                s.found = child;
                s.area = area;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// GUIGetCursorInfo([win])
int GuiGetCursorInfoBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    GuiState& gui = Gui(interp);
    // With an argument, the window is looked up by handle. Without one, the current window is used
    // only while it is the foreground window, else @error 1.
    GuiWindow* window = Given(arguments, 0)
                            ? gui.Window(gui.FindWindowIndex(reinterpret_cast<HWND>(arguments[0].ToPointer())))
                            : gui.Current();
    if (window && !Given(arguments, 0) && GetForegroundWindow() != window->hwnd) window = nullptr;
    if (!window) {
        interp.SetErrorValue(1);
        result.SetInt32(0);
        return 0;
    }
    SampleMouse(gui, *window, -1);
    HWND child = SmallestChildAt(window->hwnd, window->cursorScreen);
    const int32_t id = child ? gui.FindControlByHandle(child) : -1;
    const int32_t size = 5;
    CreateArray(result, std::span<const int32_t>(&size, 1));
    std::span<Variant> cells = result.AsArray()->MutableElements();
    cells[0].SetInt32(window->cursorClient.x);
    cells[1].SetInt32(window->cursorClient.y);
    cells[2].SetInt32(window->primaryDown);
    cells[3].SetInt32(window->secondaryDown);
    // A cursor over no known control reports 0.
    cells[4].SetInt32(id < 0 ? 0 : id);
    return 0;
}

constexpr BuiltinRow kGuiEventBuiltins[] = {
    {u"GUIGETMSG", 0, 1, GuiGetMsgBuiltin},
    {u"GUISETONEVENT", 2, 3, GuiSetOnEventBuiltin},
    {u"GUICTRLSETONEVENT", 2, 2, GuiCtrlSetOnEventBuiltin},
    {u"GUIGETCURSORINFO", 0, 1, GuiGetCursorInfoBuiltin},
};

}  // namespace

void QueueWindowEvent(GuiState& gui, const GuiWindow& window, int32_t id, int32_t x, int32_t y) {
    // Adding 13 maps the window event ids onto the function table: -13 (dropped) is slot 0 and -3
    // (close request) is slot 10.
    gui.events.Push({id, window.eventFunctions[static_cast<size_t>(id + 13)], HandleValue(window.hwnd), 0, x, y});
}

void FlushPendingChange(GuiState& gui, GuiWindow& window) {
    const int32_t id = window.pendingChange;
    if (id == 0) return;
    // pendingChange is cleared before the push; when the control has since been freed, the change
    // is simply dropped.
    window.pendingChange = 0;
    if (const GuiControl* control = gui.controls.Get(id))
        gui.events.Push({id, control->eventFunction, HandleValue(window.hwnd), HandleValue(control->hwnd),
                         window.cursorClient.x, window.cursorClient.y});
}

bool Notify(GuiState& gui, int32_t id, int32_t code) {
    GuiControl* control = gui.controls.Get(id);
    GuiWindow* window = control ? gui.Window(control->window) : nullptr;
    // An unknown id, or a control whose window is gone, produces nothing.
    if (!window) return false;
    if (IsFocusCode(control->type, code)) window->focusedControl = id;
    // Hidden windows, and controls on a tab page that is not shown, raise no events, although
    // focus was already recorded above.
    if (!window->visible || (control->tabPage != kNoTabPage && control->tabPage != window->shownTabPage)) return false;
    SampleMouse(gui, *window, 0);
    const bool produced = Produces(gui, *window, id, *control, code);
    if (produced) QueueControlEvent(gui, *window, id, *control);
    // Any tooltip on the control is dismissed whether or not an event was produced.
    if (control->tooltip) SendMessageW(control->tooltip, TTM_POP, 0, 0);
    return produced;
}

bool DeliverFileDrop(GuiState& gui, GuiWindow& window, HDROP drop) {
    POINT point;
    DragQueryPoint(drop, &point);
    // DragQueryPoint gives client coordinates; they are converted to screen ones to compare with
    // GetWindowRect.
    ClientToScreen(window.hwnd, &point);
    // Only the controls of the window that received the drop: the first
    // that accepts drops wins, else the first hit.
    int32_t hit = -1, accepting = -1;
    // The scan stops at the first accepting control, while hit keeps the first control under the
    // point whether it accepts drops or not.
    for (int32_t id = kFirstControlId; id <= gui.controls.Highest() && accepting < 0; ++id) {
        GuiControl* control = gui.controls.Get(id);
        RECT rect;
        if (!control || control->window != window.index || !control->hwnd || (control->state & kStateHidden) ||
            (control->tabPage != kNoTabPage && control->tabPage != window.shownTabPage) ||
            !GetWindowRect(control->hwnd, &rect) || !PtInRect(&rect, point))
            continue;
        if (hit < 0) hit = id;
        if (control->state & kStateDropAccepted) accepting = id;
    }
    // A drop over no control beeps; a drop over controls that accept none is refused without a
    // beep.
    if (hit < 0) MessageBeep(0);
    if (accepting < 0) return false;
    GuiControl& control = *gui.controls.Get(accepting);
    const bool edit = control.type == ControlType::Edit;
    // The index 0xFFFFFFFF asks DragQueryFileW for the number of files.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    DWORD selectionStart = 0;
    // The caret position is saved so the whole inserted block can be selected at the end.
    SendMessageW(control.hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&selectionStart), 0);
    std::wstring inserted;
    std::wstring last;
    for (UINT i = 0; i < count; ++i) {
        wchar_t name[261] = {};
        // The buffer holds 260 characters plus the terminator; longer names are cut.
        DragQueryFileW(drop, i, name, 261);
        last = name;
        // An edit gets CR LF after every name; other kinds get | between names. Example: files a
        // and b become "a\r\nb\r\n" in an edit and "a|b" in an input.
        if (edit)
            last += L"\r\n";
        else if (i + 1 < count)
            last += L"|";
        SendMessageW(control.hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(last.c_str()));
        inserted += last;
    }
    SendMessageW(control.hwnd, EM_SETSEL, selectionStart, static_cast<LPARAM>(selectionStart + inserted.size()));
    Interpreter& interp = *gui.interp;
    Variant value;
    value.SetInt32(accepting);
    // The drop macros are published now, before the dropped event is taken from the queue.
    interp.PublishEventMacro(u"GUI_DROPID", value);
    value.SetInt32(-1);
    interp.PublishEventMacro(u"GUI_DRAGID", value);
    // GUI_DRAGFILE is the last name with its separator, so for an edit it ends in CR LF.
    value.SetText(platform::AsUtf16(std::wstring_view(last)));
    interp.PublishEventMacro(u"GUI_DRAGFILE", value);
    // The dropped event carries no control handle and zero coordinates.
    gui.events.Push({kEventDropped, window.EventFunction(kEventDropped), HandleValue(window.hwnd), 0, 0, 0});
    return true;
}

}  // namespace korvex::gui

namespace korvex {

BuiltinFamily GuiEventBuiltins() { return gui::kGuiEventBuiltins; }

// Registers this file's single OnEvent server with the run loop at the GUI event rank, and its
// single keyboard filter with the message filters.
void InstallGui(Interpreter& interp) {
    interp.Run().AddEventSource(EventRank::GuiEvent, gui::eventFunctions);
    interp.Tables().Get<MessageFilters>().Add(gui::keyboardFilter);
}

}  // namespace korvex
