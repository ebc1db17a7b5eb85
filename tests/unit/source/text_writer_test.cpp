// TextFile in the write modes: encodings and BOMs, round trips, mixing reads
// and writes, appending, writes that reach the file or fail at once,
// positioning, and reads sized by a count.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
// AddressSanitizer's count of the bytes allocated and not yet freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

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
        file.Close();
        EXPECT_EQ(FileBytes(path).substr(0, c.bom.size() + c.a.size()), c.bom + c.a) << c.name;
        // Detection finds the encoding again (é makes plain UTF-8 recognisable).
        EXPECT_EQ(ReadWhole(path), text) << c.name;
    }
}

// Plain ASCII lines skip the converters; lines beside them that need one
// must come back the same.
TEST(TextFileWrite, AsciiAndConvertedLinesReadBackLineByLine) {
    const uint32_t encodings[] = {kTextWrite, kTextWrite | kTextUtf8NoBom, kTextWrite | kTextUtf8WithBom};
    const std::u16string lines[] = {u"plain ascii 123", u"caf\u00E9", u"", u"~\x7F end"};
    TempDir dir;
    for (uint32_t flags : encodings) {
        Text path = dir.PathText("lines");
        TextFile out;
        ASSERT_TRUE(out.Open(path, flags));
        for (const std::u16string& line : lines) ASSERT_TRUE(out.WriteText(line, u"\r\n"));
        out.Close();
        TextFile in;
        ASSERT_TRUE(in.Open(path, kTextRead | (flags & kTextUtf8NoBom)));
        Text line;
        for (const std::u16string& expected : lines) {
            ASSERT_EQ(in.ReadLine(line), TextFile::ReadResult::Line) << flags;
            EXPECT_EQ(std::u16string(line.view()), expected) << flags;
        }
        EXPECT_EQ(in.ReadLine(line), TextFile::ReadResult::EndOfFile) << flags;
    }
}

TEST(TextFileWrite, BinaryKeepsEveryByte) {
    TempDir dir;
    Text path = dir.PathText("b");
    std::string bytes("\xEF\xBB\xBF\0\r\n\xFF", 7);
    TextFile file;
    ASSERT_TRUE(file.Open(path, kTextWrite | kTextBinary | kTextUtf16Le));  // binary: no BOM
    ASSERT_TRUE(file.WriteBytes(Bytes(bytes)));
    file.Close();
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
    Text path = dir.PathText("mix");
    TextFile file;
    ASSERT_TRUE(file.Open(path, kTextWrite));
    ASSERT_TRUE(file.WriteText(u"line1\nline2\nline3\n"));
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

// Appending reads anywhere but writes only at the end of the file as it is
// at that moment, also when another writer has added to it since.
TEST(TextFileWrite, AppendsGoToTheEndAsItIsThen) {
    TempDir dir;
    Text path = dir.Write("log", "one\n");
    TextFile first, second;
    ASSERT_TRUE(first.Open(path, kTextAppend));
    ASSERT_TRUE(second.Open(path, kTextAppend));
    EXPECT_EQ(first.Position(), 4);
    ASSERT_TRUE(first.WriteText(u"a1", u"\n"));
    ASSERT_TRUE(second.WriteText(u"b1", u"\n"));
    ASSERT_TRUE(first.WriteText(u"a2", u"\n"));
    EXPECT_EQ(first.Position(), 13) << "after what it wrote, at the end";
    EXPECT_EQ(FileBytes(path), "one\na1\nb1\na2\n");

    ASSERT_TRUE(second.Seek(0, SeekOrigin::Begin));
    Text line;
    ASSERT_EQ(second.ReadLine(line), TextFile::ReadResult::Line);
    EXPECT_EQ(line, u"one");
    ASSERT_TRUE(second.WriteText(u"b2", u"\n")) << "the write still goes to the end";
    EXPECT_EQ(second.Position(), 16);
    EXPECT_EQ(second.ReadLine(line), TextFile::ReadResult::EndOfFile);
    EXPECT_EQ(FileBytes(path), "one\na1\nb1\na2\nb2\n");
}

// Writers on threads of their own, each appending whole lines through a
// handle of its own: every line arrives once and whole.
TEST(TextFileWrite, ConcurrentAppendersKeepEveryLineWhole) {
    TempDir dir;
    Text path = dir.PathText("shared.log");
    constexpr int kWriters = 8, kLines = 300;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&path, w] {
            TextFile file;
            ASSERT_TRUE(file.Open(path, kTextAppend));
            std::u16string filler(40 + 7 * w, u'x');
            for (int i = 0; i < kLines; ++i) {
                std::string head = std::to_string(w) + " " + std::to_string(i) + " ";
                ASSERT_TRUE(file.WriteText(std::u16string(head.begin(), head.end()) + filler, u"\r\n"));
            }
        });
    }
    for (std::thread& t : writers) t.join();
    std::istringstream in(FileBytes(path));
    std::map<int, int> next;
    std::string row;
    int rows = 0;
    while (std::getline(in, row)) {
        int w = -1, i = -1;
        char rest[512] = {};
        ASSERT_EQ(std::sscanf(row.c_str(), "%d %d %511s", &w, &i, rest), 3) << row;
        ASSERT_TRUE(w >= 0 && w < kWriters) << row;
        EXPECT_EQ(i, next[w]++) << "each writer's lines in its order";
        EXPECT_EQ(rest, std::string(40 + 7 * w, 'x')) << row;
        EXPECT_EQ(row.back(), '\r') << row;
        ++rows;
    }
    EXPECT_EQ(rows, kWriters * kLines);
}

