/*
 * Finds the windows a script names and acts on them through the Win32 API. WindowSearch keeps the
 * title and text arguments and the last found window. SetArguments fills the arguments, and Find
 * then resolves a shortcut, enumerates windows with a WindowTest over WindowHandleFacts, or takes
 * the title as a handle, leaving the hits in matches_ and the first in lastFound_. The search is
 * an interpreter level slot, so Save and Restore give code an event function interrupted its own
 * arguments and last window back. The remaining functions read window texts through messages with
 * time-outs and bring a window to the foreground.
 */
#include "automation/window_search.h"

#include <algorithm>
#include <utility>

#include "automation/window_criteria.h"
#include "host/run_loop.h"
#include "interp/interpreter.h"
#include "platform/win32/wide_text.h"

namespace korvex {

namespace {

using platform::AsUtf16;
using platform::AsWide;

// Handles travel as 64-bit integers; the cast goes through uintptr_t to reach a pointer.
HWND AsWindow(uint64_t value) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(value)); }

// Titles and class names take part in matching up to this many characters.
constexpr int kNameBuffer = 1024;
// A child text is read whole, but not beyond this: a window could claim any
// length.
constexpr LRESULT kLongestChildText = 1 << 24;
// Gathered texts and class lists stop growing here.
constexpr size_t kLongestGathered = 32767;

// WM_GETTEXT through a time-out, so that a child of a process that stops
// answering halfway cannot block the script.
std::wstring SentText(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return {};
    // Some controls answer 0 and still hold text.
    size_t capacity = length == 0 ? 32768 : std::min<size_t>(length, kLongestChildText) + 1;
    std::wstring text(capacity, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, capacity, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             5000, &copied))
        return {};
    // wcsnlen finds the terminator the control wrote. A time-out or failure above returns an empty
    // text instead.
    text.resize(std::min<size_t>(wcsnlen(text.c_str(), capacity), capacity));
    return text;
}

// One enumerated window, its facts read when the test first asks for them.
class WindowHandleFacts : public WindowFacts {
public:
    // One object serves one visited window. Class and title are cached; child texts and bounds are
    // read on each call, and Matches makes at most one of each.
    WindowHandleFacts(HWND window, bool hiddenText) : window_(window), hiddenText_(hiddenText) {}

    std::u16string_view ClassName() override {
        if (!classRead_) {
            className_ = ClassNameOf(window_);
            classRead_ = true;
        }
        return AsUtf16(className_);
    }
    std::u16string_view Title() override {
        if (!titleRead_) {
            wchar_t buffer[kNameBuffer];
            int length = GetWindowTextW(window_, buffer, kNameBuffer);
            // A failed or empty read gives an empty title; titles longer than kNameBuffer - 1
            // characters are cut.
            title_.assign(buffer, length > 0 ? length : 0);
            titleRead_ = true;
        }
        return AsUtf16(title_);
    }
    bool ChildTextContains(std::u16string_view wanted, bool upperCase) override {
        // A hung window counts as not containing the text, and its children are never messaged.
        if (IsHungWindow(window_)) return false;
        bool found = false;
        ForEachDescendant(window_, [&](HWND child) {
            // Hidden children are skipped unless winDetectHiddenText was on for this search.
            if (!hiddenText_ && !IsWindowVisible(child)) return true;
            std::wstring text = SentText(child);
            if (text.empty()) return true;
            std::u16string_view units = AsUtf16(text);
            Text upper;
            if (upperCase) {
                upper = UpperCased(units);
                units = upper.view();
            }
            found = units.find(wanted) != std::u16string_view::npos;
            // Answering false once the text is found lets the walk end at the first containing
            // child.
            return !found;
        });
        return found;
    }
    Rect Bounds() override {
        RECT r{};
        GetWindowRect(window_, &r);
        // Width and height come from the edges of the screen rectangle.
        return {r.left, r.top, r.right - r.left, r.bottom - r.top};
    }

private:
    HWND window_;
    bool hiddenText_;
    bool classRead_ = false, titleRead_ = false;
    std::wstring className_, title_;
};

// Reaches VisitWindow through the enumeration's LPARAM, so it must outlive the enumeration call,
// as it does on SearchTitle's stack.
struct Enumeration {
    WindowTest test;
    bool firstOnly;
    bool hiddenText;
    std::vector<HWND> found;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM context) {
    Enumeration& e = *reinterpret_cast<Enumeration*>(context);
    WindowHandleFacts facts(window, e.hiddenText);
    if (!e.test.Matches(facts)) return TRUE;
    e.found.push_back(window);
    // Returning FALSE stops the enumeration after the first hit when only one window is wanted.
    return e.firstOnly ? FALSE : TRUE;
}

