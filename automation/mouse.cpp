// The mouse built-ins: MOUSEMOVE, MOUSECLICK, MOUSECLICKDRAG, MOUSEDOWN,
// MOUSEUP, MOUSEWHEEL, MOUSEGETPOS and MOUSEGETCURSOR. Pointer input is
// global input (mouse_event); coordinates are relative to the foreground
// window as Opt("MouseCoordMode") says.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "automation/screen_coordinates.h"
#include "host/run_loop.h"
#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "value/text.h"

namespace korvex {

namespace {

// Used for any move speed outside 1...100, including the -1 that callers pass when the speed
// argument is absent.
constexpr int32_t kDefaultSpeed = 10;
constexpr int32_t kLastAbsoluteUnit = 65535;

// The button's integer value indexes these arrays, so their left, right, middle order must follow
// MouseButton's values.
void PressButton(MouseButton button, bool up) {
    static constexpr DWORD kDown[] = {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_MIDDLEDOWN};
    static constexpr DWORD kUp[] = {MOUSEEVENTF_LEFTUP, MOUSEEVENTF_RIGHTUP, MOUSEEVENTF_MIDDLEUP};
    mouse_event((up ? kUp : kDown)[static_cast<int>(button)], 0, 0, 0, 0);
}

// The returned point is added to script coordinates to get screen positions and subtracted to turn
// screen positions back into script coordinates.
POINT MouseOrigin(const RuntimeOptions& options) {
    return CoordinateOrigin(options.mouseCoordMode, GetForegroundWindow());
}

// Absolute mouse units run from 0 to 65535 across the screen. Computed in 64
// bits: a coordinate near the 32-bit limit must not wrap to the other side.
int64_t ToAbsolute(int64_t coordinate, int64_t screenSize) {
    // Example: width 1920 and coordinate 959 give 960 * 65536 / 1920 - 1 = 32767. Coordinate -1
    // gives -1, which is clamped to 0. The max with 1 keeps a zero-sized screen from dividing by
    // zero.
    int64_t units = (coordinate + 1) * 65536 / std::max<int64_t>(screenSize, 1) - 1;
    return std::clamp<int64_t>(units, 0, kLastAbsoluteUnit);
}

int64_t CurrentAbsolute(int64_t coordinate, int64_t screenSize) {
    // Maps the present cursor position for the stepping loop. On width 1920, x 0 gives 1 and x
    // 1919 gives 65536, which is clamped to 65535.
    int64_t units = coordinate * kLastAbsoluteUnit / std::max<int64_t>(screenSize - 1, 1) + 1;
    return std::clamp<int64_t>(units, 0, kLastAbsoluteUnit);
}

void MoveAbsolute(int64_t x, int64_t y) {
    mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE, static_cast<DWORD>(x), static_cast<DWORD>(y), 0, 0);
}

// One step of an animated move: a `speed`-th of the way, at least 32 units,
// never past the target.
int64_t StepTowards(int64_t from, int64_t to, int32_t speed) {
    int64_t distance = to - from;
    // Example: from 1000 to 33000 at speed 10 steps 3200 to 4200; at 50 units away the step is the
    // 32 minimum, and min/max land exactly on the target. Zero distance returns the target. The
    // callers keep speed at 1 or more.
    int64_t step = std::max<int64_t>(std::abs(distance) / speed, 32);
    return distance > 0 ? std::min(from + step, to) : std::max(from - step, to);
}

// Moves the pointer to (x, y), given in the mouse coordinate mode: at once
// with speed 0, else in steps 10 ms apart, the slower the higher the speed.
void MovePointer(const RuntimeOptions& options, int64_t x, int64_t y, int32_t speed, bool pauseAfterJump) {
    POINT origin = MouseOrigin(options);
    RECT screen{};
    GetWindowRect(GetDesktopWindow(), &screen);
    const int64_t width = screen.right - screen.left, height = screen.bottom - screen.top;
    const int64_t targetX = ToAbsolute(x + origin.x, width), targetY = ToAbsolute(y + origin.y, height);
    // MouseMove passes pauseAfterJump false; clicks and drags pass true, so the 10 ms pause comes
    // before their buttons are pressed.
    if (speed == 0) {
        MoveAbsolute(targetX, targetY);
        if (pauseAfterJump) PreciseDelay(10);
        return;
    }
    if (speed < 1 || speed > 100) speed = kDefaultSpeed;
    POINT cursor{};
    GetCursorPos(&cursor);
    int64_t currentX = CurrentAbsolute(cursor.x, width), currentY = CurrentAbsolute(cursor.y, height);
    // Each axis reaches its target exactly and then stays there, so the loop ends. A higher speed
    // means smaller steps, and so more of them.
    while (currentX != targetX || currentY != targetY) {
        currentX = StepTowards(currentX, targetX, speed);
        currentY = StepTowards(currentY, targetY, speed);
        MoveAbsolute(currentX, currentY);
        PreciseDelay(10);
    }
}

// The button argument of the click built-ins: an unknown name returns 0.
bool ReadButton(const ArgumentList& arguments, Variant& result, MouseButton& button) {
    std::optional<MouseButton> parsed = ParseMouseButton(arguments[0].ToText());
    if (!parsed) {
        result.SetInt32(0);
        return false;
    }
    button = *parsed;
    return true;
}

int MouseMoveBuiltin(Interpreter& interp, ArgumentList& arguments, Variant&) {
    MovePointer(interp.Options(), arguments[0].ToInt32(), arguments[1].ToInt32(), IntArgument(arguments, 2, -1), false);
    return 0;
}

int MouseClickBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    const RuntimeOptions& options = interp.Options();
    MouseButton button;
    if (!ReadButton(arguments, result, button)) return 0;
    // A button and an x with no y clicks nothing: the result is 0 and the error value is 5.
    if (arguments.size() == 2) {
        result.SetInt32(0);
        interp.SetErrorValue(5);
        return 0;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    int32_t clicks = IntArgument(arguments, 3, 1);
    // With zero or negative clicks this returns before any move or press.
    if (clicks <= 0) return 0;
    // With only the button given, the click happens wherever the pointer is; when both axes are
    // Default, the pointer is not moved.
    if (arguments.size() >= 3) {
        bool defaultX = arguments[1].KeywordId() == KeywordRecord::kDefaultId;
        bool defaultY = arguments[2].KeywordId() == KeywordRecord::kDefaultId;
        if (!defaultX || !defaultY) {
            // Default keeps the pointer where it is on that axis: its screen
            // position in the coordinate mode's terms.
            POINT origin = MouseOrigin(options);
            // MovePointer adds the origin back, so a Default axis ends at the cursor's present
            // screen position.
            int64_t x = defaultX ? int64_t{cursor.x} - origin.x : arguments[1].ToInt32();
            int64_t y = defaultY ? int64_t{cursor.y} - origin.y : arguments[2].ToInt32();
            MovePointer(options, x, y, IntArgument(arguments, 4, -1), true);
        }
    }
    // Each click is down, the down delay, up, then the click delay, both delays taken from the
    // runtime options.
    for (int32_t i = 0; i < clicks; ++i) {
        PressButton(button, false);
        PreciseDelay(options.mouseClickDownDelay);
        PressButton(button, true);
        PreciseDelay(options.mouseClickDelay);
    }
    return 0;
}

int MouseClickDragBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    const RuntimeOptions& options = interp.Options();
    MouseButton button;
    if (!ReadButton(arguments, result, button)) return 0;
    // The same speed drives both moves; when it is absent, -1 makes the first move use the default
    // speed.
    int32_t speed = IntArgument(arguments, 5, -1);
    MovePointer(options, arguments[1].ToInt32(), arguments[2].ToInt32(), speed, true);
    PressButton(button, false);
    PreciseDelay(options.mouseClickDragDelay);
    // A drag is never one jump: the window under the pointer must see it move.
    MovePointer(options, arguments[3].ToInt32(), arguments[4].ToInt32(), speed == 0 || speed == 1 ? 2 : speed, true);
    PreciseDelay(options.mouseClickDragDelay);
    PressButton(button, true);
    PreciseDelay(options.mouseClickDelay);
    return 0;
}

