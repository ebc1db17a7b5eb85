// The sequence every control creation follows: the target window, the id,
// the place by the coordinate mode, the kind's styles, the child window, the
// window font, the size from the text, the reference rectangle and the
// window's default colours. A kind is described by a ControlKind.
#pragma once

#include <windows.h>

#include <cstdint>

#include "gui/gui_state.h"

namespace korvex::gui {

struct ControlKind {
    ControlType type;
    const wchar_t* className;
    uint8_t creationFlags;
    // The style for a given one (-1: the kind's default), before the group
    // and child bits are added.
    LONG (*style)(LONG given);
    LONG defaultExStyle;  // for an exStyle of -1
    int32_t defaultWidth, defaultHeight;  // -1: sized from the text
    uint16_t docking;  // used while GUIResizeMode is 0
    bool stockFont;
};

// Creates a control of `kind` in the current window from the arguments
// text, left, top, width, height, style, exStyle starting at `first`
// (the text is `text`). Returns the id, or 0 with @error 1.
int32_t CreateControl(Interpreter& interp, const ControlKind& kind, const Text& text, const ArgumentList& arguments,
                      size_t first);

}  // namespace korvex::gui