// What Save keeps per level: the arguments and the window LAST refers to.
struct SavedSearch {
    Variant title;
    Text text;
    HWND lastFound;
};

}  // namespace

// Registers as a level slot on first use only; later calls return the same object without adding
// another slot.
WindowSearch& WindowSearch::Of(Interpreter& interp) {
    WindowSearch& search = interp.Tables().Get<WindowSearch>();
    if (!search.registered_) {
        interp.AddLevelSlot(search);
        search.registered_ = true;
    }
    return search;
}

// Registered before the first line: an event function's first search must
// find the slot already saved for the code it interrupts.
void InstallWindowSearch(Interpreter& interp) { WindowSearch::Of(interp); }

void WindowSearch::SetArguments(const ArgumentList& arguments) {
    // A missing title becomes an empty text, and a missing text stays empty. The title keeps its
    // Variant type, so a handle stays a handle.
    SetArguments(arguments.empty() ? Variant(Text()) : arguments[0], arguments.size() > 1 ? arguments[1].ToText() : Text());
}

void WindowSearch::SetArguments(const Variant& title, const Text& text) {
    title_ = title;
    text_ = text;
}

int32_t WindowSearch::FindOne(HWND window) {
    // A null handle, or one that no longer names a window, finds nothing and leaves lastFound_
    // unchanged.
    if (!window || !IsWindow(window)) return 0;
    lastFound_ = window;
    matches_.assign(1, window);
    return 1;
}

int32_t WindowSearch::Find(Interpreter& interp, bool firstOnly) {
    return Find(interp, firstOnly, interp.Options().winTitleMatchMode);
}

int32_t WindowSearch::Find(Interpreter& interp, bool firstOnly, int32_t matchMode) {
    matches_.clear();
    // Only a string title is searched. A negative DescriptorError returns at once. When the search
    // finds nothing, or the title is of another type, the title's pointer value is tried as a
    // handle.
    if (title_.Type() == VariantType::String) {
        int32_t found = SearchTitle(interp, title_.ToText(), firstOnly, matchMode);
        if (found != 0) return found;
    }
    return FindOne(AsWindow(title_.ToPointer()));
}

int32_t WindowSearch::SearchTitle(Interpreter& interp, const Text& title, bool firstOnly, int32_t matchMode) {
    WindowCriteria criteria;
    int32_t code = BuildWindowCriteria(title, text_, matchMode, interp.Tables(), criteria);
    if (code < 0) return code;
    switch (criteria.shortcut) {
        // LAST uses lastFound_, which Restore gives back per level.
        case WindowShortcut::Last: return FindOne(lastFound_);
        // Without a foreground window there is nothing active to find.
        case WindowShortcut::Active: return FindOne(GetForegroundWindow());
        case WindowShortcut::Handle: return FindOne(AsWindow(criteria.handle));
        case WindowShortcut::None: break;
    }
    // With winSearchChildren, every descendant of the desktop is enumerated instead of only the
    // top-level windows.
    Enumeration e{WindowTest(criteria), firstOnly, interp.Options().winDetectHiddenText, {}};
    if (interp.Options().winSearchChildren) EnumChildWindows(GetDesktopWindow(), VisitWindow, reinterpret_cast<LPARAM>(&e));
    else EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&e));
    matches_ = std::move(e.found);
    // The first match becomes LastFound, which FindTargetWindow returns. With no match, the
    // previous window stays.
    if (!matches_.empty()) lastFound_ = matches_.front();
    return static_cast<int32_t>(matches_.size());
}

int32_t WindowSearch::FindActive(Interpreter& interp) {
    // Every matching window is collected; the answer is then 1 only if the foreground window is
    // among them.
    int32_t found = Find(interp, false);
    if (found < 0) interp.SetErrorValue(-found);
    if (found <= 0) return found;
    HWND foreground = GetForegroundWindow();
    return foreground && std::find(matches_.begin(), matches_.end(), foreground) != matches_.end() ? 1 : 0;
}

std::any WindowSearch::Save(Interpreter&) { return SavedSearch{title_, text_, lastFound_}; }

void WindowSearch::Restore(Interpreter&, std::any saved) {
    SavedSearch& state = *std::any_cast<SavedSearch>(&saved);
    title_ = std::move(state.title);
    text_ = std::move(state.text);
    lastFound_ = state.lastFound;
}

