// TextFile: a file read as text through a 64 KiB buffer, its encoding told by
// its byte-order mark or by a UTF-8 test. The script reader and the file
// built-ins both read through it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/platform.h"
#include "value/text.h"

namespace korvex {

enum class TextEncoding { Ansi, Utf16Le, Utf16Be, Utf8 };

// Open flags, the same bits as the file built-ins' open mode. Bits that do
// not concern reading are simply not listed here yet.
enum TextFileFlag : uint32_t {
    kTextRead = 0,
    kTextBinary = 16,            // raw bytes: no detection, no BOM
    kTextUtf16Le = 32,           // forced encodings; a BOM in the file still wins
    kTextUtf16Be = 64,
    kTextUtf8WithBom = 128,
    kTextUtf8NoBom = 256,
    kTextFullUtf8Check = 16384,  // test the whole file for UTF-8, not only its first 64 KiB
};

class TextFile {
public:
    static constexpr size_t kBufferSize = 65536;

    enum class ReadResult { Line, EndOfFile, Failed };

    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Opens for reading and detects the encoding; false when the file cannot
    // be opened or read (a directory, for one).
    bool Open(const Text& path, uint32_t flags = kTextRead);
    void Close();
    bool IsOpen() const { return file_.IsOpen(); }

    // The next line without its break. CR, LF and CR LF each end a line; a
    // last line without a break is still a line. Failed when the system
    // refuses a read; the lines before it were complete.
    ReadResult ReadLine(Text& line);

    TextEncoding Encoding() const { return encoding_; }
    uint32_t BomLength() const { return bomLength_; }
    bool IsBinary() const { return (flags_ & kTextBinary) != 0; }
    // Byte offset in the file of the next unread byte.
    int64_t Position() const { return bufferStart_ + static_cast<int64_t>(pos_); }

private:
    // Makes at least `count` unread bytes available in the buffer; false at
    // the end of the file or on a failed read.
    bool Ensure(size_t count);
    void DetectEncoding(const Text& path);
    ReadResult ReadNarrowLine(Text& line);
    ReadResult ReadUtf16Line(Text& line);
    char16_t UnitAt(size_t offset) const;

    platform::ReadFile file_;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t fill_ = 0;
    size_t pos_ = 0;
    int64_t bufferStart_ = 0;  // file offset of buffer_[0]
    bool atEnd_ = false;
    bool failed_ = false;
    uint32_t flags_ = kTextRead;
    TextEncoding encoding_ = TextEncoding::Ansi;
    uint32_t bomLength_ = 0;
};

}  // namespace korvex
