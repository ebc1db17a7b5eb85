/*
 * Tests script loading. ReaderTest wires a LineStore, an ErrorReporter whose presenter collects
 * each message text in reports, and a ScriptReader, and Load points the reader at a file in a
 * temporary directory. CleanLine strips blanks, comments and continuation marks from one physical
 * line. The reader then joins continued lines, skips comment blocks, applies directives and
 * follows includes with a depth limit and an include-once rule. Each logical line is stored with
 * its source line number and file index, and each failing load here yields one formatted report.
 */
#include "source/script_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/error_report.h"
#include "platform/host_services.h"
#include "tests/unit/source/temp_dir.h"

using namespace korvex;
using korvex::testing::TempDir;

namespace {

// Converts to UTF-8 for failure messages.
std::string Narrow(std::u16string_view text) { return Text(text).ToUtf8(); }

class ReaderTest : public ::testing::Test {
protected:
    ReaderTest() {
        // Keeps only the text of each presented output, in order, so tests can compare whole
        // message strings.
        reporter.SetPresenter([this](const ErrorReporter::Output& r) { reports.emplace_back(r.text.view()); });
    }

    // runMode is handed to the reader, which can change it: a plain source script turns ScriptFile
    // into SourceFile.
    bool Load(std::string_view name, RunMode mode = RunMode::ScriptFile) {
        runMode = mode;
        return reader.LoadMainScript(dir.PathText(name), runMode);
    }
    // LineStore indices run from 1 to LineCount().
    std::vector<std::u16string> Texts() const {
        std::vector<std::u16string> out;
        for (size_t i = 1; i <= lines.LineCount(); ++i) out.emplace_back(lines.LineText(i).view());
        return out;
    }
    std::vector<int32_t> Numbers() const {
        std::vector<int32_t> out;
        for (size_t i = 1; i <= lines.LineCount(); ++i) out.push_back(lines.SourceLineNumber(i));
        return out;
    }
    // The message-box text of a loader error.
    std::u16string LoadError(std::string_view file, int line, std::u16string_view message, std::u16string_view text) {
        return u"Line " + std::u16string(Text::FromUtf8(std::to_string(line)).view()) + u"  (File \"" +
               std::u16string(dir.PathText(file).view()) + u"\"):\n\n" + std::u16string(text) + u"\n\nError: " +
               std::u16string(message) + u".\n\n";
    }

    // Members initialise in declaration order, so lines exists before reporter and reader take it,
    // and reporter before reader.
    TempDir dir;
    LineStore lines;
    ErrorReporter reporter{lines};
    ScriptReader reader{lines, reporter};
    RunMode runMode = RunMode::ScriptFile;
    std::vector<std::u16string> reports;
};

}  // namespace

// CleanLine trims leading and trailing blanks, including form feeds, and cuts a ';' comment
// outside quotes. An unclosed quote keeps the rest of the line and sets unterminated. A final '_'
// after a blank marks continuation and is dropped, but not when it ends a name or is the whole
// trimmed text.
TEST(CleanLine, Cases) {
    struct Case {
        std::u16string physical;
        bool joinsPrevious;
        std::u16string text;
        bool continues;
        bool unterminated;
    };
    const Case cases[] = {
        {u"  \t$a = 1 \t\f", false, u"$a = 1", false, false},
        {u"$s = 'a;b' ; note", false, u"$s = 'a;b'", false, false},
        {u"$s = \"it's;\" & 'say \"x\"'; c", false, u"$s = \"it's;\" & 'say \"x\"'", false, false},
        {u"; only a comment", false, u"", false, false},
        {u"#NoTrayIcon ; \"unbalanced", false, u"#NoTrayIcon", false, false},
        {u"#pragma \"a;b\"", false, u"#pragma \"a", false, false},
        {u"#include \"a;b.kvx\" ; c", false, u"#include \"a;b.kvx\"", false, false},
        {u"#include \"a.kvx", false, u"#include \"a.kvx", false, true},
        {u"$s = \"abc", false, u"$s = \"abc", false, true},
        {u"$s = 'abc\" ; x", false, u"$s = 'abc\" ; x", false, true},
        {u"$a = 1 + _", false, u"$a = 1 + ", true, false},
        {u"$a = 1 +\t_   ; why", false, u"$a = 1 +\t", true, false},
        {u"$a_", false, u"$a_", false, false},
        {u" _", false, u"_", false, false},
        {u"x _", false, u"x ", true, false},
        {u"#include <a.kvx> _", false, u"#include <a.kvx> _", false, false},
        {u"#NoTrayIcon _", false, u"#NoTrayIcon _", false, false},
        {u"#x _", true, u"#x ", true, false},  // a continuation part is no directive
        {std::u16string(5000, u'a'), false, std::u16string(4094, u'a'), false, false},
        {std::u16string(u"a\0b", 3), false, std::u16string(u"a\0b", 3), false, false},
    };
    for (const Case& c : cases) {
        CleanedLine got = CleanLine(c.physical, c.joinsPrevious);
        EXPECT_EQ(got.text, c.text) << Narrow(c.physical);
        EXPECT_EQ(got.continues, c.continues) << Narrow(c.physical);
        EXPECT_EQ(got.unterminated, c.unterminated) << Narrow(c.physical);
    }
}

