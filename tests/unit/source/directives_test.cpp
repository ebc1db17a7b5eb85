/*
 * Tests directive handling. ClassifyDirective maps a line's leading directive word to a kind, and
 * RecordSettingDirective stores a start-function name in DirectiveSettings. ParseIncludeName
 * extracts an include target and its form, and CommentBlockStep tells whether a line opens or
 * closes a comment block. BuildIncludeDirectories builds the include directory list and
 * ChooseIncludePath searches it. The last test writes files into a temporary directory to see
 * which directory wins for each include form.
 */
#include "source/directives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/line_store.h"
#include "tests/unit/source/temp_dir.h"

using namespace korvex;
using korvex::testing::TempDir;

namespace {
// Converts to UTF-8 for gtest failure messages.
std::string Narrow(std::u16string_view text) { return Text(text).ToUtf8(); }

// Copies each Text's view into a std::u16string so whole vectors can be compared and printed by
// EXPECT_EQ.
std::vector<std::u16string> Views(const std::vector<Text>& texts) {
    std::vector<std::u16string> out;
    for (const Text& t : texts) out.emplace_back(t.view());
    return out;
}
}  // namespace

TEST(Directives, Classify) {
    struct Case {
        std::u16string_view line;
        DirectiveKind kind;
    };
    const Case cases[] = {
        {u"", DirectiveKind::NotDirective},
        {u"$a = 1", DirectiveKind::NotDirective},
        {u"#NOTRAYICON", DirectiveKind::NoTrayIcon},
        {u"#notrayico", DirectiveKind::Other},  // shorter than the compared units
        {u"#requireadminx", DirectiveKind::RequireAdmin},
        {u"#nokorvex3exe", DirectiveKind::NoExternalExecution},
        {u"#onkorvexstartregister \"Init\"", DirectiveKind::StartRegister},
        {u"#Include-Once", DirectiveKind::IncludeOnce},
        {u"#include <a.kvx>", DirectiveKind::Include},
        {u"#includex", DirectiveKind::Include},
        {u"#comments-start", DirectiveKind::CommentsStart},
        {u"#CS", DirectiveKind::CommentsStart},
        {u"#csv", DirectiveKind::CommentsStart},
        {u"#ce", DirectiveKind::Other},
        {u"#pragma anything", DirectiveKind::Other},
        {u"#", DirectiveKind::Other},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyDirective(c.line), c.kind) << Narrow(c.line);
}

// The name may be double-quoted, single-quoted or bare, and blanks after it are dropped. An empty
// quoted name is accepted. Mismatched, unclosed or lone quotes fail, and a failure adds nothing to
// startFunctions.
TEST(Directives, StartFunctionNames) {
    struct Case {
        std::u16string_view line;
        bool ok;
        std::u16string name;
    };
    const Case cases[] = {
        {u"#OnKorvexStartRegister \"Init\"", true, u"Init"},
        {u"#OnKorvexStartRegister 'Init'  ", true, u"Init"},
        {u"#OnKorvexStartRegister Init", true, u"Init"},
        {u"#OnKorvexStartRegister\t\"\"", true, u""},
        {u"#OnKorvexStartRegister \"Init", false, u""},
        {u"#OnKorvexStartRegister Init\"", false, u""},
        {u"#OnKorvexStartRegister 'Init\"", false, u""},
        {u"#OnKorvexStartRegister \"", false, u""},
        {u"#OnKorvexStartRegister '", false, u""},
    };
    for (const Case& c : cases) {
        DirectiveSettings settings;
        EXPECT_EQ(RecordSettingDirective(DirectiveKind::StartRegister, c.line, settings), c.ok) << Narrow(c.line);
        if (c.ok) {
            EXPECT_EQ(Views(settings.startFunctions), std::vector<std::u16string>{c.name}) << Narrow(c.line);
        } else {
            EXPECT_TRUE(settings.startFunctions.empty()) << Narrow(c.line);
        }
    }
}

