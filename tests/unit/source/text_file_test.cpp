/*
 * Checks how TextFile reads files. It picks the encoding from a BOM, from the content or from
 * flags, and it splits lines on CR, LF and CRLF. It copes with breaks and long lines that span
 * buffer refills, with an odd trailing UTF-16 byte, with paths it must not open, and with a file
 * that grows after opening. Each test writes its fixture bytes into a TempDir. ReadAll opens a
 * file and collects the detected encoding, the BOM length and every line until ReadLine stops
 * returning Line.
 */
#include "source/text_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/unit/source/temp_dir.h"

using korvex::Text;
using korvex::TextEncoding;
using korvex::TextFile;
using korvex::testing::TempDir;

namespace {

// Prefixes the BOM for the chosen byte order, then emits each unit's two bytes in that order; for
// example U+00E9 becomes E9 00 little-endian or 00 E9 big-endian.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

struct FileContents {
    bool opened = false;
    TextEncoding encoding = TextEncoding::Ansi;
    uint32_t bomLength = 0;
    std::vector<std::u16string> lines;
};

// When Open fails, only opened is set and the other fields keep their defaults. Reading stops at
// the first result that is not Line.
FileContents ReadAll(const Text& path, uint32_t flags = korvex::kTextRead) {
    FileContents out;
    TextFile file;
    out.opened = file.Open(path, flags);
    if (!out.opened) return out;
    out.encoding = file.Encoding();
    out.bomLength = file.BomLength();
    Text line;
    while (file.ReadLine(line) == TextFile::ReadResult::Line) out.lines.emplace_back(line.view());
    return out;
}

}  // namespace

TEST(TextFile, EveryEncodingGivesTheSameText) {
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
        uint32_t bomLength;
    };
    // Every case must decode to the same two lines. A CRLF or LF ends the first line, and the last
    // line has no break at all.
    const Case cases[] = {
        {"utf16le", Utf16Bytes(u"a \u00E9\r\nb", false), TextEncoding::Utf16Le, 2},
        {"utf16be", Utf16Bytes(u"a \u00E9\r\nb", true), TextEncoding::Utf16Be, 2},
        {"utf8bom", "\xEF\xBB\xBF" "a \xC3\xA9\r\nb", TextEncoding::Utf8, 3},
        {"utf8", "a \xC3\xA9\nb", TextEncoding::Utf8, 0},
        {"ansi", "a \xE9\nb", TextEncoding::Ansi, 0},  // the test build's ANSI is Latin-1
    };
    TempDir dir;
    for (const Case& c : cases) {
        FileContents got = ReadAll(dir.Write(c.name, c.bytes));
        ASSERT_TRUE(got.opened) << c.name;
        EXPECT_EQ(got.encoding, c.encoding) << c.name;
        EXPECT_EQ(got.bomLength, c.bomLength) << c.name;
        EXPECT_EQ(got.lines, (std::vector<std::u16string>{u"a \u00E9", u"b"})) << c.name;
    }
}