TEST_F(ReaderTest, StoresCleanedLinesWithTheirNumbers) {
    dir.Write("main.kvx",
              "; header\r\n"          // 1
              "$a = 1\r\n"            // 2
              "\r\n"                  // 3
              "#cs\r\n"               // 4
              "$hidden = \"\r\n"      // 5: no quote rules inside a block
              "  #CS nested\r\n"      // 6
              "#ce\r\n"               // 7
              "#Comments-End\r\n"     // 8
              "$b = 1 + _\r\n"        // 9
              "  2 ; two\r\n"         // 10
              "#NoTrayIcon _\r\n"     // 11: never continued
              "$c = 'x;y'\r\n"        // 12
              "#OnKorvexStartRegister 'Init'\r\n"
              "#RequireAdmin\r\n"
              "#pragma whatever\r\n");
    ASSERT_TRUE(Load("main.kvx"));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(runMode, RunMode::SourceFile);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"$a = 1", u"$b = 1 + 2", u"$c = 'x;y'"}));
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{2, 9, 12}));
    EXPECT_EQ(lines.FileIndex(1), 0);
    const DirectiveSettings& settings = reader.Directives();
    EXPECT_TRUE(settings.noTrayIcon);
    EXPECT_TRUE(settings.requireAdmin);
    ASSERT_EQ(settings.startFunctions.size(), 1u);
    EXPECT_EQ(settings.startFunctions[0], u"Init");
}

TEST_F(ReaderTest, LoadErrors) {
    struct Case {
        const char* what;
        std::string script;
        int line;
        std::u16string_view message;
        std::u16string_view text;
    };
    const Case cases[] = {
        {"unterminated string", "$a = 1\n$b = \"x ; y\n", 2, kErrUnterminatedString, u"$b = \"x ; y"},
        {"mismatched start quotes", "\n#OnKorvexStartRegister \"Init\n", 2, kErrBadDirective,
         u"#OnKorvexStartRegister \"Init"},
        {"lone start quote", "#OnKorvexStartRegister \"", 1, kErrBadDirective, u"#OnKorvexStartRegister \""},
        {"bad include", "#include a.kvx", 1, kErrCannotParseInclude, u"#include a.kvx"},
        {"missing include", "$x = 1\n#include \"missing.kvx\" ; c\n", 2, kErrOpeningFile,
         u"#include \"missing.kvx\""},
        {"include of a folder", "#include \"sub\"", 1, kErrOpeningFile, u"#include \"sub\""},
        {"open comment block", "$x = 1\n#cs\n#cs\n#ce\n", 2, kErrUnterminatedComments, u"#cs"},
    };
    // Creates the folder "sub", so including "sub" names a directory, which fails as an error
    // opening the file.
    dir.Write("sub/placeholder", "");
    for (const Case& c : cases) {
        lines.Clear();
        reports.clear();
        dir.Write("main.kvx", c.script);
        EXPECT_FALSE(Load("main.kvx")) << c.what;
        ASSERT_EQ(reports.size(), 1u) << c.what;
        EXPECT_EQ(reports[0], LoadError("main.kvx", c.line, c.message, c.text)) << c.what;
    }
}

