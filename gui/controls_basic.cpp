// The label, button, input and checkbox controls: their creation built-ins
// (GUICTRLCREATELABEL, GUICTRLCREATEBUTTON, GUICTRLCREATEINPUT,
// GUICTRLCREATECHECKBOX) and, for these kinds, GUICTRLREAD, GUICTRLSETDATA,
// GUICTRLSETSTATE and GUICTRLGETHANDLE.
#include <string>

#include "gui/control_creation.h"
#include "interp/interpreter.h"
#include "platform/win32/wide_text.h"

namespace korvex::gui {

namespace {

constexpr LONG kReadOnly = ES_READONLY;

// Labels always get SS_NOTIFY, so clicking one sends the parent a notification that can become an
// event.
LONG LabelStyle(LONG given) { return given == -1 ? SS_NOTIFY : given | SS_NOTIFY; }
// Buttons always take a tab stop, whatever style is given.
LONG ButtonStyle(LONG given) { return given == -1 ? WS_TABSTOP : given | WS_TABSTOP; }
// A read-only input loses ES_MULTILINE and gets no tab stop; any other input gets WS_TABSTOP. An
// omitted style gives a single-line box that scrolls sideways.
LONG InputStyle(LONG given) {
    LONG style = given == -1 ? ES_AUTOHSCROLL : given;
    return style & kReadOnly ? style & ~ES_MULTILINE : style | WS_TABSTOP;
}
// When the low three bits of the style are all zero, BS_AUTOCHECKBOX is added. Example: a given
// style of 0 becomes BS_AUTOCHECKBOX | WS_TABSTOP.
LONG CheckboxStyle(LONG given) {
    LONG style = given == -1 ? BS_AUTOCHECKBOX : given;
    if (!(style & 7)) style |= BS_AUTOCHECKBOX;
    return style | WS_TABSTOP;
}

// Label, button and checkbox have -1 sizes and are measured from their text. The input skips
// auto-sizing and defaults to 200 by 20. All four start with the stock GUI font.
constexpr ControlKind kLabel{ControlType::Label, L"static", 0, LabelStyle, 0, -1, -1, kDockAuto, true};
constexpr ControlKind kButton{ControlType::Button, L"button", 0, ButtonStyle, WS_EX_WINDOWEDGE, -1, -1,
                              kFixedWidth | kFixedHeight, true};
constexpr ControlKind kInput{ControlType::Input, L"edit", kNoAutoSize, InputStyle, WS_EX_CLIENTEDGE, 200, 20,
                             kFixedHeight, true};
constexpr ControlKind kCheckbox{ControlType::Checkbox, L"button", 0, CheckboxStyle, 0, -1, -1, kFixedHeight, true};

// Argument 0 is the caption and the position arguments start at 1; the row's minimum of 3 makes
// text, left and top required.
template <const ControlKind& Kind>
int CreateBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    result.SetInt32(CreateControl(interp, Kind, arguments[0].ToText(), arguments, 1));
    return 0;
}

Text WindowText(HWND hwnd) {
    // One extra slot holds the terminator; the string is then cut to the count actually copied.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return Text(platform::AsUtf16(std::wstring_view(text)));
}

// Any BM_GETCHECK answer other than checked or indeterminate reads as unchecked.
int32_t CheckState(HWND hwnd) {
    switch (SendMessageW(hwnd, BM_GETCHECK, 0, 0)) {
        case BST_CHECKED: return kStateChecked;
        case BST_INDETERMINATE: return kStateIndeterminate;
        default: return kStateUnchecked;
    }
}

// GUICtrlRead(id [, advanced])
int GuiCtrlReadBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    int32_t id = arguments[0].ToInt32();
    GuiControl* control = Gui(interp).FindControl(id);
    // Advanced mode is only an explicit 1; any other value reads as the default.
    const bool advanced = arguments.size() > 1 && arguments[1].ToInt32() == 1;
    // An unknown id reads as 0. A checkbox returns its check state unless advanced; every other
    // case returns the window text.
    if (!control) {
        result.SetInt32(0);
    } else if (control->type == ControlType::Checkbox && !advanced) {
        result.SetInt32(CheckState(control->hwnd));
    } else {
        result.SetText(WindowText(control->hwnd));
    }
    return 0;
}

