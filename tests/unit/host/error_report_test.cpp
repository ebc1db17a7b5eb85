#include "host/error_report.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/message_catalogue.h"

using korvex::CatalogueMessage;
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
    ErrorReportTest() {
        int32_t file = lines.RegisterFile(u"/s/a.kvx");
        lines.AppendLine(u"MsgBox(0, $x)", 12, file);
        lines.AppendLine(u"$y = 1", 1, LineStore::kNoFile);
        reporter.SetScriptPath(u"/k/korvex.exe");
        reporter.SetOwnerWindow(0x1234);
        reporter.SetSink([this](const ErrorReporter::Report& r) { reports.push_back(r); });
    }

    std::u16string OnlyReport() {
        EXPECT_EQ(reports.size(), 1u);
        return reports.empty() ? u"" : std::u16string(reports.back().text.view());
    }

    LineStore lines;
    ErrorReporter reporter{lines};
    std::vector<ErrorReporter::Report> reports;
};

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
        std::function<void(ErrorReporter&)> report;
        std::u16string expected;
    };
    const Case cases[] = {
        {"runtime box", false, [](ErrorReporter& r) { r.SetCurrentLine(1); r.ReportRuntimeError(121, 10); },
         Cat({u"Line 12  (File \"/s/a.kvx\"):\n\nMsgBox(0, $x)\nMsgBox(0, ^ ERROR\n\nError: ", kUndeclared})},
        {"runtime stdout", true, [](ErrorReporter& r) { r.SetCurrentLine(1); r.ReportRuntimeError(121, 10); },
         Cat({u"\"/s/a.kvx\" (12) : ==> ", kUndeclared, u":\nMsgBox(0, $x)\nMsgBox(0, ^ ERROR\n"})},
        {"runtime stdout, no column", true, [](ErrorReporter& r) { r.SetCurrentLine(1); r.ReportRuntimeError(121, -1); },
         Cat({u"\"/s/a.kvx\" (12) : ==> ", kUndeclared, u":\nMsgBox(0, $x)\n\n"})},
        {"runtime box, column past the end", false,
         [](ErrorReporter& r) { r.SetCurrentLine(1); r.ReportRuntimeError(121, 500); },
         Cat({u"Line 12  (File \"/s/a.kvx\"):\n\nMsgBox(0, $x)\nMsgBox(0, $x)^ ERROR\n\nError: ", kUndeclared})},
        {"runtime box, no file", false, [](ErrorReporter& r) { r.SetCurrentLine(2); r.ReportRuntimeError(121, -1); },
         Cat({u"Line 2  (File \"/k/korvex.exe\"):\n\n$y = 1\n\nError: ", kUndeclared})},
        {"runtime stdout, no file", true, [](ErrorReporter& r) { r.SetCurrentLine(2); r.ReportRuntimeError(121, 0); },
         Cat({u"\"/k/korvex.exe\" (2) : ==> ", kUndeclared, u":\n"})},
        {"runtime box, line outside the store", false,
         [](ErrorReporter& r) { r.SetCurrentLine(9); r.ReportRuntimeError(121, 3); },
         Cat({u"Line 9  (File \"/k/korvex.exe\"):\n\n\nError: ", kUndeclared})},
        {"runtime text box", false, [](ErrorReporter& r) { r.SetCurrentLine(1); r.ReportRuntimeErrorText(u"bad name"); },
         Cat({u"Line 12  (File \"/s/a.kvx\"):\n\nMsgBox(0, $x)\n^ ERROR bad name\n\nError: ", CatalogueMessage(114)})},
        {"lex box", false, [](ErrorReporter& r) { r.ReportLexError(1, 5000, 10); },
         Cat({u"Line 12  (File \"/s/a.kvx\"):\n\nMsgBox(0, $x)\nMsgBox(0, ^ ERROR\n\nError: ", kCannotParse})},
        {"lex box, no file", false, [](ErrorReporter& r) { r.ReportLexError(2, 5000, 0); },
         Cat({u"Line 1:\n\n$y = 1\n^ ERROR\n\nError: ", kCannotParse})},
        {"lex stdout", true, [](ErrorReporter& r) { r.ReportLexError(1, 5000, 10); },
         Cat({u"/s/a.kvx (12) : ==> ", kCannotParse, u": \nMsgBox(0, $x) \nMsgBox(0, ^ ERROR\n"})},
        {"lex stdout, no file", true, [](ErrorReporter& r) { r.ReportLexError(2, 5000, -1); },
         Cat({u"/k/korvex.exe (1) : ==> ", kCannotParse, u": \n$y = 1 \n\n"})},
        {"load box", false,
         [](ErrorReporter& r) { r.ReportLoadError(u"/s/a.kvx", 3, u"Unterminated string", u"$a = \"x"); },
         u"Line 3  (File \"/s/a.kvx\"):\n\n$a = \"x\n\nError: Unterminated string.\n\n"},
        {"load box, no path", false, [](ErrorReporter& r) { r.ReportLoadError(u"", 3, u"Unterminated string", u"x"); },
         u"Line 3:\n\nx\n\nError: Unterminated string.\n\n"},
        {"load stdout", true,
         [](ErrorReporter& r) { r.ReportLoadError(u"/s/a.kvx", 3, u"Unterminated string", u"$a = \"x"); },
         u"/s/a.kvx (3) : ==> Unterminated string.: \n$a = \"x \n\n"},
        {"cannot open box", false, [](ErrorReporter& r) { r.ReportCannotOpenScript(); }, u"不能打开脚本文件."},
        {"cannot open stdout", true, [](ErrorReporter& r) { r.ReportCannotOpenScript(); },
         u"Korvex 错误 (0) : ==> 不能打开脚本文件.: \n \n\n"},
    };
    for (const Case& c : cases) {
        reports.clear();
        reporter.SetStopRequested(false);
        reporter.SetErrorsToStdout(c.toStdout);
        c.report(reporter);
        ASSERT_EQ(reports.size(), 1u) << c.what;
        const ErrorReporter::Report& r = reports[0];
        EXPECT_EQ(std::u16string(r.text.view()), c.expected) << c.what;
        EXPECT_EQ(r.toStdout, c.toStdout) << c.what;
        EXPECT_EQ(r.caption, u"Korvex 错误") << c.what;
    }
}