// A missing file, the directory itself (the empty name) and a source file loaded in StoredScript
// mode all produce the same single message, with no line or file details.
TEST_F(ReaderTest, MainScriptThatCannotBeUsedReports5001) {
    dir.Write("main.kvx", "$a = 1");
    struct Case {
        const char* what;
        std::string_view name;
        RunMode mode;
    };
    const Case cases[] = {
        {"missing", "missing.kvx", RunMode::ScriptFile},
        {"a folder", "", RunMode::ScriptFile},
        {"source where an archive is needed", "main.kvx", RunMode::StoredScript},
    };
    for (const Case& c : cases) {
        lines.Clear();
        reports.clear();
        EXPECT_FALSE(Load(c.name, c.mode)) << c.what;
        EXPECT_EQ(reports, std::vector<std::u16string>{u"不能打开脚本文件."}) << c.what;
    }
}

TEST_F(ReaderTest, IncludesResolveBesideTheIncludingFile) {
    std::u16string before;
    ASSERT_TRUE(platform::CurrentDirectory(before));
    dir.Write("main.kvx", "$m1\n#include \"sub/a.kvx\"\n$m2\n#include <lib.kvx>\n");
    dir.Write("sub/a.kvx", "$a1\n#include 'b.kvx'\n");
    dir.Write("sub/b.kvx", "$b1\n");
    dir.Write("b.kvx", "$wrong\n");          // beside main, not beside a.kvx
    dir.Write("inc/b.kvx", "$wrong too\n");  // an include directory loses to the file beside
    dir.Write("inc/lib.kvx", "$lib\n");
    lines.SetIncludeDirectories({dir.PathText("inc/")});

    ASSERT_TRUE(Load("main.kvx")) << (reports.empty() ? "" : Narrow(reports[0]));
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"$m1", u"$a1", u"$b1", u"$m2", u"$lib"}));
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{1, 1, 1, 3, 1}));
    ASSERT_EQ(lines.FileCount(), 4u);
    EXPECT_EQ(*lines.FilePath(3), dir.PathText("sub/b.kvx"));
    EXPECT_EQ(*lines.FilePath(5), dir.PathText("inc/lib.kvx"));

    std::u16string after;
    ASSERT_TRUE(platform::CurrentDirectory(after));
    EXPECT_EQ(after, before);
}

// RegisterFile ignores case, so "ONCE.kvx" is the same file: two registered files and two loads of
// once.kvx. The second load stops at #include-once, so $a and $b, above the directive, repeat
// while $c does not.
TEST_F(ReaderTest, IncludeOnceKeepsWhatStandsAboveIt) {
    dir.Write("main.kvx", "#include \"once.kvx\"\n#INCLUDE \"ONCE.kvx\"\n$end\n");
    dir.Write("once.kvx", "$a\n$b\n#include-once\n$c\n");
    ASSERT_TRUE(Load("main.kvx"));
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"$a", u"$b", u"$c", u"$a", u"$b", u"$end"}));
    EXPECT_EQ(lines.FileCount(), 2u);
    EXPECT_EQ(lines.LoadCount(1), 2);

    // A script that includes itself under #include-once is read once.
    lines.Clear();
    dir.Write("self.kvx", "#include-once\n$s\n#include \"self.kvx\"\n");
    ASSERT_TRUE(Load("self.kvx"));
    EXPECT_EQ(Texts(), std::vector<std::u16string>{u"$s"});
}

TEST_F(ReaderTest, IncludeDepth) {
    // f0 includes f1 ... includes fN: 47 files may be open at once.
    auto writeChain = [&](int last) {
        for (int i = 0; i <= last; ++i) {
            std::string body = "$f" + std::to_string(i) + "\n";
            if (i < last) body += "#include \"f" + std::to_string(i + 1) + ".kvx\"\n";
            dir.Write("f" + std::to_string(i) + ".kvx", body);
        }
    };
    writeChain(46);
    ASSERT_TRUE(Load("f0.kvx"));
    EXPECT_EQ(lines.LineCount(), 47u);

    lines.Clear();
    writeChain(47);
    EXPECT_FALSE(Load("f0.kvx"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], LoadError("f46.kvx", 2, kErrIncludeDepth, u"#include \"f47.kvx\""));

    // A cycle runs into the same limit, reported in the 47th open file (a).
    lines.Clear();
    reports.clear();
    // The chain runs a, b, a, b and so on, so the odd-numbered open files are a and the 47th is a
    // again.
    dir.Write("a.kvx", "$a\n#include \"b.kvx\"\n");
    dir.Write("b.kvx", "#include \"a.kvx\"\n");
    EXPECT_FALSE(Load("a.kvx"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], LoadError("a.kvx", 2, kErrIncludeDepth, u"#include \"b.kvx\""));

    // A failed load leaves the current directory as it was and can be retried.
    lines.Clear();
    reports.clear();
    writeChain(3);
    EXPECT_TRUE(Load("f0.kvx"));
}