// GUICtrlSetData(id, data [, default])
int GuiCtrlSetDataBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    GuiState& gui = Gui(interp);
    int32_t id = arguments[0].ToInt32();
    GuiControl* control = gui.FindControl(id);
    // A default is present only when the third argument is non-empty text, and only an input
    // accepts one; any other kind returns 0 unchanged.
    const bool withDefault = arguments.size() > 2 && !arguments[2].ToText().empty();
    if (!control || (withDefault && control->type != ControlType::Input)) {
        result.SetInt32(0);
        return 0;
    }
    const std::wstring data = platform::WideString(arguments[1].ToText().view());
    if (withDefault) {
        // With a default, the data is inserted at the caret, replacing any selection, and the rest
        // of the text stays.
        SendMessageW(control->hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(data.c_str()));
        return 0;
    }
    SetWindowTextW(control->hwnd, data.c_str());
    if (control->type == ControlType::Input) {
        // Puts the caret after the new text, counted in the UTF-16 units that SetWindowTextW
        // received.
        SendMessageW(control->hwnd, EM_SETSEL, data.size(), static_cast<LPARAM>(data.size()));
        // Not a change the user made: no event is due for it.
        if (GuiWindow* window = gui.Window(control->window); window && window->pendingChange == id)
            window->pendingChange = 0;
    }
    return 0;
}

// GUICtrlSetState(id, state): shown, hidden, enabled, disabled, checked and
// whether the control accepts drops.
int GuiCtrlSetStateBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    int32_t id = arguments[0].ToInt32();
    GuiControl* control = Gui(interp).FindControl(id);
    if (!control) {
        result.SetInt32(0);
        return 0;
    }
    // Negative states clamp to 0, so they change nothing.
    const int32_t state = std::max(arguments[1].ToInt32(), 0);
    // Only a checkbox takes check bits; the low two bits go to BM_SETCHECK as the check value.
    if (control->type == ControlType::Checkbox && (state & 7))
        SendMessageW(control->hwnd, BM_SETCHECK, static_cast<WPARAM>(state & 3), 0);
    // Hide runs before show and disable before enable, so a state asking for both ends shown and
    // enabled.
    if (state & kStateHidden) ShowWindow(control->hwnd, SW_HIDE);
    if (state & kStateShown) ShowWindow(control->hwnd, SW_SHOWNA);
    if (state & kStateDisabled) EnableWindow(control->hwnd, FALSE);
    if (state & kStateEnabled) EnableWindow(control->hwnd, TRUE);
    if (state & 256) SetFocus(control->hwnd);
    // The stored state replaces only a pair that was named, leaving the other pair and all other
    // bits as they were.
    if (state & (kStateEnabled | kStateDisabled))
        control->state = (control->state & ~(kStateEnabled | kStateDisabled)) | (state & (kStateEnabled | kStateDisabled));
    if (state & (kStateShown | kStateHidden))
        control->state = (control->state & ~(kStateShown | kStateHidden)) | (state & (kStateShown | kStateHidden));
    if (state & kStateDropAccepted) control->state |= kStateDropAccepted;
    // This runs after the accept bit is set, so a state holding both bits ends with drops refused.
    if (state & 4096) control->state &= ~kStateDropAccepted;
    return 0;
}

// GUICtrlGetHandle(id)
int GuiCtrlGetHandleBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    int32_t id = arguments[0].ToInt32();
    GuiControl* control = Gui(interp).FindControl(id);
    // Unknown ids and windowless controls both read as 0.
    if (control && control->hwnd)
        result.SetPtr(reinterpret_cast<uintptr_t>(control->hwnd));
    else
        result.SetInt32(0);
    return 0;
}

// Each row gives the name, the minimum and maximum argument counts, and the function.
constexpr BuiltinRow kBasicControlBuiltins[] = {
    {u"GUICTRLCREATELABEL", 3, 7, CreateBuiltin<kLabel>},
    {u"GUICTRLCREATEBUTTON", 3, 7, CreateBuiltin<kButton>},
    {u"GUICTRLCREATEINPUT", 3, 7, CreateBuiltin<kInput>},
    {u"GUICTRLCREATECHECKBOX", 3, 7, CreateBuiltin<kCheckbox>},
    {u"GUICTRLREAD", 1, 2, GuiCtrlReadBuiltin},
    {u"GUICTRLSETDATA", 2, 3, GuiCtrlSetDataBuiltin},
    {u"GUICTRLSETSTATE", 2, 2, GuiCtrlSetStateBuiltin},
    {u"GUICTRLGETHANDLE", 1, 1, GuiCtrlGetHandleBuiltin},
};

}  // namespace

}  // namespace korvex::gui

namespace korvex {
BuiltinFamily BasicControlBuiltins() { return gui::kBasicControlBuiltins; }
}  // namespace korvex
