// Win32 backend of the value built-ins' services: user32's character classes
// and case mapping, and IsWindow.
#include "platform/builtin_services.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace korvex::platform {

bool IsUpperCaseUnit(char16_t unit) { return IsCharUpperW(static_cast<WCHAR>(unit)) != FALSE; }
bool IsLowerCaseUnit(char16_t unit) { return IsCharLowerW(static_cast<WCHAR>(unit)) != FALSE; }
bool IsAlphaUnit(char16_t unit) { return IsCharAlphaW(static_cast<WCHAR>(unit)) != FALSE; }
bool IsAlphaNumericUnit(char16_t unit) { return IsCharAlphaNumericW(static_cast<WCHAR>(unit)) != FALSE; }

namespace {
// CharUpperBuffW/CharLowerBuffW take a DWORD count: long texts go in pieces.
template <DWORD (WINAPI* Map)(LPWSTR, DWORD)>
void MapUnits(std::span<char16_t> units) {
    constexpr size_t kPiece = 0x40000000;
    for (size_t done = 0; done < units.size(); done += kPiece) {
        size_t n = units.size() - done < kPiece ? units.size() - done : kPiece;
        Map(AsWide(units.data() + done), static_cast<DWORD>(n));
    }
}
}  // namespace

void UpperCaseUnits(std::span<char16_t> units) { MapUnits<CharUpperBuffW>(units); }
void LowerCaseUnits(std::span<char16_t> units) { MapUnits<CharLowerBuffW>(units); }

bool IsWindowHandle(uint64_t handle) {
    return handle != 0 && IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(handle))) != FALSE;
}

}  // namespace korvex::platform
