// ControlSearch: how a control built-in's third argument becomes one child
// window of the window its (title, text) arguments name. A Ptr is a
// control's handle; a true number a control ID; a true string a ClassNN, a
// control's text or a bracketed descriptor (control_criteria.h); a false
// value (0, "") the control that has the focus, or the window itself when
// the focus is elsewhere.
#pragma once

#include <windows.h>

#include <span>
#include <string>

#include "automation/screen_coordinates.h"
#include "interp/process_tables.h"
#include "value/text.h"
#include "value/variant.h"

namespace korvex {

class Interpreter;

class ControlSearch : public ProcessTable {
public:
    ControlSearch();
    static ControlSearch& Of(Interpreter& interp);

    // The control arguments 1 to 3 name; null when the window or the
    // control is not found (a malformed window descriptor has set @error
    // to its code).
    HWND Resolve(Interpreter& interp, const ArgumentList& arguments);
    // The control `control` names inside `window`; null when none.
    HWND Resolve(Interpreter& interp, HWND window, const Variant& control);

private:
    HWND FindByText(Interpreter& interp, HWND window, const Text& control);

    UINT controlNameMessage_;  // asks a control framework for a control's name
};

// A failure the script sees as @error 1, unless a malformed window
// descriptor has set its own code; the result becomes `failed`.
void ControlFailed(Interpreter& interp, Variant& result, const Variant& failed);

// A command of a command built-in that failed: @error 1, and the result 0
// unless it is the empty text of a failed read.
void CommandFailed(Interpreter& interp, Variant& result);

// The row of a command table whose name is `name`, without regard to case;
// null when there is none.
template <class Row>
const Row* FindCommandRow(std::span<const Row> rows, const Text& name) {
    for (const Row& row : rows)
        if (EqualsIgnoringAsciiCase(name.view(), row.name)) return &row;
    return nullptr;
}

// The window's descendant that has the focus, or null when the focus is not
// inside the window.
HWND FocusedControl(HWND window);

// "Edit2": the control's class name and its number among the window's
// descendants of that class.
std::wstring ClassNNOfControl(HWND window, HWND control);

// Attaches this thread's input to the thread of `window` for the lifetime of
// the object, which lets GetFocus and SetFocus reach another program's
// focus; nothing is attached to a hung window.
class AttachedInput {
public:
    explicit AttachedInput(HWND window);
    ~AttachedInput();
    AttachedInput(const AttachedInput&) = delete;
    AttachedInput& operator=(const AttachedInput&) = delete;

private:
    DWORD self_ = 0, other_ = 0;
    bool attached_ = false;
};

// Posts `clicks` clicks of `button` at (x, y) in the control's client area:
// a press for the first, a double click for the second and so on, each
// followed by its release. The input goes to the control as messages, not
// through the mouse.
void PostClicks(HWND control, MouseButton button, int32_t clicks, int32_t x, int32_t y);

// The middle of the control, in its client coordinates.
POINT ControlMiddle(HWND control);

}  // namespace korvex
