#include "source/text_file.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "source/text_writer.h"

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
    platform::File file;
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
    openError_ = 0;
    // The system would stop at a NUL and open some other file.
    if (path.view().find(u'\0') != std::u16string_view::npos) {
        openError_ = kInvalidNameError;
        return false;
    }
    platform::FileAccess access = flags & kTextAppend  ? platform::FileAccess::Append
                                  : flags & kTextWrite ? platform::FileAccess::Write
                                                       : platform::FileAccess::Read;
    if (!file_.Open(path.view(), access)) {
        openError_ = platform::LastSystemError();
        return false;
    }
    flags_ = flags;
    bool appending = access == platform::FileAccess::Append;
    bool opened;
    if (access == platform::FileAccess::Write || (appending && file_.Size() == 0)) {
        opened = StartNewText();
    } else {
        // Fills the buffer as far as the file goes; detection works on it and
        // reading then continues from it.
        Ensure(kBufferSize);
        opened = !failed_;
        if (opened) {
            DetectEncoding(path, appending ? flags & (kTextUtf16Le | kTextUtf16Be) : flags);
            pos_ = bomLength_;
        }
        if (opened && appending) {
            // An appender starts at the end and may never read: its buffer goes.
            int64_t size = file_.Seek(0, platform::SeekOrigin::End);
            opened = size >= 0;
            DropBuffer(size);
            buffer_.reset();
            capacity_ = 0;
        }
    }
    if (opened) return true;
    openError_ = platform::LastSystemError();
    Close();
    return false;
}

// A file that starts empty gets the encoding the flags ask for, and its BOM.
bool TextFile::StartNewText() {
    static constexpr uint8_t kUtf16Le[] = {0xFF, 0xFE}, kUtf16Be[] = {0xFE, 0xFF}, kUtf8[] = {0xEF, 0xBB, 0xBF};
    std::span<const uint8_t> bom;
    if (IsBinary()) {
        encoding_ = TextEncoding::Ansi;
    } else if (flags_ & kTextUtf16Le) {
        encoding_ = TextEncoding::Utf16Le;
        bom = kUtf16Le;
    } else if (flags_ & kTextUtf16Be) {
        encoding_ = TextEncoding::Utf16Be;
        bom = kUtf16Be;
    } else if (flags_ & kTextUtf8WithBom) {
        encoding_ = TextEncoding::Utf8;
        bom = kUtf8;
    } else {
        encoding_ = flags_ & kTextUtf8NoBom ? TextEncoding::Utf8 : TextEncoding::Ansi;
    }
    bomLength_ = static_cast<uint32_t>(bom.size());
    DropBuffer(0);
    return bom.empty() || WriteBytes(bom);
}

void TextFile::Close() {
    file_.Close();
    DropBuffer(0);
    flags_ = kTextRead;
    encoding_ = TextEncoding::Ansi;
    bomLength_ = 0;
}

void TextFile::DropBuffer(int64_t position) {
    fill_ = pos_ = 0;
    bufferStart_ = position;
    atEnd_ = failed_ = false;
}

