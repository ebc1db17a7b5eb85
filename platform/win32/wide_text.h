// Our text and the system's wide text are the same UTF-16 units: wchar_t is
// a 16-bit unit on Windows. Handing one to the other is therefore a cast of
// the pointer, never a conversion. Only a view given to a call that wants a
// zero-terminated string is copied (WideString): nothing need follow a view.
// Windows-only: elsewhere wchar_t is a 32-bit unit and none of this holds.
#pragma once

#include <string>
#include <string_view>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the system's wide text must be UTF-16 units");

namespace korvex::platform {

inline const wchar_t* AsWide(const char16_t* units) { return reinterpret_cast<const wchar_t*>(units); }
inline wchar_t* AsWide(char16_t* units) { return reinterpret_cast<wchar_t*>(units); }
inline std::wstring_view AsWide(std::u16string_view text) { return {AsWide(text.data()), text.size()}; }

inline const char16_t* AsUtf16(const wchar_t* units) { return reinterpret_cast<const char16_t*>(units); }
inline char16_t* AsUtf16(wchar_t* units) { return reinterpret_cast<char16_t*>(units); }
inline std::u16string_view AsUtf16(std::wstring_view text) { return {AsUtf16(text.data()), text.size()}; }

// A zero-terminated copy of a view, units after a U+0000 inside included.
inline std::wstring WideString(std::u16string_view text) { return std::wstring(AsWide(text)); }

}  // namespace korvex::platform
