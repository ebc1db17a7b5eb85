#include "source/text_writer.h"

#include <cstring>
#include <string>

#include "source/text_file.h"

namespace korvex {

namespace {

// Text is encoded this many units at a time; a slice never ends between the
// two halves of a surrogate pair, which the converters would each replace.
constexpr size_t kSliceUnits = 16384;

size_t SliceLength(std::u16string_view text) {
    if (text.size() <= kSliceUnits) return text.size();
    char16_t last = text[kSliceUnits - 1];
    return last >= 0xD800 && last < 0xDC00 ? kSliceUnits - 1 : kSliceUnits;
}

std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace

void TextWriter::Start(int64_t position) {
    start_ = position;
    fill_ = 0;
}

bool TextWriter::WriteBytes(std::span<const uint8_t> bytes) {
    if (fill_ + bytes.size() > kBufferSize && !Flush()) return false;
    if (bytes.size() >= kBufferSize) {  // nothing gained by copying it first
        if (!file_.Write(bytes.data(), bytes.size())) return Resync();
        start_ += static_cast<int64_t>(bytes.size());
        return true;
    }
    if (!buffer_) buffer_ = std::make_unique<uint8_t[]>(kBufferSize);
    std::memcpy(buffer_.get() + fill_, bytes.data(), bytes.size());
    fill_ += bytes.size();
    return true;
}

bool TextWriter::WriteText(std::u16string_view text, TextEncoding encoding) {
    std::string encoded;
    while (!text.empty()) {
        std::u16string_view slice = text.substr(0, SliceLength(text));
        text.remove_prefix(slice.size());
        switch (encoding) {
        case TextEncoding::Ansi: encoded = platform::WideToAnsi(slice); break;
        case TextEncoding::Utf8: encoded = platform::WideToUtf8(slice); break;
        case TextEncoding::Utf16Le:
        case TextEncoding::Utf16Be: {
            bool big = encoding == TextEncoding::Utf16Be;
            encoded.resize(slice.size() * 2);
            for (size_t i = 0; i < slice.size(); ++i) {
                encoded[2 * i + (big ? 1 : 0)] = static_cast<char>(slice[i] & 0xFF);
                encoded[2 * i + (big ? 0 : 1)] = static_cast<char>(slice[i] >> 8);
            }
            break;
        }
        }
        if (!WriteBytes(Bytes(encoded))) return false;
    }
    return true;
}

bool TextWriter::Flush() {
    if (fill_ == 0) return true;
    if (!file_.Write(buffer_.get(), fill_)) return Resync();
    Start(start_ + static_cast<int64_t>(fill_));
    return true;
}

// After a refused write some bytes may have reached the file: go on from
// where the system stands.
bool TextWriter::Resync() {
    int64_t at = file_.Seek(0, platform::SeekOrigin::Current);
    Start(at >= 0 ? at : start_);
    return false;
}

}  // namespace korvex
