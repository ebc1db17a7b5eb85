/*
 * Checks the text ErrorReporter builds for each kind of diagnostic, as a message box and as
 * standard-output lines. The LineStore behind it holds one line from a registered file and one
 * with kNoFile. The fixture's presenter only records each Output, so a test sees one entry for
 * every shown report and none for a suppressed one. Further tests cover the owner window, the
 * stdout byte conversion and which catalogue ids have text.
 */
#include "host/error_report.h"
#include "source/diagnostics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/message_catalogue.h"

using korvex::CatalogueMessage;
using korvex::Diagnostic;
using korvex::ErrorReporter;
using korvex::LineStore;
using korvex::Text;

namespace {

const char16_t kUndeclared[] = u"使用了未经声明的变量.";  // message 121
const char16_t kCannotParse[] = u"不能解析行.";           // message 5000

// Line 1 comes from line 12 of /s/a.kvx, line 2 has no file (the code given
// on the command line).
class ErrorReportTest : public ::testing::Test {
protected:
    // The path given to SetScriptPath is what runtime reports name for a line without a file. The
    // owner handle is compared later to see which reports receive it.
    ErrorReportTest() {
        int32_t file = lines.RegisterFile(u"/s/a.kvx");
        lines.AppendLine(u"MsgBox(0, $x)", 12, file);
        lines.AppendLine(u"$y = 1", 1, LineStore::kNoFile);
        reporter.SetScriptPath(u"/k/korvex.exe");
        reporter.SetOwnerWindow(0x1234);
        reporter.SetPresenter([this](const ErrorReporter::Output& r) { reports.push_back(r); });
    }

    std::u16string OnlyReport() {
        EXPECT_EQ(reports.size(), 1u);
        return reports.empty() ? u"" : std::u16string(reports.back().text.view());
    }

    LineStore lines;
    ErrorReporter reporter{lines};
    std::vector<ErrorReporter::Output> reports;
};

// A runtime error inside an object statement: its own text after the marker.
Diagnostic WithText(Diagnostic diagnostic, const char16_t* text) {
    diagnostic.text = Text(text);
    return diagnostic;
}

std::u16string Cat(std::initializer_list<std::u16string_view> parts) {
    std::u16string out;
    for (auto p : parts) out += p;
    return out;
}

}  // namespace

