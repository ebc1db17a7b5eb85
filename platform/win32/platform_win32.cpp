// Win32 backend of the platform layer: the product's way to the system.
#include "platform/platform.h"

#include <windows.h>

#include <cwctype>

#include "platform/win32/wide_text.h"

namespace korvex::platform {

namespace {
// The conversion calls take an int count. Longer text is clamped to 0x7FFFFFFF units, so only that
// many are converted.
int Len(size_t n) { return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n); }

// This works in two passes: the first call, with no buffer, returns the byte count needed, and the
// second fills a string of exactly that size. Empty input returns early because these calls reject
// a zero length, and a failed size query also yields empty text.
std::string WideToCodePage(UINT codePage, std::u16string_view text) {
    if (text.empty()) return {};
    const wchar_t* units = AsWide(text.data());
    int bytes = WideCharToMultiByte(codePage, 0, units, Len(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) WideCharToMultiByte(codePage, 0, units, Len(text.size()), out.data(), bytes, nullptr, nullptr);
    return out;
}

// This uses the same two passes as WideToCodePage but counts UTF-16 units. The flags are
// MB_PRECOMPOSED for the ANSI page and 0 for UTF-8, which accepts no flag other than
// MB_ERR_INVALID_CHARS.
std::u16string CodePageToWide(UINT codePage, DWORD flags, std::string_view bytes) {
    if (bytes.empty()) return {};
    int units = MultiByteToWideChar(codePage, flags, bytes.data(), Len(bytes.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(units > 0 ? units : 0), u'\0');
    if (units > 0)
        MultiByteToWideChar(codePage, flags, bytes.data(), Len(bytes.size()), AsWide(out.data()), units);
    return out;
}

// WriteFile takes at most 4 GiB at a time, and may take less than it is given.
bool WriteAll(HANDLE h, const char* bytes, size_t count) {
    // Each pass writes at most 0x10000000 bytes (256 MiB) and advances by what the system reports
    // written. A pass that writes nothing counts as failure, so the loop cannot spin forever.
    while (count > 0) {
        DWORD chunk = count > 0x10000000 ? 0x10000000 : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!WriteFile(h, bytes, chunk, &written, nullptr) || written == 0) return false;
        bytes += written;
        count -= written;
    }
    return true;
}

bool WriteHandle(DWORD which, std::string_view bytes) {
    HANDLE h = GetStdHandle(which);
    // A process with no console and no redirected stream gets a null handle here. That is reported
    // as a failed write instead of being passed to WriteFile.
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
    return WriteAll(h, bytes.data(), bytes.size());
}

// Appenders take an exclusive lock on this byte around each write. The
// system's append access alone keeps concurrent appends apart on Windows,
// but not under Wine, where appenders in other processes overwrite and tear
// each other's lines. No file reaches the byte, so the lock never stands in
// the way of reading or writing data; the system frees it with the handle
// when a process dies holding it.
constexpr DWORD kAppendLockLow = 0xFFFFFFFE, kAppendLockHigh = 0x7FFFFFFF;
}  // namespace

// Units map one at a time through the C runtime's towlower and towupper, whose results depend on
// the runtime's current locale.
char16_t LowerUnit(char16_t unit) { return static_cast<char16_t>(std::towlower(unit)); }
char16_t UpperUnit(char16_t unit) { return static_cast<char16_t>(std::towupper(unit)); }

int CompareText(std::u16string_view a, std::u16string_view b, CompareMode mode) {
    if (mode == CompareMode::LowerCaseUnits) {
        // The loop runs to the longer length and treats missing units as U+0000. For example, "ab"
        // against "abc" reaches i = 2, where 0 < 'c', and returns -1. Order is by the lowered unit
        // values, not by any locale.
        size_t n = a.size() > b.size() ? a.size() : b.size();
        for (size_t i = 0; i < n; ++i) {
            char16_t x = LowerUnit(i < a.size() ? a[i] : 0);
            char16_t y = LowerUnit(i < b.size() ? b[i] : 0);
            if (x != y) return x < y ? -1 : 1;
        }
        return 0;
    }
    // The other modes ignore case through CompareStringW, in either the user's locale or a fixed
    // locale identifier. A failed call returns 0, which maps to equal.
    LCID locale = mode == CompareMode::UserLocaleIgnoreCase ? LOCALE_USER_DEFAULT : 1033;
    int r = CompareStringW(locale, NORM_IGNORECASE, AsWide(a.data()), Len(a.size()), AsWide(b.data()), Len(b.size()));
    return r == CSTR_LESS_THAN ? -1 : r == CSTR_GREATER_THAN ? 1 : 0;
}

bool UserLocaleFoldsAsciiCase() {
    static const bool folds = [] {
        LANGID language = PRIMARYLANGID(LANGIDFROMLCID(GetUserDefaultLCID()));
        if (language == LANG_TURKISH || language == LANG_AZERI) return false;
        // Every other locale must compare each ASCII letter equal to its upper-case form; 'a'
        // becomes 'A' by subtracting 32.
        for (wchar_t lower = L'a'; lower <= L'z'; ++lower) {
            wchar_t upper = static_cast<wchar_t>(lower - (L'a' - L'A'));
            if (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, &lower, 1, &upper, 1) != CSTR_EQUAL) return false;
        }
        return true;
    }();
    return folds;
}

