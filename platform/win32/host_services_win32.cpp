// Win32 backend of the host services: paths, the current directory, the
// per-user registry and the error message box.
#include "platform/host_services.h"

#include <windows.h>

#include <vector>

#include "platform/win32/wide_text.h"

namespace korvex::platform {

std::u16string ExecutablePath() {
    // The function cuts the path to the buffer without saying how long it is,
    // so the buffer grows until the path fits with room to spare.
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size() - 1) return std::u16string(AsUtf16(buffer.data()), n);
        if (buffer.size() >= 0x10000) return {};
        buffer.resize(buffer.size() * 2);
    }
}

bool AbsolutePath(std::u16string_view path, std::u16string& absolute) {
    if (path.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    std::wstring p = WideString(path);
    DWORD needed = GetFullPathNameW(p.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return false;
    std::vector<wchar_t> buffer(needed);
    DWORD n = GetFullPathNameW(p.c_str(), needed, buffer.data(), nullptr);
    if (n == 0 || n >= needed) return false;
    absolute = std::u16string(AsUtf16(buffer.data()), n);
    return true;
}

// The system finds nothing at an empty path, so it needs no case of its own.
bool PathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
bool PathExists(std::u16string_view path) { return PathExists(WideString(path)); }

bool IsDirectory(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
bool IsDirectory(std::u16string_view path) { return IsDirectory(WideString(path)); }

bool CurrentDirectory(std::u16string& directory) {
    DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return false;
    std::vector<wchar_t> buffer(needed);
    DWORD n = GetCurrentDirectoryW(needed, buffer.data());
    if (n == 0 || n >= needed) return false;
    directory = std::u16string(AsUtf16(buffer.data()), n);
    return true;
}

bool ChangeCurrentDirectory(std::u16string_view directory) {
    return !directory.empty() && SetCurrentDirectoryW(WideString(directory).c_str()) != FALSE;
}

bool ReadUserRegistryText(std::u16string_view subKey, std::u16string_view valueName, std::u16string& value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, WideString(subKey).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    std::wstring name = WideString(valueName);
    // The data is read at the size the registry reports (asking again if the
    // value grew in between) and never trusted to carry its own terminator.
    std::vector<BYTE> data;
    LONG status = ERROR_MORE_DATA;
    DWORD size = 0;
    for (int attempt = 0; attempt < 4 && status == ERROR_MORE_DATA; ++attempt) {
        size = 0;
        if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) break;
        data.resize(size);
        status = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, data.empty() ? nullptr : data.data(), &size);
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return false;
    size_t units = (size < data.size() ? size : data.size()) / 2;  // an odd last byte is no unit
    value.resize(units);
    for (size_t i = 0; i < units; ++i) value[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    size_t end = value.find(u'\0');
    if (end != value.npos) value.resize(end);
    return true;
}

void ShowErrorBox(uintptr_t owner, std::u16string_view text, std::u16string_view caption) {
    MessageBoxW(reinterpret_cast<HWND>(owner), WideString(text).c_str(), WideString(caption).c_str(),
                MB_SETFOREGROUND | MB_SYSTEMMODAL | MB_ICONERROR);
}

}  // namespace korvex::platform
