/*
 * Builds one child control window for the current GUI window from a ControlKind and the script's
 * arguments. CreateControl takes an id and works out the rectangle from the coordinate mode. It
 * then composes the style through the kind's style function and the radio group rules, and creates
 * the window. After that it applies the stock or window font, sizes the control from its text,
 * records its reference rectangle and copies the window's default colours. Grouped and AutoSize
 * write into the window's group flags and next rectangle, which later creations read.
 */
#include "gui/control_creation.h"

#include <algorithm>
#include <string>

#include "gui/gui_window.h"
#include "interp/interpreter.h"
#include "platform/win32/wide_text.h"

namespace korvex::gui {

namespace {

// An omitted argument reads as -1, the value every caller treats as "use the default".
int32_t IntArgument(const ArgumentList& arguments, size_t index) {
    return Given(arguments, index) ? arguments[index].ToInt32() : -1;
}

// The group step every control style goes through; a radio button also
// gets the tab stop when its group has none yet.
LONG Grouped(GuiWindow& window, ControlType type, LONG style) {
    // A style that asks for WS_GROUP starts a new group. Both flags are cleared, so this control
    // opens the group and the first radio in it gets the tab stop.
    if (style & WS_GROUP) window.groupStarted = window.radioTabStopGiven = false;
    if (!window.groupStarted) {
        window.groupStarted = true;
        style |= WS_GROUP;
    }
    if (type == ControlType::Radio && !window.radioTabStopGiven) {
        window.radioTabStopGiven = true;
        style |= WS_TABSTOP;
    }
    return style;
}

// True when any font field differs from the values compared here, so controls of a window whose
// font was never changed keep the font they were created with.
bool HasOwnFont(const GuiWindow& window) {
    return !window.fontName.empty() || window.fontSize10 != 85 || window.fontWeight != 400 ||
           window.fontAttributes != 0 || window.fontQuality != 2;
}

void ApplyWindowFont(const GuiWindow& window, GuiControl& control) {
    HDC screen = GetDC(nullptr);
    // fontSize10 is in tenths of a point, so the pixel height scales by dpi/720; a negative value
    // asks CreateFontW for a character height. Example: 85 at 96 dpi gives -(8160 / 720) = -11
    // after integer division.
    const int height = -(window.fontSize10 * GetDeviceCaps(screen, LOGPIXELSY) / 720);
    ReleaseDC(nullptr, screen);
    const std::wstring face = platform::WideString(window.fontName.view());
    // Attribute bit 2 selects italic, 4 underline and 8 strikeout; fontQuality goes through as the
    // output quality.
    HFONT font = CreateFontW(height, 0, 0, 0, window.fontWeight, (window.fontAttributes & 2) != 0,
                             (window.fontAttributes & 4) != 0, (window.fontAttributes & 8) != 0, DEFAULT_CHARSET,
                             OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, static_cast<DWORD>(window.fontQuality), 0,
                             face.c_str());
    // On failure the control keeps its current font and no handle is stored.
    if (!font) return;
    SendMessageW(control.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // The control owns its font. The previous one is deleted only after WM_SETFONT has given the
    // control the new one.
    if (control.font) DeleteObject(control.font);
    control.font = font;
}

// The extent of the text in the control's font: the widest line and the
// height of all lines.
SIZE TextExtent(HWND hwnd, std::u16string_view text) {
    HDC dc = GetDC(hwnd);
    // Measures with the font the control actually uses, so this must run after any WM_SETFONT.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SIZE extent{0, 0};
    size_t start = 0;
    while (true) {
        size_t end = text.find_first_of(u"\r\n", start);
        std::u16string_view line = text.substr(start, end == std::u16string_view::npos ? text.npos : end - start);
        SIZE size{};
        GetTextExtentPoint32W(dc, platform::AsWide(line).data(), static_cast<int>(line.size()), &size);
        extent.cx = std::max(extent.cx, size.cx);
        // Every line adds a full text height, even an empty one. Example: "ab\r\ncd\n" yields
        // "ab", "cd" and a final empty line, three heights tall; a lone CR or LF also breaks a
        // line.
        extent.cy += metrics.tmHeight;
        if (end == std::u16string_view::npos) break;
        // CR LF ends one line.
        start = end + (text.substr(end, 2) == u"\r\n" ? 2 : 1);
    }
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return extent;
}

void AutoSize(GuiState& gui, GuiWindow& window, GuiControl& control, const Text& text, Rect given) {
    SIZE e = TextExtent(control.hwnd, text.view());
    // The padding per kind covers the button border and the check or radio glyph. Kinds not listed
    // measure as zero, so an omitted size gives them just the 8-pixel margin.
    switch (control.type) {
        case ControlType::Label: break;
        case ControlType::Button: e.cy += 4; break;
        case ControlType::Checkbox: e.cx += 12; break;
        case ControlType::Radio: e.cx += 8; break;
        default: e.cx = e.cy = 0; break;
    }
    // In mode 2 a size already set in window.next is kept; in other modes an omitted size is
    // always replaced by the text size. Example: a label measuring 50 by 13 with no size given
    // gets 58 by 21.
    const bool cells = gui.interp->Options().guiCoordMode == 2;
    if (given.height == -1 && (window.next.height == -1 || !cells)) window.next.height = e.cy + 8;
    if (given.width == -1 && (window.next.width == -1 || !cells)) window.next.width = e.cx + 8;
    // The measured size is stored in window.next, so the control is moved to that rectangle rather
    // than the one it was created with.
    MoveWindow(control.hwnd, window.next.left, window.next.top, window.next.width, window.next.height, TRUE);
}

}  // namespace

int32_t CreateControl(Interpreter& interp, const ControlKind& kind, const Text& text, const ArgumentList& arguments,
                      size_t first) {
    GuiState& gui = Gui(interp);
    GuiWindow* window = gui.Current();
    // Without a current window there is no id to take, and this fails the same way as running out
    // of ids.
    const int32_t id = window ? gui.AllocateControl(window->index) : -1;
    if (id < 0) {
        interp.SetErrorValue(1);
        return 0;
    }
    GuiControl& control = *gui.controls.Get(id);
    control.resizing = static_cast<uint16_t>(interp.Options().guiResizeMode);

    const Rect given{IntArgument(arguments, first), IntArgument(arguments, first + 1),
                     IntArgument(arguments, first + 2), IntArgument(arguments, first + 3)};
    Rect place = given;
    // Unplaced kinds use the given numbers as they are and never follow the resize mode. Other
    // kinds take the position PlaceNext computes in window->next.
    if (kind.creationFlags & kNotPlaced) {
        control.resizing = 0;
    } else {
        PlaceNext(window->next, interp.Options().guiCoordMode, given);
        place = window->next;
    }
    // Kind defaults of -1 clamp to 0 here; the text-sized kinds get their real size later in
    // AutoSize.
    if (place.width == -1) place.width = std::max(kind.defaultWidth, 0);
    if (place.height == -1) place.height = std::max(kind.defaultHeight, 0);

    LONG style = kind.style(IntArgument(arguments, first + 4));
    // BS_DEFPUSHBUTTON is stripped here and replaced by DM_SETDEFID on the parent after creation.
    const bool defaultButton = kind.type == ControlType::Button && (style & BS_DEFPUSHBUTTON);
    if (defaultButton) style &= ~BS_DEFPUSHBUTTON;
    style = Grouped(*window, kind.type, style) | WS_CHILD | WS_VISIBLE;
    LONG exStyle = IntArgument(arguments, first + 5);
    if (exStyle == -1) exStyle = kind.defaultExStyle;
    // WS_EX_LAYERED is removed whatever exStyle was given.
    exStyle &= ~WS_EX_LAYERED;

    const std::wstring caption = platform::WideString(text.view());
    // The id travels as the child-window identifier, which is how later notifications name this
    // control.
    control.hwnd = CreateWindowExW(static_cast<DWORD>(exStyle), kind.className, caption.c_str(),
                                   static_cast<DWORD>(style), place.left, place.top, place.width, place.height,
                                   window->hwnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    if (!control.hwnd) {
        // Freeing the id undoes the allocation, so a failed creation leaves no slot taken.
        gui.FreeControl(id);
        interp.SetErrorValue(1);
        return 0;
    }
    // The stock font is set first so that the window font applied below overrides it.
    if (kind.stockFont)
        SendMessageW(control.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    if (interp.Options().guiResizeMode == 0 && !(kind.creationFlags & kNotPlaced)) control.resizing = kind.docking;
    if (defaultButton) SendMessageW(window->hwnd, DM_SETDEFID, static_cast<WPARAM>(id), 0);

    // The type must be set before AutoSize, which chooses its padding by control.type.
    control.type = kind.type;
    control.creationFlags = kind.creationFlags;
    gui.lastControl = id;
    gui.lastControlWindow = window->index;
    // The font goes on before AutoSize because TextExtent measures with the control's current
    // font.
    if (!(kind.creationFlags & kIgnoresFont) && HasOwnFont(*window)) ApplyWindowFont(*window, control);
    if (!(kind.creationFlags & kNoAutoSize)) AutoSize(gui, *window, control, text, given);
    if (!(kind.creationFlags & kNotPlaced)) RecordReference(*window, control);
    if (window->defCtrlColour != -1) control.textColour = window->defCtrlColour;
    if (window->defCtrlBkColour != -1) control.bkColour = window->defCtrlBkColour;
    return id;
}

}  // namespace korvex::gui
