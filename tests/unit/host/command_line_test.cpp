/*
 * Checks how the host splits its raw command line into arguments and reads the leading switches
 * into a CommandLine. The parts it reads are the stdout error flag, the run mode, the script path,
 * the inline line and the arguments left for the script. Split turns SplitCommandLine's Text
 * results into strings so whole vectors compare. ReadCommandLine takes the split list, the
 * executable path and a third flag that, when true, turns either execute switch into
 * RunMode::Refused.
 */
#include "host/command_line.h"

#include <gtest/gtest.h>

#include <string>

using korvex::CommandLine;
using korvex::ReadCommandLine;
using korvex::RunMode;
using korvex::SplitCommandLine;
using korvex::Text;

namespace {
std::vector<std::u16string> Split(std::u16string_view text) {
    std::vector<std::u16string> out;
    for (const Text& t : SplitCommandLine(text)) out.emplace_back(t.view());
    return out;
}
}  // namespace

// Whitespace outside quotes separates arguments. A quoted stretch may sit inside an argument, and
// a doubled quote inside quotes is one literal quote. A quote left unclosed stays in the
// argument's text, so "x \"b c" yields x and "\"b c".
TEST(SplitCommandLine, Cases) {
    struct Case {
        std::u16string_view input;
        std::vector<std::u16string> expected;
    };
    const Case cases[] = {
        {u"", {}},
        {u"  \t ", {}},
        {u"a b\tc", {u"a", u"b", u"c"}},
        {u"  a   b  ", {u"a", u"b"}},
        {u"a \"\" b", {u"a", u"", u"b"}},
        {u"\"\"", {u""}},
        {u"\"y z\" x", {u"y z", u"x"}},
        {u"\"say \"\"hi\"\"\"", {u"say \"hi\""}},
        {u"ab\"c d\"e", {u"abc de"}},
        {u"\"b", {u"\"b"}},
        {u"x \"b c", {u"x", u"\"b c"}},
        {u"a\"", {u"a\""}},
        {u"\"", {u"\""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Split(c.input), c.expected) << std::string(c.input.begin(), c.input.end());
    }
}

// A ten-thousand-character argument comes back whole, so no fixed-size buffer limits an argument.
TEST(SplitCommandLine, NeverCutsLongArguments) {
    std::u16string longArg(10000, u'x');
    auto parts = Split(longArg + u" tail");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].size(), 10000u);
    EXPECT_EQ(parts[1], u"tail");
}

// Switches match without regard to case and count only at the front, with ErrorStdOut before the
// execute switch. Everything after the script path is passed to the script.
TEST(ReadCommandLine, Switches) {
    Text exe(u"C:\\k\\korvex.exe");
    auto read = [&](std::u16string_view params, bool holds = false) {
        return ReadCommandLine(SplitCommandLine(params), exe, holds);
    };

    CommandLine c = read(u"/ErrorStdOut /Korvex3ExecuteScript a.kvx x \"y z\"");
    EXPECT_TRUE(c.errorsToStdout);
    EXPECT_EQ(c.runMode, RunMode::ScriptFile);
    EXPECT_EQ(c.scriptPath, u"a.kvx");
    ASSERT_EQ(c.scriptArguments.size(), 2u);
    EXPECT_EQ(c.scriptArguments[1], u"y z");

    // Switches out of order are the script's own arguments.
    c = read(u"/korvex3executescript a.kvx /ErrorStdOut");
    EXPECT_FALSE(c.errorsToStdout);
    ASSERT_EQ(c.scriptArguments.size(), 1u);
    EXPECT_EQ(c.scriptArguments[0], u"/ErrorStdOut");

    // ExecuteLine takes the next argument as the code and turns the tray icon off. It reports the
    // executable itself as the script path.
    c = read(u"/Korvex3ExecuteLine \"ConsoleWrite(1)\" arg");
    EXPECT_EQ(c.runMode, RunMode::Line);
    EXPECT_TRUE(c.noTrayIcon);
    EXPECT_EQ(c.lineText, u"ConsoleWrite(1)");
    EXPECT_EQ(c.scriptPath, exe);
    EXPECT_EQ(c.scriptArguments.size(), 1u);

    // A missing script operand leaves the path empty: the dialog asks for it.
    c = read(u"/Korvex3ExecuteScript");
    EXPECT_EQ(c.runMode, RunMode::ScriptFile);
    EXPECT_TRUE(c.scriptPath.empty());

    // An empty operand takes the next argument as the script.
    c = read(u"/Korvex3ExecuteScript \"\" b.kvx c");
    EXPECT_EQ(c.scriptPath, u"b.kvx");
    EXPECT_EQ(c.scriptArguments.size(), 1u);

    EXPECT_EQ(read(u"/Korvex3ExecuteScript a.kvx", true).runMode, RunMode::Refused);
    EXPECT_EQ(read(u"/Korvex3ExecuteLine 1", true).runMode, RunMode::Refused);

    // With no switch the run mode is StoredScript, the executable is the script, and every
    // argument goes to it.
    c = read(u"one two");
    EXPECT_EQ(c.runMode, RunMode::StoredScript);
    EXPECT_EQ(c.scriptPath, exe);
    EXPECT_EQ(c.scriptArguments.size(), 2u);
}
