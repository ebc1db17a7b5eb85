// TextWriter: the write side of a TextFile. Bytes, and text encoded a slice
// at a time, collect in a 64 KiB buffer that goes to the file when it fills
// and on Flush, so many small writes cost few system calls and a long text is
// never held a second time in encoded form.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/platform.h"

namespace korvex {

enum class TextEncoding;  // source/text_file.h

class TextWriter {
public:
    static constexpr size_t kBufferSize = 65536;

    explicit TextWriter(platform::File& file) : file_(file) {}
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // Starts collecting bytes for file offset `position`, where the system's
    // file position stands; nothing may be pending.
    void Start(int64_t position);
    bool WriteBytes(std::span<const uint8_t> bytes);
    // ANSI and UTF-8 through the system's converters, UTF-16 unit by unit.
    bool WriteText(std::u16string_view text, TextEncoding encoding);
    // Hands the buffered bytes to the system. When it refuses them they are
    // dropped, and the position follows the system's.
    bool Flush();

    // The file offset of the next byte written.
    int64_t Position() const { return start_ + static_cast<int64_t>(fill_); }
    bool HasPending() const { return fill_ > 0; }

private:
    bool Resync();

    platform::File& file_;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t fill_ = 0;
    int64_t start_ = 0;  // file offset of buffer_[0]
};

}  // namespace korvex