TEST_F(ReaderTest, HostileFilesNeverCrashTheLoader) {
    std::string garbage;
    // A fixed-seed linear congruential generator, taking the top byte of each state, makes the
    // garbage the same on every run.
    uint32_t seed = 12345;
    for (int i = 0; i < 300000; ++i) {
        seed = seed * 1103515245u + 12345u;
        garbage += static_cast<char>(seed >> 24);
    }
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"binary garbage", garbage},
        {"NUL bytes", std::string(5000, '\0')},
        {"odd-sized UTF-16", std::string("\xFF\xFE$\0a\0\n\0b", 9)},
        {"10 MB line", std::string(10 * 1024 * 1024, 'x')},
    };
    for (const Case& c : cases) {
        lines.Clear();
        reports.clear();
        dir.Write("f.kvx", c.bytes);
        bool ok = Load("f.kvx");
        // Either it loads, or it fails with exactly one report.
        EXPECT_EQ(reports.size(), ok ? 0u : 1u) << c.what;
        // Every stored line, whatever the input, stays within kMaxLineUnits units.
        for (size_t i = 1; i <= lines.LineCount(); ++i) EXPECT_LE(lines.LineText(i).size(), kMaxLineUnits) << c.what;
    }
    // Texts still shows the last case: the 10 MB line is kept, cut to kMaxLineUnits units of 'x'.
    EXPECT_EQ(Texts(), std::vector<std::u16string>{std::u16string(kMaxLineUnits, u'x')});
}

// HandleArchiveDirective handles one directive line without storing lines or reading files.
// Include and #cs lines are accepted and have no effect. Setting directives update Directives(). A
// malformed start-register line returns false with one report and adds no start function.
TEST_F(ReaderTest, ArchiveDirectives) {
    lines.RegisterFile(dir.PathText("a.kvc"));
    EXPECT_TRUE(reader.HandleArchiveDirective(u"#NoTrayIcon"));
    EXPECT_TRUE(reader.HandleArchiveDirective(u"#include <x.kvx>"));  // ignored, not read
    EXPECT_TRUE(reader.HandleArchiveDirective(u"#cs"));
    EXPECT_TRUE(reader.HandleArchiveDirective(u"#OnKorvexStartRegister \"Init\""));
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(reader.HandleArchiveDirective(u"#OnKorvexStartRegister 'Init"));
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reader.Directives().noTrayIcon);
    EXPECT_FALSE(reader.Directives().requireAdmin);
    EXPECT_EQ(reader.Directives().startFunctions.size(), 1u);
    EXPECT_EQ(lines.LineCount(), 0u);
}

// RegisterFile makes paths absolute and ignores case, so "/x/y/../a.kvx" matches "/x/A.kvx" and
// counts a second load. FilePathOf returns null for kNoFile and for the unregistered index 2. An
// appended empty line is replaced by the next AppendLine. AppendToLastLine extends the last line's
// text and keeps its source number and file.
TEST(LineStore, FilesAndBlankLines) {
    LineStore store;
    EXPECT_EQ(store.RegisterFile(u"/x/A.kvx"), 0);
    EXPECT_EQ(store.RegisterFile(u"/x/y/../a.kvx"), 0);  // made absolute, case ignored
    EXPECT_EQ(store.RegisterFile(u"/x/b.kvx"), 1);
    EXPECT_EQ(store.LoadCount(0), 2);
    EXPECT_EQ(store.LoadCount(1), 1);
    EXPECT_EQ(store.FilePathOf(LineStore::kNoFile), nullptr);
    EXPECT_EQ(store.FilePathOf(2), nullptr);

    store.AppendLine(u"a", 1, 0);
    store.AppendLine(u"", 2, 0);
    store.AppendLine(u"b", 3, 1);  // takes the blank line's place
    store.AppendToLastLine(u" + c");
    ASSERT_EQ(store.LineCount(), 2u);
    EXPECT_EQ(store.LineText(2), u"b + c");
    EXPECT_EQ(store.SourceLineNumber(2), 3);
    EXPECT_EQ(*store.FilePath(2), u"/x/b.kvx");
}