void TextFile::DetectEncoding(const Text& path, uint32_t presets) {
    if (IsBinary()) return;
    bool preset = true;
    if (presets & kTextUtf16Le) encoding_ = TextEncoding::Utf16Le;
    else if (presets & kTextUtf16Be) encoding_ = TextEncoding::Utf16Be;
    else if (presets & (kTextUtf8WithBom | kTextUtf8NoBom)) encoding_ = TextEncoding::Utf8;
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

// Sized to the file when it is small; a file that grows meanwhile is still
// read whole, a buffer at a time.
void TextFile::AllocateBuffer() {
    int64_t size = file_.Size();
    capacity_ = size < 0 || size >= static_cast<int64_t>(kBufferSize) ? kBufferSize
                                                                       : std::max(static_cast<size_t>(size), kSmallBufferSize);
    buffer_ = std::make_unique<uint8_t[]>(capacity_);
}

bool TextFile::Ensure(size_t count) {
    if (!buffer_) AllocateBuffer();
    count = std::min(count, capacity_);
    while (fill_ - pos_ < count) {
        if (atEnd_) return false;
        // Keep the unread tail (a CR waiting for its LF, half a UTF-16 unit)
        // and fill the rest of the buffer behind it.
        size_t keep = fill_ - pos_;
        std::memmove(buffer_.get(), buffer_.get() + pos_, keep);
        bufferStart_ += static_cast<int64_t>(pos_);
        fill_ = keep;
        pos_ = 0;
        int64_t n = file_.Read(buffer_.get() + fill_, static_cast<uint32_t>(capacity_ - fill_));
        if (n <= 0) {
            atEnd_ = true;
            failed_ = n < 0;
            return false;
        }
        fill_ += static_cast<size_t>(n);
    }
    return true;
}

bool TextFile::BeginRead() {
    if (!IsOpen() || failed_) return false;
    atEnd_ = false;
    return true;
}

bool TextFile::BeginWrite() {
    if (!IsOpen() || !IsWritable()) return false;
    int64_t position = Position();
    // The system stands at the end of the read-ahead, not at the position; an
    // append goes to the end of the file wherever the system stands.
    if (fill_ > 0 && !IsAppending() && file_.Seek(position, platform::SeekOrigin::Begin) < 0) return false;
    DropBuffer(position);
    return true;
}

bool TextFile::EndWrite(int64_t written) {
    if (written >= 0 && !IsAppending()) {
        bufferStart_ += written;
        return true;
    }
    // An append lands wherever the end of the file then was; a refused write
    // may have left part of its bytes: either way the system knows the place.
    int64_t at = file_.Seek(0, platform::SeekOrigin::Current);
    if (at >= 0) bufferStart_ = at;
    return written >= 0;
}

// Writing nothing leaves the position where it is, also when appending.
bool TextFile::WriteText(std::u16string_view text, std::u16string_view end) {
    if (text.empty() && end.empty()) return IsWritable();
    return BeginWrite() && EndWrite(WriteEncodedText(file_, text, end, encoding_));
}

bool TextFile::WriteBytes(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return IsWritable();
    return BeginWrite() && EndWrite(file_.Write(bytes.data(), bytes.size()) ? static_cast<int64_t>(bytes.size()) : -1);
}

bool TextFile::Flush() { return IsOpen() && file_.Flush(); }

bool TextFile::Seek(int64_t offset, platform::SeekOrigin origin) {
    if (!IsOpen()) return false;
    int64_t target = offset;
    if (origin == platform::SeekOrigin::Current && __builtin_add_overflow(Position(), offset, &target)) return false;
    if (origin == platform::SeekOrigin::End) {
        int64_t size = file_.Size();
        if (size < 0 || __builtin_add_overflow(size, offset, &target)) return false;
    }
    if (target < 0) return false;
    if (target >= bufferStart_ && target - bufferStart_ <= static_cast<int64_t>(fill_)) {
        pos_ = static_cast<size_t>(target - bufferStart_);
        return true;
    }
    if (file_.Seek(target, platform::SeekOrigin::Begin) < 0) return false;
    DropBuffer(target);
    return true;
}

int64_t TextFile::BytesLeft() {
    if (!IsOpen()) return 0;
    int64_t size = file_.Size();
    return size > Position() ? size - Position() : 0;
}

TextFile::ReadResult TextFile::ReadLine(Text& line) {
    line.Clear();
    if (!BeginRead()) return ReadResult::Failed;
    ReadResult result = IsUtf16() ? ReadUtf16Line(line) : ReadNarrowLine(line);
    return failed_ ? ReadResult::Failed : result;
}

int64_t TextFile::ReadBytes(uint8_t* bytes, int64_t count) {
    if (!BeginRead()) return -1;
    int64_t done = 0;
    while (done < count) {
        if (pos_ == fill_ && count - done >= static_cast<int64_t>(kBufferSize) && !atEnd_) {
            // A large read goes straight to its destination.
            int64_t n = file_.Read(bytes + done, static_cast<uint32_t>(std::min<int64_t>(count - done, 1 << 30)));
            if (n <= 0) {
                atEnd_ = true;
                failed_ = n < 0;
                break;
            }
            DropBuffer(bufferStart_ + fill_ + n);
            done += n;
            continue;
        }
        if (!Ensure(1)) break;
        size_t take = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(fill_ - pos_), count - done));
        std::memcpy(bytes + done, buffer_.get() + pos_, take);
        pos_ += take;
        done += static_cast<int64_t>(take);
    }
    return failed_ ? -1 : done;
}

size_t TextFile::WholeCharacters(const uint8_t* bytes, size_t count) const {
    if (encoding_ == TextEncoding::Utf8) {
        // Back over the continuation bytes to the lead byte of the last sequence.
        size_t lead = count;
        while (lead > 0 && count - lead < 4 && (bytes[lead - 1] & 0xC0) == 0x80) --lead;
        if (lead == 0 || count - lead >= 4) return count;
        uint8_t b = bytes[lead - 1];
        size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return count - (lead - 1) < length ? lead - 1 : count;
    }
    size_t i = 0;
    while (i < count) {
        if (bytes[i] >= 0x80 && platform::IsAnsiLeadByte(bytes[i])) {
            if (i + 1 == count) return i;
            i += 2;
        } else {
            ++i;
        }
    }
    return count;
}

