// The system services of the script loader and the error reporters: paths,
// the current directory, the per-user registry and the error message box.
// Win32 in the product; the POSIX backend serves the native test build.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvex::platform {

// The separator the loader puts after a directory it builds.
#ifdef _WIN32
inline constexpr char16_t kPathSeparator = u'\\';
#else
inline constexpr char16_t kPathSeparator = u'/';
#endif

// The full path of the running executable; empty when it cannot be read.
std::u16string ExecutablePath();

// `path` made absolute against the current directory; false when the system
// cannot resolve it (the caller then keeps the path as it is).
bool AbsolutePath(std::u16string_view path, std::u16string& absolute);

bool PathExists(std::u16string_view path);
bool IsDirectory(std::u16string_view path);
#ifdef _WIN32
// The same for the Windows-only subsystems, which hold their paths (the long
// "\\?\" forms too) as zero-terminated wide strings: no copy on the way.
bool PathExists(const std::wstring& path);
bool IsDirectory(const std::wstring& path);
#endif

bool CurrentDirectory(std::u16string& directory);
bool ChangeCurrentDirectory(std::u16string_view directory);

// A text value under HKEY_CURRENT_USER\`subKey`; false when the key or the
// value does not exist or cannot be read.
bool ReadUserRegistryText(std::u16string_view subKey, std::u16string_view valueName, std::u16string& value);

// The modal error box (error icon, system-modal, brought to the foreground),
// owned by the window `owner` (0 for none). Returns when it is dismissed.
void ShowErrorBox(uintptr_t owner, std::u16string_view text, std::u16string_view caption);

}  // namespace korvex::platform
