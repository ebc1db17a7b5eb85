// WindowSearch: how a window built-in's (title, text) pair becomes windows.
// A Ptr is a handle; a String is a title under the title match mode or a
// bracketed descriptor (window_criteria.h), and when that finds nothing, a
// handle written out; any other value is read as a handle. The window found
// first is remembered as the last found window, which "[LAST]" names and on
// which every built-in acts.
//
// The arguments and the last found window belong to the code that is running:
// an event function (hot key, adlib, GUI) that searches for windows leaves
// them as the interrupted code had them, so the search is a level slot.
#pragma once

#include <windows.h>

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "interp/call_level.h"
#include "interp/process_tables.h"
#include "value/variant.h"

namespace korvex {

class Interpreter;

class WindowSearch : public ProcessTable, public LevelSlot {
public:
    // The run's search; the first use registers it with the event calls.
    static WindowSearch& Of(Interpreter& interp);

    // The title (argument 1) and text (argument 2, empty when absent).
    void SetArguments(const ArgumentList& arguments);
    void SetArguments(const Variant& title, const Text& text);

    // The number of windows found (0: none) or a negative descriptor code.
    // The matches are in Z-order, the first becomes the last found window.
    // `firstOnly` stops at the first match.
    int32_t Find(Interpreter& interp, bool firstOnly);
    // The same under a title match mode of the caller's choosing.
    int32_t Find(Interpreter& interp, bool firstOnly, int32_t matchMode);
    // 1 when the foreground window is among all the matches, 0 when it is
    // not; a negative code also sets @error to its magnitude.
    int32_t FindActive(Interpreter& interp);

    HWND LastFound() const { return lastFound_; }
    const std::vector<HWND>& Matches() const { return matches_; }

    std::any Save(Interpreter& interp) override;
    void Restore(Interpreter& interp, std::any saved) override;

private:
    int32_t FindOne(HWND window);
    int32_t SearchTitle(Interpreter& interp, const Text& title, bool firstOnly, int32_t matchMode);

    Variant title_;
    Text text_;
    std::vector<HWND> matches_;
    HWND lastFound_ = nullptr;
    bool registered_ = false;
};

// The window a built-in's (title, text) arguments name: the first found, or
// null. A malformed descriptor has set @error to its code.
HWND FindTargetWindow(Interpreter& interp, const ArgumentList& arguments);

// Calls `visit(child)` for every descendant of the window, in the system's
// order, while it answers true.
template <class Visit>
void ForEachDescendant(HWND window, Visit visit) {
    EnumChildWindows(
        window,
        [](HWND child, LPARAM context) -> BOOL { return (*reinterpret_cast<Visit*>(context))(child) ? TRUE : FALSE; },
        reinterpret_cast<LPARAM>(&visit));
}

// The window's class name (names are at most 256 characters).
std::wstring ClassNameOf(HWND window);

// Whether the window fails to answer within five seconds; a hung window is
// not asked for its texts.
bool IsHungWindow(HWND window);

// The text of a window through WM_GETTEXT, which also reaches the controls
// of other processes; empty for a hung window.
std::wstring WindowText(HWND window);

// The texts of the window's descendants, each followed by "\n": the visible
// ones, or all with `hiddenToo`. Hung children are skipped.
std::wstring ChildTexts(HWND window, bool hiddenToo);

// The class names of the window's descendants, each followed by "\n".
std::wstring ChildClassNames(HWND window);

// The pause after a built-in that changed a window, and after a successful
// wait (the option WinWaitDelay).
void WindowDelay(Interpreter& interp);

// Brings a window to the foreground. 0 when that failed; otherwise how it
// went: 1 it already was, 2 at once, 3 with the input queues attached, 4
// after pressing Alt as well.
int ActivateWindow(HWND window);

}  // namespace korvex