unsigned AnsiCodePage() { return GetACP(); }
std::string WideToAnsi(std::u16string_view text) { return WideToCodePage(CP_ACP, text); }
std::u16string AnsiToWide(std::string_view bytes) { return CodePageToWide(CP_ACP, MB_PRECOMPOSED, bytes); }
std::string WideToUtf8(std::u16string_view text) { return WideToCodePage(CP_UTF8, text); }
std::u16string Utf8ToWide(std::string_view bytes) { return CodePageToWide(CP_UTF8, 0, bytes); }

bool WriteStdout(std::string_view bytes) { return WriteHandle(STD_OUTPUT_HANDLE, bytes); }
bool WriteStderr(std::string_view bytes) { return WriteHandle(STD_ERROR_HANDLE, bytes); }

// These are raw ticks; divide a difference by PerformanceFrequency to get seconds.
int64_t PerformanceCounter() {
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return v.QuadPart;
}

int64_t PerformanceFrequency() {
    LARGE_INTEGER v;
    QueryPerformanceFrequency(&v);
    return v.QuadPart;
}

uint32_t TickCount() { return GetTickCount(); }

bool GetEnvironment(std::u16string_view name, std::u16string& value) {
    std::u16string key(name);
    // The first call asks for the size including the terminator. An existing empty variable
    // answers 1, so 0 means an error.
    DWORD size = GetEnvironmentVariableW(AsWide(key.c_str()), nullptr, 0);
    if (size == 0) {
        // Only a missing variable reports false; a zero size with any other error is taken as a
        // present, empty variable.
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
        value.clear();
        return true;
    }
    value.assign(size, u'\0');
    DWORD got = GetEnvironmentVariableW(AsWide(key.c_str()), AsWide(value.data()), size);
    // On success the second call returns the length without the terminator: for "abc", size is 4
    // and got is 3. If the variable grew between the calls, got is the new needed size, not below
    // size, and the value is left empty.
    value.resize(got < size ? got : 0);
    return true;
}

bool File::Open(std::u16string_view path, FileAccess access) {
    // Any handle already held is closed first, so one File never owns two handles.
    Close();
    std::u16string p(path);
    // Append access without FILE_WRITE_DATA: the system puts every write at
    // the end of the file, wherever the handle's position stands.
    DWORD rights = access == FileAccess::Read     ? GENERIC_READ
                   : access == FileAccess::Append ? GENERIC_READ | FILE_APPEND_DATA
                                                  : GENERIC_READ | GENERIC_WRITE;
    // Read needs an existing file, and Append creates a missing file while keeping existing
    // contents. Any other access creates the file or truncates it to empty.
    DWORD disposition = access == FileAccess::Read ? OPEN_EXISTING : access == FileAccess::Append ? OPEN_ALWAYS : CREATE_ALWAYS;
    // The share modes let other handles read, write, rename or delete the file while this one is
    // open.
    HANDLE h = CreateFileW(AsWide(p.c_str()), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    handle_ = reinterpret_cast<intptr_t>(h);
    // Write takes the append lock only when this flag is set.
    appending_ = access == FileAccess::Append;
    return true;
}

int64_t File::Read(void* buffer, uint32_t bytes) {
    if (handle_ == kClosed) return -1;
    DWORD got = 0;
    if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, bytes, &got, nullptr)) return -1;
    // Zero bytes with success means the end of the file was reached.
    return got;
}

bool File::Write(const void* bytes, size_t count) {
    if (handle_ == kClosed) return false;
    // An empty write succeeds without touching the file or taking the lock.
    if (count == 0) return true;
    HANDLE h = reinterpret_cast<HANDLE>(handle_);
    // A file system without locks still gets the write, unserialised.
    OVERLAPPED lock{};
    lock.Offset = kAppendLockLow;
    lock.OffsetHigh = kAppendLockHigh;
    // Without LOCKFILE_FAIL_IMMEDIATELY, LockFileEx waits until another appender releases the
    // byte. This serialises whole writes across processes.
    bool locked = appending_ && LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lock);
    bool written = WriteAll(h, static_cast<const char*>(bytes), count);
    // The write's error code is saved before unlocking and restored afterwards, so LastSystemError
    // reports the write and not UnlockFileEx.
    DWORD error = GetLastError();
    if (locked) UnlockFileEx(h, 0, 1, 0, &lock);
    SetLastError(error);
    return written;
}

int64_t File::Seek(int64_t offset, SeekOrigin origin) {
    if (handle_ == kClosed) return -1;
    LARGE_INTEGER distance, result;
    distance.QuadPart = offset;
    DWORD method = origin == SeekOrigin::Begin ? FILE_BEGIN : origin == SeekOrigin::Current ? FILE_CURRENT : FILE_END;
    if (!SetFilePointerEx(reinterpret_cast<HANDLE>(handle_), distance, &result, method)) return -1;
    // The result is the new position measured from the start of the file, whatever the origin.
    return result.QuadPart;
}

int64_t File::Size() const {
    LARGE_INTEGER size;
    if (handle_ == kClosed || !GetFileSizeEx(reinterpret_cast<HANDLE>(handle_), &size)) return -1;
    return size.QuadPart;
}

bool File::Flush() { return handle_ != kClosed && FlushFileBuffers(reinterpret_cast<HANDLE>(handle_)); }

void File::Close() {
    if (handle_ != kClosed) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kClosed;
    // After Close the object holds no handle and will not take the append lock until a later Open
    // sets it again.
    appending_ = false;
}

uint32_t LastSystemError() { return GetLastError(); }

// This tells whether the byte starts a two-byte character in the system's ANSI code page.
bool IsAnsiLeadByte(uint8_t byte) { return IsDBCSLeadByte(byte); }

}  // namespace korvex::platform
