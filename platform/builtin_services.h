// The system services of the value built-ins: the character classes and case
// mappings of the user-interface library (the string tests and StringUpper /
// StringLower follow them, not the C runtime's locale), and the window-handle
// test of Hwnd and IsHWnd. Win32 in the product; the POSIX backend serves the
// native test build with the C.UTF-8 classification.
#pragma once

#include <cstdint>
#include <span>

namespace korvex::platform {

bool IsUpperCaseUnit(char16_t unit);
bool IsLowerCaseUnit(char16_t unit);
bool IsAlphaUnit(char16_t unit);
bool IsAlphaNumericUnit(char16_t unit);

// Case mapping in place, unit by unit (the length never changes).
void UpperCaseUnits(std::span<char16_t> units);
void LowerCaseUnits(std::span<char16_t> units);

// True when `handle` names an existing window.
bool IsWindowHandle(uint64_t handle);

}  // namespace korvex::platform