HWND FindTargetWindow(Interpreter& interp, const ArgumentList& arguments) {
    WindowSearch& search = WindowSearch::Of(interp);
    search.SetArguments(arguments);
    // Only the first match is wanted; a failed descriptor sets @error and yields null.
    const int32_t found = search.Find(interp, true);
    if (found < 0) interp.SetErrorValue(-found);
    return found > 0 ? search.LastFound() : nullptr;
}

std::wstring ClassNameOf(HWND window) {
    wchar_t buffer[kNameBuffer];
    // Names longer than kNameBuffer - 1 characters are cut; a failed call gives an empty name.
    int length = GetClassNameW(window, buffer, kNameBuffer);
    return std::wstring(buffer, length > 0 ? length : 0);
}

bool IsHungWindow(HWND window) {
    DWORD_PTR answer = 0;
    // WM_NULL asks for nothing. A window judged hung, or silent for 5 seconds, counts as hung.
    return !SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer);
}

std::wstring WindowText(HWND window) { return IsHungWindow(window) ? std::wstring() : SentText(window); }

std::wstring ChildTexts(HWND window, bool hiddenToo) {
    std::wstring texts;
    ForEachDescendant(window, [&](HWND child) {
        if (!hiddenToo && !IsWindowVisible(child)) return true;
        if (IsHungWindow(child)) return true;
        std::wstring text = SentText(child);
        if (text.empty()) return true;
        // Each text is cut to the room left, then followed by a newline while room remains. With a
        // limit of 10, texts abcd and efghijk give abcd, a newline, then efghi, and the walk ends.
        texts.append(text.substr(0, kLongestGathered - texts.size()));
        if (texts.size() < kLongestGathered) texts += L'\n';
        return texts.size() < kLongestGathered;
    });
    return texts;
}

std::wstring ChildClassNames(HWND window) {
    std::wstring names;
    ForEachDescendant(window, [&](HWND child) {
        std::wstring name = ClassNameOf(child);
        // Unnamed children are left out; the list keeps the same cap and separators as ChildTexts.
        if (name.empty()) return true;
        names.append(name.substr(0, kLongestGathered - names.size()));
        if (names.size() < kLongestGathered) names += L'\n';
        return names.size() < kLongestGathered;
    });
    return names;
}

// Waits winWaitDelay through PreciseDelay.
void WindowDelay(Interpreter& interp) { PreciseDelay(interp.Options().winWaitDelay); }

namespace {

// Attaches (or detaches) this thread's input to the target's and the
// foreground window's threads, and the foreground's to the target's, which
// lets SetForegroundWindow pass the foreground lock.
void AttachInputs(DWORD self, DWORD target, DWORD foreground, BOOL attach) {
    AttachThreadInput(self, target, attach);
    AttachThreadInput(self, foreground, attach);
    AttachThreadInput(foreground, target, attach);
}

void PressAlt() {
    // The Alt key is sent with its scan code, pressed and released, as input events.
    const BYTE scan = static_cast<BYTE>(MapVirtualKeyW(VK_MENU, MAPVK_VK_TO_VSC));
    keybd_event(VK_MENU, scan, 0, 0);
    keybd_event(VK_MENU, scan, KEYEVENTF_KEYUP, 0);
}

}  // namespace

int ActivateWindow(HWND window) {
    // Returns how the window came forward: 1 already foreground, 2 directly, 3 after joining
    // inputs, 4 after two Alt taps, 0 not at all.
    if (GetForegroundWindow() == window) return 1;
    HWND foreground = GetForegroundWindow();
    // Without a foreground window, the taskbar's thread stands in for the foreground thread in
    // AttachInputs.
    if (!foreground) foreground = FindWindowW(L"Shell_TrayWnd", nullptr);
    // A minimized window is restored before any attempt.
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    if (SetForegroundWindow(window)) return 2;
    const DWORD self = GetCurrentThreadId();
    const DWORD target = GetWindowThreadProcessId(window, nullptr);
    // Zero when neither a foreground nor a taskbar window exists.
    const DWORD other = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
    AttachInputs(self, target, other, TRUE);
    int how = 0;
    if (SetForegroundWindow(window)) {
        how = 3;
    } else {
        PressAlt();
        PressAlt();
        if (SetForegroundWindow(window)) how = 4;
    }
    // Detached with the same three calls, whether activation worked or not.
    AttachInputs(self, target, other, FALSE);
    return how;
}

}  // namespace korvex
