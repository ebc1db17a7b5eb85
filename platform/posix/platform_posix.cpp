// POSIX backend of the platform layer, for the native test build of the core.
// It covers only what the core needs; "ANSI" is Windows-1252's Latin-1 subset.
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cwctype>

#include "value/text.h"

namespace korvex::platform {

// Maps through towlower in the process's current C locale; in the default C locale only ASCII
// letters change.
char16_t LowerUnit(char16_t unit) {
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(unit)));
}

char16_t UpperUnit(char16_t unit) {
    return static_cast<char16_t>(std::towupper(static_cast<wint_t>(unit)));
}

// Compares unit by unit, padding the shorter text with 0 so a prefix sorts first: "ab" against
// "abc" sets 0 against 'c' and gives -1. A text ending in a 0 unit therefore equals the same text
// without it. Units are lowered in LowerCaseUnits mode or when either unit is below 0x80, so two
// non-ASCII units compare raw in the other modes.
int CompareText(std::u16string_view a, std::u16string_view b, CompareMode mode) {
    size_t n = a.size() > b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        char16_t x = i < a.size() ? a[i] : 0;
        char16_t y = i < b.size() ? b[i] : 0;
        if (mode == CompareMode::LowerCaseUnits || x < 0x80 || y < 0x80) {
            x = LowerUnit(x);
            y = LowerUnit(y);
        }
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// CompareText above folds ASCII in every mode.
bool UserLocaleFoldsAsciiCase() { return true; }

unsigned AnsiCodePage() { return 1252; }

std::string WideToAnsi(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    // A unit below 0x100 becomes the byte of the same value and any other becomes '?': 0xE9 gives
    // byte 0xE9, 0x4E2D gives '?'.
    for (char16_t c : text) out += c < 0x100 ? static_cast<char>(c) : '?';
    return out;
}

std::u16string AnsiToWide(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    // Goes through unsigned char so bytes from 0x80 up are not sign-extended: byte 0xE9 gives unit
    // 0xE9, not 0xFFE9.
    for (char c : bytes) out += static_cast<char16_t>(static_cast<unsigned char>(c));
    return out;
}

std::string WideToUtf8(std::u16string_view text) { return Text(text).ToUtf8(); }

std::u16string Utf8ToWide(std::string_view bytes) { return std::u16string(Text::FromUtf8(bytes).view()); }

// Loops because write may take fewer bytes than asked; a 0 or negative return ends with false, an
// interrupted call included.
static bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool WriteStdout(std::string_view bytes) { return WriteAll(1, bytes); }
bool WriteStderr(std::string_view bytes) { return WriteAll(2, bytes); }

int64_t PerformanceCounter() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t PerformanceFrequency() { return 1000000000; }

// Truncation to 32 bits makes the milliseconds wrap after 2^32, about 49.7 days.
uint32_t TickCount() { return static_cast<uint32_t>(PerformanceCounter() / 1000000); }

bool GetEnvironment(std::u16string_view name, std::u16string& value) {
    const char* v = std::getenv(WideToUtf8(name).c_str());
    if (!v) return false;
    value = Utf8ToWide(v);
    return true;
}

bool File::Open(std::u16string_view path, FileAccess access) {
    // Closes any file already open, so one File never holds two descriptors.
    Close();
    // Read needs the file to exist; Append and Write create it, Write truncates it, and O_APPEND
    // sends every write to the current end.
    int flags = access == FileAccess::Read     ? O_RDONLY
                : access == FileAccess::Append ? O_RDWR | O_CREAT | O_APPEND
                                               : O_RDWR | O_CREAT | O_TRUNC;
    // The process umask reduces 0666; O_CLOEXEC keeps the descriptor from being inherited by
    // programs the process executes.
    int fd = ::open(WideToUtf8(path).c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    handle_ = fd;
    return true;
}

int64_t File::Read(void* buffer, uint32_t bytes) {
    if (handle_ == kClosed) return -1;
    ssize_t n = ::read(static_cast<int>(handle_), buffer, bytes);
    return n < 0 ? -1 : n;
}

bool File::Write(const void* bytes, size_t count) {
    return handle_ != kClosed && WriteAll(static_cast<int>(handle_), {static_cast<const char*>(bytes), count});
}

int64_t File::Seek(int64_t offset, SeekOrigin origin) {
    if (handle_ == kClosed) return -1;
    int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    off_t result = ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), whence);
    return result < 0 ? -1 : static_cast<int64_t>(result);
}

int64_t File::Size() const {
    struct stat info {};
    if (handle_ == kClosed || ::fstat(static_cast<int>(handle_), &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

bool File::Flush() { return handle_ != kClosed && ::fsync(static_cast<int>(handle_)) == 0; }

void File::Close() {
    // Any close error is ignored; the handle is reset either way, so Close can be called twice.
    if (handle_ != kClosed) ::close(static_cast<int>(handle_));
    handle_ = kClosed;
}

uint32_t LastSystemError() { return static_cast<uint32_t>(errno); }

// The test build's ANSI is a single-byte code page.
bool IsAnsiLeadByte(uint8_t) { return false; }

}  // namespace korvex::platform