TEST_F(ErrorReportTest, Layouts) {
    struct Case {
        const char* what;
        bool toStdout;
        Diagnostic diagnostic;
        std::u16string expected;
    };
    const Case cases[] = {
        {"runtime box", false, Diagnostic::Runtime(121, 1, 10),
         Cat({u"Line 12  (File \"/s/a.kvx\"):\n\nMsgBox(0, $x)\nMsgBox(0, ^ ERROR\n\nError: ", kUndeclared})},
        {"runtime stdout", true, Diagnostic::Runtime(121, 1, 10),
         Cat({u"\"/s/a.kvx\" (12) : ==> ", kUndeclared, u":\nMsgBox(0, $x)\nMsgBox(0, ^ ERROR\n"})},
        {"runtime stdout, no column", true, Diagnostic::Runtime(121, 1, -1),
         Cat({u"\"/s/a.kvx\" (12) : ==> ", kUndeclared, u":\nMsgBox(0, $x)\n\n"})},
        {"runtime box, column past the end", false,
         Diagnostic::Runtime(121, 1, 500),
         Cat({u"Line 12  (File \"/s/a.kvx\"):\n\nMsgBox(0, $x)\nMsgBox(0, $x)^ ERROR\n\nError: ", kUndeclared})},
        {"runtime box, no file", false, Diagnostic::Runtime(121, 2, -1),
         Cat({u"Line 2  (File \"/k/korvex.exe\"):\n\n$y = 1\n\nError: ", kUndeclared})},
        {"runtime stdout, no file", true, Diagnostic::Runtime(121, 2, 0),
         Cat({u"\"/k/korvex.exe\" (2) : ==> ", kUndeclared, u":\n"})},
        {"runtime box, line outside the store", false,
         Diagnostic::Runtime(121, 9, 3),
         Cat({u"Line 9  (File \"/k/korvex.exe\"):\n\n\nError: ", kUndeclared})},
        {"runtime text box", false, WithText(Diagnostic::Runtime(114, 1, -1), u"bad name"),
         Cat({u"Line 12  (File \"/s/a.kvx\"):\n\nMsgBox(0, $x)\n^ ERROR bad name\n\nError: ", CatalogueMessage(114)})},
        {"lex box", false, Diagnostic::Lexical(5000, 1, 10),
         Cat({u"Line 12  (File \"/s/a.kvx\"):\n\nMsgBox(0, $x)\nMsgBox(0, ^ ERROR\n\nError: ", kCannotParse})},
        {"lex box, no file", false, Diagnostic::Lexical(5000, 2, 0),
         Cat({u"Line 1:\n\n$y = 1\n^ ERROR\n\nError: ", kCannotParse})},
        {"lex stdout", true, Diagnostic::Lexical(5000, 1, 10),
         Cat({u"/s/a.kvx (12) : ==> ", kCannotParse, u": \nMsgBox(0, $x) \nMsgBox(0, ^ ERROR\n"})},
        {"lex stdout, no file", true, Diagnostic::Lexical(5000, 2, -1),
         Cat({u"/k/korvex.exe (1) : ==> ", kCannotParse, u": \n$y = 1 \n\n"})},
        {"load box", false,
         Diagnostic::Load(u"/s/a.kvx", 3, u"Unterminated string", u"$a = \"x"),
         u"Line 3  (File \"/s/a.kvx\"):\n\n$a = \"x\n\nError: Unterminated string.\n\n"},
        {"load box, no path", false, Diagnostic::Load(u"", 3, u"Unterminated string", u"x"),
         u"Line 3:\n\nx\n\nError: Unterminated string.\n\n"},
        {"load stdout", true,
         Diagnostic::Load(u"/s/a.kvx", 3, u"Unterminated string", u"$a = \"x"),
         u"/s/a.kvx (3) : ==> Unterminated string.: \n$a = \"x \n\n"},
        {"cannot open box", false, Diagnostic::CannotOpenScript(), u"不能打开脚本文件."},
        {"cannot open stdout", true, Diagnostic::CannotOpenScript(),
         u"Korvex 错误 (0) : ==> 不能打开脚本文件.: \n \n\n"},
    };
    // Each case clears the recordings and sets the stdout switch before reporting. Every output
    // carries the same caption whatever its target.
    for (const Case& c : cases) {
        reports.clear();
        reporter.SetErrorsToStdout(c.toStdout);
        reporter.Report(c.diagnostic);
        ASSERT_EQ(reports.size(), 1u) << c.what;
        const ErrorReporter::Output& r = reports[0];
        EXPECT_EQ(std::u16string(r.text.view()), c.expected) << c.what;
        EXPECT_EQ(r.toStdout, c.toStdout) << c.what;
        EXPECT_EQ(r.caption, u"Korvex 错误") << c.what;
    }
}

// With the stdout switch left untouched, only the runtime report carries the handle from
// SetOwnerWindow. The other three have owner 0.
TEST_F(ErrorReportTest, OnlyRuntimeBoxesHaveAnOwner) {
    reporter.Report(Diagnostic::Runtime(121, 1, 0));
    reporter.Report(Diagnostic::Lexical(5000, 1, 0));
    reporter.Report(Diagnostic::Load(u"/s/a.kvx", 1, u"x", u"y"));
    reporter.Report(Diagnostic::CannotOpenScript());
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].owner, 0x1234u);
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_EQ(reports[i].owner, 0u);
}

TEST_F(ErrorReportTest, LexicalErrorsInRunTimeCodeAreNotShown) {
    reporter.Report(Diagnostic::Lexical(5000, 0, 0));
    reporter.Report(Diagnostic::Lexical(5000, -3, 0));
    EXPECT_TRUE(reports.empty());
}

// Each \n becomes \r\n and the text is narrowed to the ANSI code page, so U+00E9 becomes the
// single byte 0xE9 here.
TEST(StdoutBytes, LineEndsBecomeCrLfInTheAnsiCodePage) {
    EXPECT_EQ(korvex::StdoutBytes(u"a\nb\n\n"), "a\r\nb\r\n\r\n");
    EXPECT_EQ(korvex::StdoutBytes(u"\u00E9"), "\xE9");  // Latin-1 in the test build
}

// Ids without a text, negatives included, give an empty string, and exactly 84 ids below 6000 have
// one.
TEST(MessageCatalogue, TextsAndAbsentIds) {
    EXPECT_EQ(CatalogueMessage(101), u"(暂停中) ");
    EXPECT_EQ(CatalogueMessage(5001), u"不能打开脚本文件.");
    EXPECT_EQ(CatalogueMessage(105), u"\"Func\" 语句格式错误.");
    const int32_t absent[] = {0, 100, 104, 106, 135, 137, 158, 183, 186, 4999, 5005, -1};
    for (int32_t id : absent) EXPECT_TRUE(CatalogueMessage(id).empty()) << id;
    int present = 0;
    for (int32_t id = 0; id < 6000; ++id) present += !CatalogueMessage(id).empty();
    EXPECT_EQ(present, 84);
}
