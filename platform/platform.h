// The operating-system services the language core uses. The core (value/,
// source/, interp/) reaches the system only through these functions; the
// Win32 backend is the product, the POSIX backend serves the native test build.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvex::platform {

// ---- text comparison --------------------------------------------------------
enum class CompareMode {
    UserLocaleIgnoreCase,   // the user's locale, case ignored
    EnglishUSIgnoreCase,    // locale 1033, case ignored
    LowerCaseUnits,         // unit by unit through the C runtime's wide lower-case mapping
};
// Returns -1, 0 or 1. A failing system comparison counts as equal.
int CompareText(std::u16string_view a, std::u16string_view b, CompareMode mode);
// Whether UserLocaleIgnoreCase finds two texts of printable ASCII equal exactly
// when they are equal after folding the case of their letters. Turkish and
// Azeri, where i and I are two letters, do not; the answer is worked out
// once per process.
bool UserLocaleFoldsAsciiCase();
char16_t LowerUnit(char16_t unit);  // the C runtime's wide lower-case mapping
char16_t UpperUnit(char16_t unit);

// ---- code pages -------------------------------------------------------------
// The system's ANSI code page (936 under the test set-up, 1252 in the POSIX build).
unsigned AnsiCodePage();
std::string WideToAnsi(std::u16string_view text);
std::u16string AnsiToWide(std::string_view bytes);
std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view bytes);

// ---- standard streams -------------------------------------------------------
// Writes raw bytes; returns false when the stream is absent or the write fails.
bool WriteStdout(std::string_view bytes);
bool WriteStderr(std::string_view bytes);

// ---- clocks -----------------------------------------------------------------
int64_t PerformanceCounter();
int64_t PerformanceFrequency();
uint32_t TickCount();  // milliseconds, wrapping

// ---- environment ------------------------------------------------------------
// False when the variable does not exist.
bool GetEnvironment(std::u16string_view name, std::u16string& value);

// ---- files ------------------------------------------------------------------
// How File::Open opens: Read needs an existing file; Append opens it, or creates
// it, for reading and appending: every write goes to the end of the file as it
// is at that moment, after whatever other writers (other processes too) have
// added, wherever the position stands; Write creates it empty for reading and
// writing at the position.
enum class FileAccess { Read, Append, Write };
enum class SeekOrigin { Begin, Current, End };

// A plain file of raw bytes. Every open shares reading, writing and deleting
// with other openers.
class File {
public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { Close(); }

    bool Open(std::u16string_view path, FileAccess access = FileAccess::Read);
    // Returns the number of bytes read, 0 at the end, -1 on failure.
    int64_t Read(void* buffer, uint32_t bytes);
    // Hands the bytes to the system, in one write where the system takes them
    // in one; false unless every byte was written.
    bool Write(const void* bytes, size_t count);
    // Moves the system's file position; the new position, or -1 on failure
    // (a position before the start of the file is refused).
    int64_t Seek(int64_t offset, SeekOrigin origin);
    int64_t Size() const;  // -1 on failure
    bool Flush();          // through the system's caches to the disk
    bool IsOpen() const { return handle_ != kClosed; }
    void Close();

private:
    static constexpr intptr_t kClosed = -1;
    intptr_t handle_ = kClosed;
    bool appending_ = false;
};

// The system's code for why the last call failed (GetLastError, errno).
uint32_t LastSystemError();
// Whether `byte` opens a two-byte character in the ANSI code page.
bool IsAnsiLeadByte(uint8_t byte);

}  // namespace korvex::platform
