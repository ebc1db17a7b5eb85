// TextFile: a file read as text through a buffer of up to 64 KiB, its
// encoding told by its byte-order mark or by a UTF-8 test, and in the write
// modes written straight to the system (source/text_writer.h). The script
// reader and the file built-ins both use it. The read buffer is allocated by
// the first read and sized to the file, so a file that is only written, or a
// small one, does not cost a full buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/platform.h"
#include "value/text.h"

namespace korvex {

enum class TextEncoding { Ansi, Utf16Le, Utf16Be, Utf8 };

// Open flags, the same bits as the file built-ins' open mode.
enum TextFileFlag : uint32_t {
    kTextRead = 0,
    kTextAppend = 1,             // read, and write at the end of the file; created when missing (wins over write)
    kTextWrite = 2,              // read and write, emptied first
    kTextCreatePath = 8,         // the file built-ins create the missing folders first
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
    // The smallest read buffer, for files smaller than that.
    static constexpr size_t kSmallBufferSize = 4096;
    // What the system says of a name it cannot use (ERROR_INVALID_NAME).
    static constexpr uint32_t kInvalidNameError = 123;

    enum class ReadResult { Line, EndOfFile, Failed };

    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile() { Close(); }

    // Opens in the mode the flags give and settles the encoding. Reading, and
    // appending to a file with content, detect it (for appending, only the
    // UTF-16 flags preset it: text is added in the file's own encoding).
    // Writing, and appending to an empty file, take it from the flags (UTF-16
    // LE, UTF-16 BE, UTF-8 with BOM, UTF-8, else ANSI) and write its BOM at
    // once. Appending starts at the end of the file. False when the file
    // cannot be opened or read (a folder, for one); OpenError() then holds
    // the system's reason.
    bool Open(const Text& path, uint32_t flags = kTextRead);
    void Close();
    bool IsOpen() const { return file_.IsOpen(); }
    uint32_t OpenError() const { return openError_; }

    // The next line without its break. CR, LF and CR LF each end a line; a
    // last line without a break is still a line. Failed when the system
    // refuses a read; the lines before it were complete.
    ReadResult ReadLine(Text& line);
    // Reads up to `count` bytes as text in the file's encoding (for UTF-16,
    // `count` counts units); a character cut by the count is converted as the
    // converter does. Returns the units (UTF-16) or bytes read, -1 when the
    // system refused a read.
    int64_t ReadText(int64_t count, Text& text);
    // Reads up to `count` raw bytes; returns how many, -1 when the system
    // refused a read.
    int64_t ReadBytes(uint8_t* bytes, int64_t count);
    // Bytes from the position to the end of the file; 0 when not known.
    int64_t BytesLeft();

    bool IsWritable() const { return (flags_ & (kTextAppend | kTextWrite)) != 0; }
    bool IsAppending() const { return (flags_ & kTextAppend) != 0; }
    // Written before returning: at the position, or when appending at the end
    // of the file as it is then, wherever the position stood; the position
    // then follows the bytes written. `end` (a line break) goes in the same
    // write as the text. False when the file is not open for writing or the
    // system did not take every byte; the position then follows what it took.
    bool WriteText(std::u16string_view text, std::u16string_view end = {});
    bool WriteBytes(std::span<const uint8_t> bytes);
    // Has the system commit the file to disk.
    bool Flush();

    // Origin Begin, Current or End; the position counts bytes from the start
    // of the file, the BOM included. False when the target is before the
    // start or the system refuses it; the position is then unchanged.
    bool Seek(int64_t offset, platform::SeekOrigin origin);
    // Byte offset in the file of the next byte read or written.
    int64_t Position() const { return bufferStart_ + static_cast<int64_t>(pos_); }

    TextEncoding Encoding() const { return encoding_; }
    uint32_t BomLength() const { return bomLength_; }
    bool IsBinary() const { return (flags_ & kTextBinary) != 0; }
    bool IsUtf16() const { return encoding_ == TextEncoding::Utf16Le || encoding_ == TextEncoding::Utf16Be; }

private:
    // Makes at least `count` unread bytes available in the buffer (at most
    // what the buffer holds); false at the end of the file or on a failed read.
    bool Ensure(size_t count);
    void AllocateBuffer();
    // Every read asks the system again at the end of the file, which may
    // have grown since; a refused read stays refused until the next seek.
    bool BeginRead();
    // A write gives up the read-ahead first, and the system's position must
    // stand at the logical one; afterwards the position follows the write.
    bool BeginWrite();
    bool EndWrite(int64_t written);
    void DropBuffer(int64_t position);
    void DetectEncoding(const Text& path, uint32_t presets);
    bool StartNewText();
    ReadResult ReadNarrowLine(Text& line);
    ReadResult ReadUtf16Line(Text& line);
    char16_t UnitAt(const uint8_t* bytes) const;
    // How many of `count` bytes at `bytes` end on a character boundary.
    size_t WholeCharacters(const uint8_t* bytes, size_t count) const;
    void AppendConverted(const uint8_t* bytes, size_t count, Text& text);
    void AppendNarrow(std::string_view narrow, Text& text) const;

    platform::File file_;
    std::unique_ptr<uint8_t[]> buffer_;  // the read-ahead, none until the first read
    size_t capacity_ = 0;
    size_t fill_ = 0;
    size_t pos_ = 0;
    int64_t bufferStart_ = 0;  // file offset of buffer_[0]; the system stands at bufferStart_ + fill_
    bool atEnd_ = false;
    bool failed_ = false;
    uint32_t flags_ = kTextRead;
    uint32_t openError_ = 0;
    TextEncoding encoding_ = TextEncoding::Ansi;
    uint32_t bomLength_ = 0;
};

}  // namespace korvex
