#include "automation/screen_coordinates.h"

#include <span>

#include "value/array.h"

namespace korvex {

namespace {

// Whether the user has swapped the primary and secondary buttons.
bool ButtonsSwapped() {
    wchar_t value[8] = {};
    DWORD size = sizeof value - sizeof(wchar_t);
    LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Mouse", L"SwapMouseButtons", RRF_RT_REG_SZ,
                                  nullptr, value, &size);
    return status == ERROR_SUCCESS && value[0] == L'1';
}

}  // namespace

std::optional<MouseButton> ParseMouseButton(const Text& name) {
    std::u16string_view n = name.view();
    if (n.empty() || EqualsIgnoringAsciiCase(n, u"LEFT")) return MouseButton::Left;
    if (EqualsIgnoringAsciiCase(n, u"RIGHT")) return MouseButton::Right;
    if (EqualsIgnoringAsciiCase(n, u"MIDDLE")) return MouseButton::Middle;
    if (EqualsIgnoringAsciiCase(n, u"MAIN") || EqualsIgnoringAsciiCase(n, u"PRIMARY"))
        return ButtonsSwapped() ? MouseButton::Right : MouseButton::Left;
    if (EqualsIgnoringAsciiCase(n, u"MENU") || EqualsIgnoringAsciiCase(n, u"SECONDARY"))
        return ButtonsSwapped() ? MouseButton::Left : MouseButton::Right;
    return std::nullopt;
}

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
