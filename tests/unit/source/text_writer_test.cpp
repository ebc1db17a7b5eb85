// TextFile in the write modes: encodings and BOMs, round trips, mixing reads
// and writes, positioning, and reads sized by a count.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "source/text_file.h"
#include "tests/unit/source/temp_dir.h"

using korvex::Text;
using korvex::TextEncoding;
using korvex::TextFile;
using korvex::platform::SeekOrigin;
using korvex::testing::TempDir;
using namespace korvex;

namespace {

std::string FileBytes(const Text& path) {
    std::ifstream in(path.ToUtf8(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::u16string ReadWhole(const Text& path, uint32_t flags = kTextRead) {
    TextFile file;
    if (!file.Open(path, flags)) return u"<not opened>";
    Text text;
    file.ReadText(INT64_MAX, text);
    return std::u16string(text.view());
}

std::span<const uint8_t> Bytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

}  // namespace

TEST(TextFileWrite, EachEncodingWritesItsBomAndReadsBackExactly) {
    struct Case {
        const char* name;
        uint32_t flags;
        TextEncoding encoding;
        std::string bom;
        std::string a;  // how 'a' is written
        bool nonBmp;    // the test build's ANSI has no such characters
    };
    const std::string wideA("a\0", 2), bigA("\0a", 2);
    const Case cases[] = {
        {"ansi", kTextWrite, TextEncoding::Ansi, "", "a", false},
        {"utf16le", kTextWrite | kTextUtf16Le, TextEncoding::Utf16Le, "\xFF\xFE", wideA, true},
        {"utf16be", kTextWrite | kTextUtf16Be, TextEncoding::Utf16Be, "\xFE\xFF", bigA, true},
        {"utf8bom", kTextWrite | kTextUtf8WithBom, TextEncoding::Utf8, "\xEF\xBB\xBF", "a", true},
        {"utf8", kTextWrite | kTextUtf8NoBom, TextEncoding::Utf8, "", "a", true},
        {"append to nothing", kTextAppend | kTextUtf16Le, TextEncoding::Utf16Le, "\xFF\xFE", wideA, true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::u16string text = std::u16string(u"a\u00E9\0b\r\n", 6) + (c.nonBmp ? u"\U0001F600z" : u"z");
        Text path = dir.PathText(c.name);
        TextFile file;
        ASSERT_TRUE(file.Open(path, c.flags)) << c.name;
        EXPECT_EQ(file.Encoding(), c.encoding) << c.name;
        EXPECT_EQ(FileBytes(path), c.bom) << c.name << ": the BOM is on disk at once";
        ASSERT_TRUE(file.WriteText(text)) << c.name;
        ASSERT_TRUE(file.Close()) << c.name;
        EXPECT_EQ(FileBytes(path).substr(0, c.bom.size() + c.a.size()), c.bom + c.a) << c.name;
        // Detection finds the encoding again (é makes plain UTF-8 recognisable).
        EXPECT_EQ(ReadWhole(path), text) << c.name;
    }
}

TEST(TextFileWrite, BinaryKeepsEveryByte) {
    TempDir dir;
    Text path = dir.PathText("b");
    std::string bytes("\xEF\xBB\xBF\0\r\n\xFF", 7);
    TextFile file;
    ASSERT_TRUE(file.Open(path, kTextWrite | kTextBinary | kTextUtf16Le));  // binary: no BOM
    ASSERT_TRUE(file.WriteBytes(Bytes(bytes)));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(FileBytes(path), bytes);

    ASSERT_TRUE(file.Open(path, kTextBinary));
    std::vector<uint8_t> back(100);
    EXPECT_EQ(file.ReadBytes(back.data(), 100), 7);
    EXPECT_EQ(std::string(back.begin(), back.begin() + 7), bytes);
    EXPECT_EQ(file.ReadBytes(back.data(), 100), 0);
}

TEST(TextFileWrite, AppendingKeepsTheFilesOwnEncoding) {
    TempDir dir;
    // Asked for UTF-8 with BOM, an ANSI file gets ANSI text and no BOM.
    Text ansi = dir.Write("ansi", "caf\xE9\n");
    TextFile file;
    ASSERT_TRUE(file.Open(ansi, kTextAppend | kTextUtf8WithBom));
    EXPECT_EQ(file.Encoding(), TextEncoding::Ansi);
    EXPECT_EQ(file.Position(), 5);
    ASSERT_TRUE(file.WriteText(u"\u00E9"));
    file.Close();
    EXPECT_EQ(FileBytes(ansi), "caf\xE9\n\xE9");

    // A UTF-16 file without BOM can only be known from the flags.
    Text wide = dir.Write("wide", std::string("a\0", 2));
    ASSERT_TRUE(file.Open(wide, kTextAppend | kTextUtf16Le));
    ASSERT_TRUE(file.WriteText(u"b"));
    file.Close();
    EXPECT_EQ(FileBytes(wide), std::string("a\0b\0", 4));

    Text bom = dir.Write("bom", "\xEF\xBB\xBF" "x");
    ASSERT_TRUE(file.Open(bom, kTextAppend));
    ASSERT_TRUE(file.WriteText(u"\u00E9"));
    file.Close();
    EXPECT_EQ(FileBytes(bom), "\xEF\xBB\xBF" "x\xC3\xA9");
}

TEST(TextFileWrite, ReadsAndWritesMixAtTheLogicalPosition) {
    TempDir dir;
    Text path = dir.Write("mix", "line1\nline2\nline3\n");
    TextFile file;
    ASSERT_TRUE(file.Open(path, kTextAppend));
    EXPECT_EQ(file.Position(), 18);
    ASSERT_TRUE(file.Seek(0, SeekOrigin::Begin));
    Text line;
    ASSERT_EQ(file.ReadLine(line), TextFile::ReadResult::Line);
    EXPECT_EQ(line, u"line1");
    // The read-ahead holds the whole file; the write lands after line 1.
    ASSERT_TRUE(file.WriteText(u"LINE"));
    EXPECT_EQ(file.Position(), 10);
    ASSERT_EQ(file.ReadLine(line), TextFile::ReadResult::Line);
    EXPECT_EQ(line, u"2");
    ASSERT_TRUE(file.Seek(-1, SeekOrigin::End));
    ASSERT_TRUE(file.WriteText(u"!"));
    ASSERT_TRUE(file.Seek(-3, SeekOrigin::Current));
    ASSERT_EQ(file.ReadLine(line), TextFile::ReadResult::Line);
    EXPECT_EQ(line, u"e3!");
    file.Close();
    EXPECT_EQ(FileBytes(path), "line1\nLINE2\nline3!");
}

TEST(TextFileWrite, Positioning) {
    TempDir dir;
    Text path = dir.Write("p", "\xEF\xBB\xBF" "abc");
    TextFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_EQ(file.Position(), 3);  // reading starts after the BOM
    ASSERT_TRUE(file.Seek(0, SeekOrigin::Begin));
    EXPECT_EQ(file.Position(), 0);
    EXPECT_FALSE(file.Seek(-1, SeekOrigin::Begin));
    EXPECT_FALSE(file.Seek(-7, SeekOrigin::End));
    EXPECT_FALSE(file.Seek(INT64_MAX, SeekOrigin::End));
    EXPECT_EQ(file.Position(), 0);
    ASSERT_TRUE(file.Seek(4, SeekOrigin::Begin));
    Text text;
    EXPECT_EQ(file.ReadText(INT64_MAX, text), 2);
    EXPECT_EQ(text, u"bc");
    EXPECT_FALSE(file.WriteText(u"x")) << "opened for reading";
}

TEST(TextFileWrite, ReadTextCounts) {
    TempDir dir;
    TextFile file;
    Text text;
    // UTF-16 counts units; the others count bytes.
    ASSERT_TRUE(file.Open(dir.Write("w", std::string("\xFF\xFE" "a\0b\0c\0d\0", 10))));
    EXPECT_EQ(file.ReadText(3, text), 3);
    EXPECT_EQ(text, u"abc");
    ASSERT_TRUE(file.Open(dir.Write("u", "\xEF\xBB\xBF" "a\xC3\xA9z")));
    EXPECT_EQ(file.ReadText(2, text), 2);
    EXPECT_EQ(text, u"a\uFFFD");  // the count cut é: the converter's replacement
    EXPECT_EQ(file.ReadText(0, text), 0);
    // A huge count on a small file reserves only what the file holds.
    ASSERT_TRUE(file.Open(dir.Write("small", "tiny")));
    EXPECT_EQ(file.ReadText(2147483647, text), 4);
    EXPECT_EQ(text, u"tiny");
    EXPECT_LT(text.capacity(), 64u);
    EXPECT_EQ(file.ReadText(10, text), 0);
}

// Characters of one, two, three and four bytes straddle every buffer edge.
TEST(TextFileWrite, LongTextsSurviveBufferEdges) {
    std::u16string text;
    for (int i = 0; i < 60000; ++i) text += u"a\u00E9\u20AC\U0001F600";
    TempDir dir;
    for (uint32_t flags : {kTextUtf8NoBom, kTextUtf8WithBom, kTextUtf16Be}) {
        Text path = dir.PathText("long");
        TextFile file;
        ASSERT_TRUE(file.Open(path, kTextWrite | flags));
        for (size_t at = 0; at < text.size(); at += 70001) ASSERT_TRUE(file.WriteText(std::u16string_view(text).substr(at, 70001)));
        ASSERT_TRUE(file.Close());
        EXPECT_TRUE(ReadWhole(path) == text) << flags;

    }
    // UTF-16 read in odd-sized pieces joins up again.
    TextFile file;
    ASSERT_TRUE(file.Open(dir.PathText("long")));
    std::u16string pieces;
    Text piece;
    while (file.ReadText(32769, piece) > 0) pieces += piece.view();
    EXPECT_TRUE(pieces == text);
}

TEST(TextFileWrite, ManySmallWritesAndOneLargeOne) {
    TempDir dir;
    Text path = dir.PathText("many");
    TextFile file;
    ASSERT_TRUE(file.Open(path, kTextWrite));
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        ASSERT_TRUE(file.WriteText(u"line\r\n"));
        expected += "line\r\n";
    }
    std::string big(200000, 'q');
    ASSERT_TRUE(file.WriteBytes(Bytes(big)));
    expected += big;
    EXPECT_EQ(file.Position(), static_cast<int64_t>(expected.size()));
    ASSERT_TRUE(file.Flush());
    EXPECT_EQ(FileBytes(path), expected) << "Flush leaves nothing buffered";
    ASSERT_TRUE(file.WriteText(u"end"));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(FileBytes(path), expected + "end");
}