void TextFile::AppendConverted(const uint8_t* bytes, size_t count, Text& text) {
    if (IsUtf16()) {
        std::u16string units(count / 2, u'\0');
        for (size_t i = 0; i < units.size(); ++i) units[i] = UnitAt(bytes + 2 * i);
        text.Append(units);
        return;
    }
    AppendNarrow(std::string_view(reinterpret_cast<const char*>(bytes), count), text);
}

void TextFile::AppendNarrow(std::string_view narrow, Text& text) const {
    // ASCII reads the same in UTF-8 and in every ANSI code page: the common
    // line needs no converter.
    if (std::all_of(narrow.begin(), narrow.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; })) {
        text.AppendAscii(narrow);
        return;
    }
    text.Append(encoding_ == TextEncoding::Utf8 ? platform::Utf8ToWide(narrow) : platform::AnsiToWide(narrow));
}

int64_t TextFile::ReadText(int64_t count, Text& text) {
    text.Clear();
    if (!BeginRead()) return -1;
    const size_t unit = IsUtf16() ? 2 : 1;
    int64_t wanted = count > INT64_MAX / 2 ? INT64_MAX : count * static_cast<int64_t>(unit);
    // Never more than the file holds: a huge count on a small file costs nothing.
    // An estimate (UTF-8 gives fewer units than bytes): within the longest text.
    int64_t estimate = std::min(wanted, BytesLeft()) / static_cast<int64_t>(unit);
    text.Reserve(static_cast<size_t>(std::min<int64_t>(estimate, Text::kMaxLength)));
    int64_t done = 0;
    while (done < wanted && Ensure(unit)) {
        size_t take = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(fill_ - pos_), wanted - done));
        take -= take % unit;
        size_t use = IsUtf16() || done + static_cast<int64_t>(take) == wanted ? take : WholeCharacters(buffer_.get() + pos_, take);
        // Only the start of a character is buffered: fetch the rest, unless
        // the file ends first and the converter gets the piece as it is.
        if (use == 0 && Ensure(take + 1)) continue;
        if (use == 0) use = take;
        AppendConverted(buffer_.get() + pos_, use, text);
        pos_ += use;
        done += static_cast<int64_t>(use);
    }
    if (failed_) return -1;
    return done / static_cast<int64_t>(unit);
}

// A line that lies whole in the buffer is converted from there; only one
// that runs past the buffer is gathered first.
TextFile::ReadResult TextFile::ReadNarrowLine(Text& line) {
    std::string gathered;
    bool readAny = false;
    while (Ensure(1)) {
        readAny = true;
        const uint8_t* begin = buffer_.get() + pos_;
        const uint8_t* end = buffer_.get() + fill_;
        const uint8_t* stop = std::find_if(begin, end, [](uint8_t b) { return b == '\r' || b == '\n'; });
        std::string_view piece(reinterpret_cast<const char*>(begin), static_cast<size_t>(stop - begin));
        pos_ += piece.size();
        if (stop == end) {
            gathered.append(piece);
            continue;
        }
        if (!gathered.empty()) {
            gathered.append(piece);
            piece = gathered;
        }
        AppendNarrow(piece, line);
        ++pos_;
        // The break is looked at before Ensure may move the buffer's bytes.
        if (*stop == '\r' && Ensure(1) && buffer_[pos_] == '\n') ++pos_;
        return ReadResult::Line;
    }
    if (!readAny) return ReadResult::EndOfFile;
    AppendNarrow(gathered, line);
    return ReadResult::Line;
}

char16_t TextFile::UnitAt(const uint8_t* bytes) const {
    uint8_t first = bytes[0], second = bytes[1];
    return encoding_ == TextEncoding::Utf16Le ? static_cast<char16_t>(first | second << 8)
                                              : static_cast<char16_t>(first << 8 | second);
}

// A last odd byte is no unit and is left unread.
TextFile::ReadResult TextFile::ReadUtf16Line(Text& line) {
    std::u16string units;
    bool readAny = false;
    while (Ensure(2)) {
        readAny = true;
        char16_t unit = UnitAt(buffer_.get() + pos_);
        pos_ += 2;
        if (unit == u'\n') break;
        if (unit == u'\r') {
            if (Ensure(2) && UnitAt(buffer_.get() + pos_) == u'\n') pos_ += 2;
            break;
        }
        units += unit;
    }
    if (!readAny) return ReadResult::EndOfFile;
    line = Text(units);
    return ReadResult::Line;
}

}  // namespace korvex
