// The arithmetic of GUI geometry, apart from any window: where the next
// control goes in each coordinate mode, the reference rectangle a control
// keeps against its window's original client size, the rectangle it gets
// back from that reference when the window is resized (docking), and the
// script's 0xRRGGBB colours turned into the system's 0xBBGGRR.
#pragma once

#include <cstdint>

namespace korvex::gui {

struct Rect {
    int32_t left = -1;
    int32_t top = -1;
    int32_t width = -1;
    int32_t height = -1;

    friend bool operator==(const Rect&, const Rect&) = default;
};

// Docking bits of a control (also the values of GUIResizeMode).
enum Docking : uint32_t {
    kDockAuto = 0x1,
    kKeepLeft = 0x2,
    kKeepRight = 0x4,
    kCenterH = 0x8,
    kKeepTop = 0x20,
    kKeepBottom = 0x40,
    kCenterV = 0x80,
    kFixedWidth = 0x100,
    kFixedHeight = 0x200,
};

// How left and top given to a control creation move the window's next
// position: 0 relative to the last control, 1 absolute, 2 cells (relative to
// the last control's far corner). A -1 leaves its coordinate alone; a width
// or height is taken when it is positive.
void PlaceNext(Rect& next, int32_t coordMode, Rect given);

// The control's actual client rectangle scaled back to the window's reference
// client size (W, H) while the client area is (cw, ch).
Rect ReferenceFromActual(Rect actual, int32_t cw, int32_t ch, int32_t W, int32_t H, uint32_t docking);

// The rectangle a control with reference `ref` gets in a client area of
// (a, b) when the reference size is (W, H); all four must be positive.
Rect LayoutFromReference(Rect ref, int32_t a, int32_t b, int32_t W, int32_t H, uint32_t docking);

// 0xRRGGBB to 0xBBGGRR for positive values; 0 and negative ones stay.
int32_t SystemColour(int32_t scriptColour);

}  // namespace korvex::gui