int PressOrRelease(ArgumentList& arguments, Variant& result, bool up) {
    MouseButton button;
    // An unknown button name sets result 0 and sends nothing.
    if (ReadButton(arguments, result, button)) PressButton(button, up);
    return 0;
}

int MouseDownBuiltin(Interpreter&, ArgumentList& arguments, Variant& result) {
    return PressOrRelease(arguments, result, false);
}

int MouseUpBuiltin(Interpreter&, ArgumentList& arguments, Variant& result) {
    return PressOrRelease(arguments, result, true);
}

int MouseWheelBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    // Clicks default to 1; with zero or fewer, nothing is sent and the direction is not even
    // checked.
    int32_t clicks = IntArgument(arguments, 1, 1);
    std::u16string_view direction = arguments[0].ToText().view();
    for (int32_t i = 0; i < clicks; ++i) {
        int delta;
        // An unknown direction returns result 0 on the first pass, before any wheel event is sent.
        if (EqualsIgnoringAsciiCase(direction, u"UP")) {
            delta = WHEEL_DELTA;
        } else if (EqualsIgnoringAsciiCase(direction, u"DOWN")) {
            delta = -WHEEL_DELTA;
        } else {
            result.SetInt32(0);
            return 0;
        }
        // The cast keeps the bits of a negative delta, and mouse_event reads a negative wheel
        // amount as a turn towards the user.
        mouse_event(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(delta), 0);
        PreciseDelay(interp.Options().mouseClickDelay);
    }
    return 0;
}