// Quoted names take either quote kind, and either kind may contain the other. Angle brackets trim
// the spaces inside them and may be followed by a ';' comment. A missing or unclosed delimiter,
// mismatched quotes, trailing text after the closing quote, and "#include-once" all fail.
TEST(Directives, IncludeNames) {
    struct Case {
        std::u16string_view line;
        bool ok;
        std::u16string name;
        IncludeForm form;
    };
    const Case cases[] = {
        {u"#include \"a.kvx\"", true, u"a.kvx", IncludeForm::Quoted},
        {u"#include\t'sub\\b.kvx' \t", true, u"sub\\b.kvx", IncludeForm::Quoted},
        {u"#include <x.kvx>;note", true, u"x.kvx", IncludeForm::Angle},
        {u"#INCLUDE< x.kvx >", true, u"x.kvx", IncludeForm::Angle},
        {u"#include \"a'b.kvx\"", true, u"a'b.kvx", IncludeForm::Quoted},
        {u"#include", false, u"", IncludeForm::Quoted},
        {u"#include a.kvx", false, u"", IncludeForm::Quoted},
        {u"#include \"a.kvx", false, u"", IncludeForm::Quoted},
        {u"#include <a.kvx", false, u"", IncludeForm::Quoted},
        {u"#include \"a.kvx' ", false, u"", IncludeForm::Quoted},
        {u"#include \"a.kvx\" x", false, u"", IncludeForm::Quoted},
        {u"#include-once", false, u"", IncludeForm::Quoted},
    };
    for (const Case& c : cases) {
        Text name;
        // form starts as Quoted. Failing cases skip the name and form checks, so the form listed
        // for them is never compared.
        IncludeForm form = IncludeForm::Quoted;
        ASSERT_EQ(ParseIncludeName(c.line, name, form), c.ok) << Narrow(c.line);
        if (!c.ok) continue;
        EXPECT_EQ(name, c.name) << Narrow(c.line);
        EXPECT_EQ(form, c.form) << Narrow(c.line);
    }
}

// Opening markers give +1 and closing markers -1, in either the short or the long spelling,
// ignoring case and leading blanks. "#c", a marker after other text, and an empty line give 0.
TEST(Directives, CommentBlockMarkers) {
    struct Case {
        std::u16string_view line;
        int step;
    };
    const Case cases[] = {
        {u"#cs", 1},  {u"  #comments-start x", 1}, {u"\t#CS", 1},    {u"#ce", -1},  {u"#CE ; end", -1},
        {u"#Comments-End", -1}, {u"#c", 0},   {u"x #ce", 0},  {u"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CommentBlockStep(c.line), c.step) << Narrow(c.line);
}

// The list starts with the Include folder beside the given program path: "/k/korvex" gives
// "/k/Include/". Each ';'-separated registry part follows, with a '/' added where it lacks one.
// Empty parts stay as empty entries, including the one after a trailing ';'.
TEST(Directives, IncludeDirectoryList) {
    struct Case {
        std::u16string_view registry;
        std::vector<std::u16string> expected;
    };
    const Case cases[] = {
        {u"", {u"/k/Include/"}},
        {u"/a;;/b/", {u"/k/Include/", u"/a/", u"", u"/b/"}},
        {u"/a;", {u"/k/Include/", u"/a/", u""}},
    };
    for (const Case& c : cases) EXPECT_EQ(Views(BuildIncludeDirectories(u"/k/korvex", c.registry)), c.expected);

    // A part too long for a path is skipped; the list stops at 256 entries.
    std::u16string longPart(300, u'x');
    EXPECT_EQ(Views(BuildIncludeDirectories(u"/k/korvex", u"/a;" + longPart + u";/b")),
              (std::vector<std::u16string>{u"/k/Include/", u"/a/", u"/b/"}));
    // 400 parts plus the leading Include folder exceed the cap, so the result is exactly
    // LineStore::kMaxIncludeDirectories long.
    std::u16string many;
    for (int i = 0; i < 400; ++i) many += u"/d;";
    EXPECT_EQ(BuildIncludeDirectories(u"/k/korvex", many).size(), LineStore::kMaxIncludeDirectories);
}

// The list is own, first, last. The angle form returns the earliest directory holding the file, so
// own wins once it exists. The quoted form returned last in both checks even when own and first
// also held the file. When no directory has the file, the bare name comes back unchanged.
TEST(Directives, IncludeSearchOrder) {
    TempDir dir;
    Text own = dir.PathText("own/"), first = dir.PathText("first/"), last = dir.PathText("last/");
    std::vector<Text> directories{own, first, last};
    // ChooseIncludePath returns a Text, which Views turns into a comparable std::u16string.
    auto choose = [&](IncludeForm form) { return Views({ChooseIncludePath(u"x.kvx", form, directories)})[0]; };
    auto path = [&](const char* name) { return std::u16string(dir.PathText(name).view()); };

    EXPECT_EQ(choose(IncludeForm::Angle), u"x.kvx");  // nowhere: the name itself
    dir.Write("first/x.kvx", "");
    dir.Write("last/x.kvx", "");
    EXPECT_EQ(choose(IncludeForm::Angle), path("first/x.kvx"));
    EXPECT_EQ(choose(IncludeForm::Quoted), path("last/x.kvx"));
    dir.Write("own/x.kvx", "");
    EXPECT_EQ(choose(IncludeForm::Angle), path("own/x.kvx"));
    EXPECT_EQ(choose(IncludeForm::Quoted), path("last/x.kvx"));
}
