/*
 * Integer geometry for GUI controls, with no window involved. PlaceNext moves a window's running
 * "next" rectangle by the coordinates a control creation gives. ReferenceFromActual maps a
 * control's actual rectangle back to the window's reference client size, and LayoutFromReference
 * maps such a reference forward to a new client size. The two are meant as a pair: a reference
 * recorded at one client size is later laid out at another, and the docking branches of each undo
 * those of the other. SystemColour swaps the red and blue bytes of a colour.
 */
#include "gui/gui_layout.h"

namespace korvex::gui {

void PlaceNext(Rect& next, int32_t coordMode, Rect given) {
    switch (coordMode) {
        case 0:
            // Relative mode: with next {10,20,100,30} and a given left of 5, next.left becomes 15.
            if (given.left != -1) next.left += given.left;
            if (given.top != -1) next.top += given.top;
            break;
        case 2:
            // Cell mode also adds the last size, so a given left of 0 puts next.left at
            // 10+100=110, just past the previous control's right edge.
            if (given.left != -1) next.left += given.left + next.width;
            if (given.top != -1) next.top += given.top + next.height;
            break;
        default:
            // Mode 1, and any unknown mode, sets the coordinates absolutely.
            if (given.left != -1) next.left = given.left;
            if (given.top != -1) next.top = given.top;
            break;
    }
    // Zero or -1 keeps the previous control's size for the next one.
    if (given.width > 0) next.width = given.width;
    if (given.height > 0) next.height = given.height;
}

Rect ReferenceFromActual(Rect actual, int32_t cw, int32_t ch, int32_t W, int32_t H, uint32_t docking) {
    // A zero client size falls back to the reference size (scale 1), or to 1, so the divisions
    // below never divide by zero.
    if (cw == 0) cw = W ? W : 1;
    if (ch == 0) ch = H ? H : 1;
    const int32_t x = actual.left, y = actual.top, w = actual.width, h = actual.height;
    // Plain proportional scaling, truncated: with W=400, cw=800 and x=100, ref.left is 50.
    Rect ref{W * x / cw, H * y / ch, w * W / cw, H * h / ch};
    if (docking == 0) return ref;
    if (docking & kFixedWidth) {
        ref.width = w;
        // A centred control keeps its offset from the centre: the inverse of
        // x = x0 + (a - W) / 2 on re-layout.
        if (!(docking & (kKeepLeft | kKeepRight))) {
            if (docking & kCenterH)
                ref.left = x - (cw - W) / 2;
            else if (cw / 2 < x)
                ref.left = (w + x - cw) * W / cw + W - w;
        }
    }
    if (docking & kFixedHeight) {
        ref.height = h;
        if (!(docking & (kKeepTop | kKeepBottom))) {
            if (docking & kCenterV)
                ref.top = y - (ch - H) / 2;
            else if (ch / 2 < y)
                ref.top = (h + y - ch) * H / ch + H - h;
        }
    }
    if (docking & kKeepLeft) ref.left = x;
    if (docking & kKeepRight) {
        // With both edges kept, the width absorbs the change and the right margin stays: cw=800,
        // W=400, x=10, w=700 gives width 400+700-800=300, a margin of 90 at both sizes.
        if (docking & kKeepLeft)
            ref.width = x + W + w - ref.left - cw;
        else
            ref.left = x + W + w - cw - ref.width;
    }
    if (docking & kKeepTop) ref.top = y;
    if (docking & kKeepBottom) {
        if (docking & kKeepTop)
            ref.height = y + H + h - ref.top - ch;
        else
            ref.top = y + H + h - ref.height - ch;
    }
    return ref;
}

Rect LayoutFromReference(Rect ref, int32_t a, int32_t b, int32_t W, int32_t H, uint32_t docking) {
    const int32_t x0 = ref.left, y0 = ref.top, w0 = ref.width, h0 = ref.height;
    Rect r{a * x0 / W, b * y0 / H, a * w0 / W, b * h0 / H};
    if (docking == 0) return r;
    if (docking & kFixedWidth) {
        r.width = w0;
        if (!(docking & (kKeepLeft | kKeepRight))) {
            if (docking & kCenterH)
                r.left = x0 + (a - W) / 2;
            else if (a / 2 < r.left)
                r.left = a - a * (W - x0 - r.width) / W - r.width;
        }
    }
    if (docking & kFixedHeight) {
        r.height = h0;
        if (!(docking & (kKeepTop | kKeepBottom))) {
            if (docking & kCenterV)
                r.top = (b - H) / 2 + y0;
            else if (b / 2 < r.top)
                r.top = b - b * (H - y0 - r.height) / H - r.height;
        }
    }
    if (docking & kKeepRight) {
        if (docking & kKeepLeft) {
            r.left = x0;
            r.width = a + w0 - W;
        } else {
            r.left = x0 + w0 + a - r.width - W;
        }
    } else if (docking & kKeepLeft) {
        r.left = x0;
    }
    if (docking & kKeepTop) r.top = y0;
    if (docking & kKeepBottom) {
        if (docking & kKeepTop)
            r.height = h0 + y0 + b - r.top - H;
        else
            r.top = h0 + y0 + b - r.height - H;
    }
    return r;
}

int32_t SystemColour(int32_t scriptColour) {
    // Zero and negative values pass through untouched.
    if (scriptColour <= 0) return scriptColour;
    uint32_t c = static_cast<uint32_t>(scriptColour);
    // Keeps the green and top bytes and exchanges bytes 0 and 2: 0x123456 becomes 0x563412.
    return static_cast<int32_t>((c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF));
}

}  // namespace korvex::gui