TEST_F(ErrorReportTest, OnlyRuntimeBoxesHaveAnOwner) {
    reporter.SetCurrentLine(1);
    reporter.ReportRuntimeError(121, 0);
    reporter.ReportLexError(1, 5000, 0);
    reporter.ReportLoadError(u"/s/a.kvx", 1, u"x", u"y");
    reporter.ReportCannotOpenScript();
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].owner, 0x1234u);
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_EQ(reports[i].owner, 0u);
}

TEST_F(ErrorReportTest, RuntimeErrorStopsTheScriptAndSetsTheExitCode) {
    reporter.SetCurrentLine(1);
    reporter.ReportRuntimeError(121, -1);
    EXPECT_TRUE(reporter.StopRequested());
    EXPECT_EQ(reporter.ExitCode(), 1);

    // While stopping, a second error is not reported.
    reporter.ReportRuntimeError(122, -1);
    EXPECT_EQ(reports.size(), 1u);

    // An error inside an exit function (the stop flag cleared) is reported.
    reporter.SetStopRequested(false);
    reporter.SetExitCodeOption(true);
    reporter.ReportRuntimeError(121, -1);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(reporter.ExitCode(), 2147479673);

    reporter.SetStopRequested(false);
    reporter.ReportRuntimeErrorText(u"x");
    EXPECT_EQ(reporter.ExitCode(), 2147479666);
}

TEST_F(ErrorReportTest, SuppressedAndRunTimeCodeErrorsAreNotReported) {
    reporter.SetCurrentLine(1);
    reporter.SetSuppressed(true);
    reporter.ReportRuntimeError(121, 0);
    EXPECT_FALSE(reporter.StopRequested());
    EXPECT_EQ(reporter.ExitCode(), 0);
    reporter.ReportLexError(0, 5000, 0);
    reporter.ReportLexError(-3, 5000, 0);
    EXPECT_TRUE(reports.empty());
}

TEST(StdoutBytes, LineEndsBecomeCrLfInTheAnsiCodePage) {
    EXPECT_EQ(korvex::StdoutBytes(u"a\nb\n\n"), "a\r\nb\r\n\r\n");
    EXPECT_EQ(korvex::StdoutBytes(u"\u00E9"), "\xE9");  // Latin-1 in the test build
}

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