TEST(TextFileWrite, EveryWriteIsInTheFileWhenItReturns) {
    TempDir dir;
    Text path = dir.PathText("many");
    TextFile file;
    ASSERT_TRUE(file.Open(path, kTextWrite | kTextUtf16Le));
    std::string expected = "\xFF\xFE";
    EXPECT_EQ(FileBytes(path), expected);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(file.WriteText(u"line", u"\r\n"));
        expected += std::string("l\0i\0n\0e\0\r\0\n\0", 12);
    }
    EXPECT_EQ(FileBytes(path), expected) << "without a flush or a close";
    std::string big(200000, 'q');
    ASSERT_TRUE(file.WriteBytes(Bytes(big)));
    expected += big;
    EXPECT_EQ(file.Position(), static_cast<int64_t>(expected.size()));
    EXPECT_EQ(FileBytes(path), expected);
    EXPECT_TRUE(file.Flush());
}

// A device that refuses every byte, and a file size limit that lets a write
// through only in part: neither counts as written, and the position follows
// what the system took.
TEST(TextFileWrite, RefusedAndShortWritesFail) {
    TextFile full;
    if (!full.Open(Text(u"/dev/full"), kTextWrite)) GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(full.WriteText(u"lost", u"\r\n"));
    EXPECT_FALSE(full.WriteBytes(Bytes("lost")));
    full.Close();

    TempDir dir;
    Text path = dir.PathText("limited");
    TextFile file;
    ASSERT_TRUE(file.Open(path, kTextWrite));
    ASSERT_TRUE(file.WriteText(u"0123456789"));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    limit.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool line = file.WriteText(u"abcdefghij", u"\r\n");
    bool more = file.WriteText(u"x");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(line);
    EXPECT_FALSE(more);
    EXPECT_EQ(file.Position(), 16);
    EXPECT_EQ(FileBytes(path), "0123456789abcdef");
}

// The read buffer comes with the first read and is sized to a small file;
// writing needs no buffer at all.
TEST(TextFileWrite, BuffersOnlyWhenReading) {
#ifndef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "counts allocations through AddressSanitizer";
#else
    TempDir dir;
    Text small = dir.Write("small", "a line\n");
    auto grownBy = [](auto open) {
        std::vector<std::unique_ptr<TextFile>> files;
        size_t before = __sanitizer_get_current_allocated_bytes();
        for (int i = 0; i < 50; ++i) {
            files.push_back(std::make_unique<TextFile>());
            if (!open(*files.back())) return size_t{0} - 1;
        }
        return (__sanitizer_get_current_allocated_bytes() - before) / files.size();
    };
    const size_t handle = sizeof(TextFile);
    EXPECT_LT(grownBy([&](TextFile& f) { return f.Open(dir.PathText("w"), kTextWrite) && f.WriteText(u"x"); }), handle + 256);
    EXPECT_LT(grownBy([&](TextFile& f) { return f.Open(small, kTextAppend) && f.WriteText(u"x"); }), handle + 256);
    EXPECT_LT(grownBy([&](TextFile& f) { return f.Open(small); }), handle + TextFile::kSmallBufferSize + 256);
#endif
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
        file.Close();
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