// Only numeric variant types count, so a number written as text is rejected.
bool IsNumber(const Variant& value) {
    VariantType type = value.Type();
    return type == VariantType::Int32 || type == VariantType::Int64 || type == VariantType::Double;
}

int MouseGetPosBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    POINT cursor{};
    GetCursorPos(&cursor);
    POINT origin = MouseOrigin(interp.Options());
    const int64_t x = int64_t{cursor.x} - origin.x, y = int64_t{cursor.y} - origin.y;
    // No argument gives both coordinates; 0 or 1 picks x or y; any other number leaves result
    // untouched; a non-number sets error 1.
    if (arguments.empty()) {
        SetPointResult(result, x, y);
    } else if (!IsNumber(arguments[0])) {
        interp.SetErrorValue(1);
    } else if (int32_t dimension = arguments[0].ToInt32(); dimension == 0 || dimension == 1) {
        result.FromInt64(dimension == 0 ? x : y, 0);
    }
    return 0;
}

int MouseGetCursorBuiltin(Interpreter&, ArgumentList&, Variant& result) {
    // In the order of the cursor ids scripts see: IDC_APPSTARTING is 1.
    static const LPCWSTR kCursors[] = {IDC_APPSTARTING, IDC_ARROW,  IDC_CROSS,    IDC_HELP,   IDC_IBEAM,  IDC_ICON,
                                       IDC_NO,          IDC_SIZE,   IDC_SIZEALL,  IDC_SIZENESW, IDC_SIZENS, IDC_SIZENWSE,
                                       IDC_SIZEWE,      IDC_UPARROW, IDC_WAIT,    IDC_HAND};
    // Stays 0 when the cursor cannot be read or is not one of the standard shapes; otherwise the
    // value is the list position plus one, so IDC_ARROW gives 2.
    result.SetInt32(0);
    CURSORINFO info{};
    info.cbSize = sizeof info;
    if (!GetCursorInfo(&info)) return 0;
    for (size_t i = 0; i < std::size(kCursors); ++i) {
        if (LoadCursorW(nullptr, kCursors[i]) == info.hCursor) {
            result.SetInt32(static_cast<int32_t>(i + 1));
            break;
        }
    }
    return 0;
}

constexpr BuiltinRow kMouseBuiltins[] = {
    {u"MOUSECLICK", 1, 5, MouseClickBuiltin},
    {u"MOUSECLICKDRAG", 5, 6, MouseClickDragBuiltin},
    {u"MOUSEDOWN", 1, 1, MouseDownBuiltin},
    {u"MOUSEGETCURSOR", 0, 0, MouseGetCursorBuiltin},
    {u"MOUSEGETPOS", 0, 1, MouseGetPosBuiltin},
    {u"MOUSEMOVE", 2, 3, MouseMoveBuiltin},
    {u"MOUSEUP", 1, 1, MouseUpBuiltin},
    {u"MOUSEWHEEL", 1, 2, MouseWheelBuiltin},
};

}  // namespace

BuiltinFamily MouseBuiltins() { return kMouseBuiltins; }

}  // namespace korvex
