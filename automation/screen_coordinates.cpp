#include "automation/screen_coordinates.h"

#include <span>

#include "value/array.h"

namespace korvex {

POINT CoordinateOrigin(int32_t mode, HWND window) {
    POINT origin{0, 0};
    if (mode == 0) {
        RECT rect{};
        if (GetWindowRect(window, &rect)) origin = {rect.left, rect.top};
    } else if (mode == 2) {
        if (!ClientToScreen(window, &origin)) origin = {0, 0};
    }
    return origin;
}

void SetPointResult(Variant& result, int64_t x, int64_t y) {
    const int32_t size = 2;
    CreateArray(result, std::span<const int32_t>(&size, 1));
    ArrayValue& array = *result.AsArray();
    array.MutableElementAt(0)->FromInt64(x, 0);
    array.MutableElementAt(1)->FromInt64(y, 0);
}

int32_t IntArgument(const ArgumentList& arguments, size_t index, int32_t fallback) {
    if (index >= arguments.size() || arguments[index].KeywordId() == KeywordRecord::kDefaultId) return fallback;
    return arguments[index].ToInt32();
}

}  // namespace korvex
