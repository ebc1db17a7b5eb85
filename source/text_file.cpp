#include "source/text_file.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

namespace korvex {

namespace {

// Whether bytes look like UTF-8: well-formed lead and continuation bytes and
// at least one multi-byte sequence (plain ASCII stays ANSI). Fed in chunks; a
// sequence cut off by the end of the scanned bytes counts as valid.
class Utf8Test {
public:
    void Scan(const uint8_t* bytes, size_t count) {
        for (size_t i = 0; i < count && !bad_; ++i) {
            uint8_t b = bytes[i];
            if (pending_ > 0) {
                bad_ = b < 0x80 || b > 0xBF;
                --pending_;
            } else if (b >= 0x80) {
                pending_ = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
                bad_ = pending_ == 0;
                multiByte_ = true;
            }
        }
    }
    bool Positive() const { return multiByte_ && !bad_; }

private:
    int pending_ = 0;
    bool multiByte_ = false;
    bool bad_ = false;
};

bool ScanWholeFile(const Text& path, Utf8Test& result) {
    platform::ReadFile file;
    if (!file.Open(path.view())) return false;
    auto chunk = std::make_unique<uint8_t[]>(TextFile::kBufferSize);
    Utf8Test test;
    int64_t n;
    while ((n = file.Read(chunk.get(), TextFile::kBufferSize)) > 0) test.Scan(chunk.get(), static_cast<size_t>(n));
    if (n < 0) return false;
    result = test;
    return true;
}

bool StartsWith(const uint8_t* bytes, size_t count, std::initializer_list<uint8_t> mark) {
    return count >= mark.size() && std::equal(mark.begin(), mark.end(), bytes);
}

}  // namespace

bool TextFile::Open(const Text& path, uint32_t flags) {
    Close();
    // The system would stop at a NUL and open some other file.
    if (path.view().find(u'\0') != std::u16string_view::npos || !file_.Open(path.view())) return false;
    if (!buffer_) buffer_ = std::make_unique<uint8_t[]>(kBufferSize);
    flags_ = flags;
    // Fills the buffer as far as the file goes; detection works on it and
    // reading then continues from it.
    Ensure(kBufferSize);
    if (failed_) {
        Close();
        return false;
    }
    DetectEncoding(path);
    pos_ = bomLength_;
    return true;
}

void TextFile::Close() {
    file_.Close();
    fill_ = pos_ = 0;
    bufferStart_ = 0;
    atEnd_ = failed_ = false;
    encoding_ = TextEncoding::Ansi;
    bomLength_ = 0;
}

void TextFile::DetectEncoding(const Text& path) {
    if (IsBinary()) return;
    bool preset = true;
    if (flags_ & kTextUtf16Le) encoding_ = TextEncoding::Utf16Le;
    else if (flags_ & kTextUtf16Be) encoding_ = TextEncoding::Utf16Be;
    else if (flags_ & (kTextUtf8WithBom | kTextUtf8NoBom)) encoding_ = TextEncoding::Utf8;
    else preset = false;

    const uint8_t* head = buffer_.get();
    if (StartsWith(head, fill_, {0xFF, 0xFE})) {
        encoding_ = TextEncoding::Utf16Le;
        bomLength_ = 2;
    } else if (StartsWith(head, fill_, {0xFE, 0xFF})) {
        encoding_ = TextEncoding::Utf16Be;
        bomLength_ = 2;
    } else if (StartsWith(head, fill_, {0xEF, 0xBB, 0xBF})) {
        encoding_ = TextEncoding::Utf8;
        bomLength_ = 3;
    } else if (!preset && fill_ > 0) {
        // The full check scans the file through a second handle, so the
        // buffer keeps the start of the file for reading.
        Utf8Test test;
        bool wholeFile = (flags_ & kTextFullUtf8Check) && fill_ == kBufferSize && ScanWholeFile(path, test);
        if (!wholeFile) test.Scan(head, fill_);
        if (test.Positive()) encoding_ = TextEncoding::Utf8;
    }
}

bool TextFile::Ensure(size_t count) {
    while (fill_ - pos_ < count) {
        if (atEnd_) return false;
        // Keep the unread tail (a CR waiting for its LF, half a UTF-16 unit)
        // and fill the rest of the buffer behind it.
        size_t keep = fill_ - pos_;
        std::memmove(buffer_.get(), buffer_.get() + pos_, keep);
        bufferStart_ += static_cast<int64_t>(pos_);
        fill_ = keep;
        pos_ = 0;
        int64_t n = file_.Read(buffer_.get() + fill_, static_cast<uint32_t>(kBufferSize - fill_));
        if (n <= 0) {
            atEnd_ = true;
            failed_ = n < 0;
            return false;
        }
        fill_ += static_cast<size_t>(n);
    }
    return true;
}

TextFile::ReadResult TextFile::ReadLine(Text& line) {
    line.Clear();
    if (!IsOpen() || failed_) return ReadResult::Failed;
    ReadResult result = encoding_ == TextEncoding::Utf16Le || encoding_ == TextEncoding::Utf16Be
                            ? ReadUtf16Line(line)
                            : ReadNarrowLine(line);
    return failed_ ? ReadResult::Failed : result;
}

TextFile::ReadResult TextFile::ReadNarrowLine(Text& line) {
    std::string bytes;
    bool readAny = false;
    while (Ensure(1)) {
        readAny = true;
        const uint8_t* begin = buffer_.get() + pos_;
        const uint8_t* end = buffer_.get() + fill_;
        const uint8_t* stop = std::find_if(begin, end, [](uint8_t b) { return b == '\r' || b == '\n'; });
        bytes.append(reinterpret_cast<const char*>(begin), static_cast<size_t>(stop - begin));
        pos_ += static_cast<size_t>(stop - begin);
        if (stop == end) continue;
        ++pos_;
        if (*stop == '\r' && Ensure(1) && buffer_[pos_] == '\n') ++pos_;
        break;
    }
    if (!readAny) return ReadResult::EndOfFile;
    line = Text(encoding_ == TextEncoding::Utf8 ? platform::Utf8ToWide(bytes) : platform::AnsiToWide(bytes));
    return ReadResult::Line;
}

char16_t TextFile::UnitAt(size_t offset) const {
    uint8_t first = buffer_[offset], second = buffer_[offset + 1];
    return encoding_ == TextEncoding::Utf16Le ? static_cast<char16_t>(first | second << 8)
                                              : static_cast<char16_t>(first << 8 | second);
}

// A last odd byte is no unit and is left unread.
TextFile::ReadResult TextFile::ReadUtf16Line(Text& line) {
    std::u16string units;
    bool readAny = false;
    while (Ensure(2)) {
        readAny = true;
        char16_t unit = UnitAt(pos_);
        pos_ += 2;
        if (unit == u'\n') break;
        if (unit == u'\r') {
            if (Ensure(2) && UnitAt(pos_) == u'\n') pos_ += 2;
            break;
        }
        units += unit;
    }
    if (!readAny) return ReadResult::EndOfFile;
    line = Text(units);
    return ReadResult::Line;
}

}  // namespace korvex