TEST(TextFile, LineBreaks) {
    struct Case {
        std::string bytes;
        std::vector<std::u16string> lines;
    };
    // A trailing break adds no empty last line, and an empty file gives no lines. In "\r\r\n\n" a
    // lone CR, a CRLF and an LF each end one empty line. In "a\n\rb" an LF followed by a CR is two
    // breaks, not one pair.
    const Case cases[] = {
        {"", {}},
        {"a", {u"a"}},
        {"a\n", {u"a"}},
        {"a\r\nb\rc\nd", {u"a", u"b", u"c", u"d"}},
        {"\r\r\n\n", {u"", u"", u""}},
        {"a\n\rb", {u"a", u"", u"b"}},
        {std::string("a\0b\n", 4), {std::u16string(u"a\0b", 3)}},  // a NUL is an ordinary unit
    };
    TempDir dir;
    for (const Case& c : cases) {
        EXPECT_EQ(ReadAll(dir.Write("f", c.bytes)).lines, c.lines) << c.bytes;
        // Widens each byte to one UTF-16 unit and runs the same cases through the UTF-16 LE path;
        // the bytes are ASCII or NUL, so widening keeps their meaning.
        std::u16string wide(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(ReadAll(dir.Write("w", Utf16Bytes(wide, false))).lines, c.lines) << c.bytes;
    }
}

TEST(TextFile, BreaksAcrossTheBufferEdge) {
    TempDir dir;
    // With kBufferSize-1 bytes before it, the CR is the last byte of the first fill and the LF is
    // the first byte of the next. It must still count as one break, giving two lines and not
    // three.
    std::string first(TextFile::kBufferSize - 1, 'x');
    FileContents got = ReadAll(dir.Write("f", first + "\r\ny"));
    ASSERT_EQ(got.lines.size(), 2u);
    EXPECT_EQ(got.lines[0].size(), first.size());
    EXPECT_EQ(got.lines[1], u"y");

    // A line several buffers long comes back whole.
    std::string longLine(3 * TextFile::kBufferSize + 17, 'z');
    got = ReadAll(dir.Write("g", longLine + "\nend"));
    ASSERT_EQ(got.lines.size(), 2u);
    EXPECT_EQ(got.lines[0].size(), longLine.size());
}

TEST(TextFile, OddTrailingByteOfUtf16IsIgnored) {
    TempDir dir;
    // The five bytes are the BOM, the unit "a\0" and a lone 'b'; the lone byte is dropped. With
    // the BOM and a single byte left, there is no line at all.
    EXPECT_EQ(ReadAll(dir.Write("f", std::string("\xFF\xFE" "a\0b", 5))).lines, std::vector<std::u16string>{u"a"});
    EXPECT_TRUE(ReadAll(dir.Write("g", "\xFF\xFE" "a")).lines.empty());
}

TEST(TextFile, Utf8Detection) {
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t flags;
        TextEncoding encoding;
    };
    // These exactly kBufferSize ASCII bytes push the following é past the first buffer's worth. By
    // default only that first part is checked, so such a file stays ANSI unless kTextFullUtf8Check
    // is given. The shorter substr(1) head makes é straddle the edge, and the later 0xFF byte then
    // rules UTF-8 out.
    std::string asciiHead(TextFile::kBufferSize, 'a');
    const Case cases[] = {
        {"pure ASCII", "abc\n", korvex::kTextRead, TextEncoding::Ansi},
        {"bad continuation", "a\xC3(", korvex::kTextRead, TextEncoding::Ansi},
        {"overlong lead", "\xC0\xAF", korvex::kTextRead, TextEncoding::Ansi},
        {"four-byte", "\xF0\x9F\x98\x80", korvex::kTextRead, TextEncoding::Utf8},
        {"cut by the end", "ab\xE2\x82", korvex::kTextRead, TextEncoding::Utf8},
        {"beyond 64 KiB", asciiHead + "\xC3\xA9", korvex::kTextRead, TextEncoding::Ansi},
        {"beyond 64 KiB, full check", asciiHead + "\xC3\xA9", korvex::kTextFullUtf8Check, TextEncoding::Utf8},
        {"full check, bad later", asciiHead.substr(1) + "\xC3\xA9" "\xFF", korvex::kTextFullUtf8Check,
         TextEncoding::Ansi},
        {"forced UTF-16 LE", std::string("a\0", 2), korvex::kTextUtf16Le, TextEncoding::Utf16Le},
        {"forced UTF-8, BOM wins", "\xFE\xFF", korvex::kTextUtf8NoBom, TextEncoding::Utf16Be},
        {"binary skips detection", "\xEF\xBB\xBF\xC3\xA9", korvex::kTextBinary, TextEncoding::Ansi},
    };
    TempDir dir;
    for (const Case& c : cases) {
        FileContents got = ReadAll(dir.Write("f", c.bytes), c.flags);
        ASSERT_TRUE(got.opened) << c.what;
        EXPECT_EQ(got.encoding, c.encoding) << c.what;
    }
}

TEST(TextFile, CannotOpenMissingFileOrFolder) {
    TempDir dir;
    TextFile file;
    EXPECT_FALSE(file.Open(dir.PathText("missing.kvx")));
    // The folder itself is no file, so opening it fails as well.
    EXPECT_FALSE(file.Open(dir.PathText()));
    Text real = dir.Write("a.kvx", "x");
    Text withNul = real;
    // If the name were cut at the embedded NUL, it would name the existing a.kvx.
    withNul.Append(std::u16string_view(u"\0.txt", 5));  // must not open a.kvx
    EXPECT_FALSE(file.Open(withNul));
    EXPECT_FALSE(file.IsOpen());
}

// The file was read to its end at open, into a buffer sized to it; what
// another writer adds later, more than that buffer holds, is still read.
TEST(TextFile, FileGrownAfterOpenIsReadWhole) {
    TempDir dir;
    Text path = dir.Write("grows", "first\n");
    TextFile file;
    ASSERT_TRUE(file.Open(path));
    std::string more;
    // Appends 5000 CRLF lines after Open, far more than the few bytes the file held when opened.
    for (int i = 0; i < 5000; ++i) more += "line " + std::to_string(i) + "\r\n";
    std::ofstream(path.ToUtf8(), std::ios::binary | std::ios::app) << more;
    Text line, last;
    int lines = 0;
    for (; file.ReadLine(line) == TextFile::ReadResult::Line; ++lines) last = line;
    // One line from "first" plus the 5000 appended ones.
    EXPECT_EQ(lines, 5001);
    EXPECT_EQ(last, u"line 4999");
}
