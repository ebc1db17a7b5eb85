// What the mouse, pixel and control built-ins share: the origin their
// coordinates are relative to under a coordinate-mode option, mouse buttons
// by name, the [x, y] pair they return,
// and their optional number arguments.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "value/text.h"
#include "value/variant.h"

namespace korvex {

// The screen point coordinates are relative to under `mode`: 0 the window's
// top-left corner, 1 the screen's, 2 the top-left corner of its client area.
POINT CoordinateOrigin(int32_t mode, HWND window);

enum class MouseButton : uint8_t { Left, Right, Middle };

// A button by its name, without regard to case: "" or "LEFT", "RIGHT",
// "MIDDLE", and "MAIN"/"PRIMARY" and "MENU"/"SECONDARY", which follow the
// user's choice of swapped buttons. Nothing for any other name.
std::optional<MouseButton> ParseMouseButton(const Text& name);

// `result` becomes the array [x, y].
void SetPointResult(Variant& result, int64_t x, int64_t y);

// Argument `index` as a number, or `fallback` when it was not given or is
// the keyword Default.
int32_t IntArgument(const ArgumentList& arguments, size_t index, int32_t fallback);

}  // namespace korvex
