#include "source/text_writer.h"

#include <algorithm>
#include <string>

#include "source/text_file.h"

namespace korvex {

namespace {

// A slice never ends between the two halves of a surrogate pair, which the
// converters would each replace.
size_t SliceLength(std::u16string_view text) {
    if (text.size() <= kWriteSliceUnits) return text.size();
    char16_t last = text[kWriteSliceUnits - 1];
    return last >= 0xD800 && last < 0xDC00 ? kWriteSliceUnits - 1 : kWriteSliceUnits;
}

bool IsAscii(std::u16string_view text) {
    for (char16_t unit : text)
        if (unit >= 0x80) return false;
    return true;
}

void AppendEncoded(std::u16string_view text, TextEncoding encoding, std::string& out) {
    if (text.empty()) return;
    switch (encoding) {
    case TextEncoding::Ansi:
    case TextEncoding::Utf8: {
        // ASCII is itself in UTF-8 and in every ANSI code page, so the
        // common line needs no converter.
        if (IsAscii(text)) {
            out.append(text.begin(), text.end());
            break;
        }
        std::string bytes = encoding == TextEncoding::Ansi ? platform::WideToAnsi(text) : platform::WideToUtf8(text);
        if (out.empty()) out = std::move(bytes);
        else out += bytes;
        break;
    }
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: {
        bool big = encoding == TextEncoding::Utf16Be;
        size_t at = out.size();
        out.resize(at + text.size() * 2);
        for (size_t i = 0; i < text.size(); ++i) {
            out[at + 2 * i + (big ? 1 : 0)] = static_cast<char>(text[i] & 0xFF);
            out[at + 2 * i + (big ? 0 : 1)] = static_cast<char>(text[i] >> 8);
        }
        break;
    }
    }
}

}  // namespace

int64_t WriteEncodedText(platform::File& file, std::u16string_view text, std::u16string_view end, TextEncoding encoding) {
    // The common line, ASCII with its break, is encoded on the stack: no heap
    // block for each line written.
    char line[512];
    if ((encoding == TextEncoding::Ansi || encoding == TextEncoding::Utf8) && text.size() + end.size() <= sizeof line &&
        IsAscii(text) && IsAscii(end)) {
        char* at = std::copy(text.begin(), text.end(), line);
        at = std::copy(end.begin(), end.end(), at);
        size_t count = static_cast<size_t>(at - line);
        return file.Write(line, count) ? static_cast<int64_t>(count) : -1;
    }
    std::string bytes;
    int64_t written = 0;
    do {
        std::u16string_view slice = text.substr(0, SliceLength(text));
        text.remove_prefix(slice.size());
        bytes.clear();
        AppendEncoded(slice, encoding, bytes);
        if (text.empty()) AppendEncoded(end, encoding, bytes);
        if (!file.Write(bytes.data(), bytes.size())) return -1;
        written += static_cast<int64_t>(bytes.size());
    } while (!text.empty());
    return written;
}

}  // namespace korvex
