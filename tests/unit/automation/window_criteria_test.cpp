// Window criteria: match modes, the older forms, the descriptor grammar with
// its error codes, handle texts, and the window test over fake windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/window_criteria.h"

using namespace korvex;

namespace {

// Answers WindowFacts from fixed strings, and every fake has the same 0,0,100,50 rectangle. It
// counts child-text queries so a test can see whether the text lookup ran at all.
struct FakeWindow : WindowFacts {
    FakeWindow(std::u16string className, std::u16string title, std::u16string childText)
        : className(std::move(className)), title(std::move(title)), childText(std::move(childText)) {}
    std::u16string className, title, childText;
    Rect rect{0, 0, 100, 50};
    int textQueries = 0;
    std::u16string_view ClassName() override { return className; }
    std::u16string_view Title() override { return title; }
    // With upperCase the child text is upper-cased before the search, so the wanted text must
    // already be upper-case. That is how "SAVE" under mode -2 finds "Save changes?".
    bool ChildTextContains(std::u16string_view wanted, bool upperCase) override {
        ++textQueries;
        std::u16string text = upperCase ? std::u16string(UpperCased(childText).view()) : childText;
        return text.find(wanted) != std::u16string::npos;
    }
    Rect Bounds() override { return rect; }
};

// Each test rebuilds criteria through Build, which returns 0 or an error code, and then filters
// the five fake windows.
class WindowCriteriaTest : public ::testing::Test {
protected:
    // Mode defaults to 1. A negative mode is the same mode with case ignored, as the -4 case shows
    // through caseSensitive.
    int32_t Build(std::u16string_view title, std::u16string_view text = u"", int32_t mode = 1) {
        return BuildWindowCriteria(Text(title), Text(text), mode, tables, criteria);
    }
    // The indexes of the windows that match, in order.
    std::vector<int> Matching(std::vector<FakeWindow>& windows) {
        // Asks Matches of each window in turn, in vector order. Instance keys depend on that
        // order: "[ALL;INSTANCE:3]" picks index 2, the third match.
        WindowTest test(criteria);
        std::vector<int> found;
        for (size_t i = 0; i < windows.size(); ++i)
            if (test.Matches(windows[i])) found.push_back(static_cast<int>(i));
        return found;
    }

    ProcessTables tables;
    WindowCriteria criteria;
    // Window 3 repeats window 0's title under a thumbnail class and is skipped by title searches
    // unless a class is named. Window 4 has an empty title and only child text.
    std::vector<FakeWindow> windows = {
        {u"Notepad", u"Untitled - Notepad", u"hello world"},
        {u"Edit", u"notes.txt - Editor", u""},
        {u"Notepad", u"Second - Notepad", u"other text"},
        {u"ThumbnailClass", u"Untitled - Notepad", u""},
        {u"#32770", u"", u"Save changes?"},
    };
};

// Mode 1 wants a title that starts with the text, 2 any substring, and 3 the whole title.
// "Notepad" therefore fails under 1 but finds windows 0 and 2 under 2.
TEST_F(WindowCriteriaTest, PlainTitlesUnderEachMode) {
    struct Case {
        std::u16string_view title, text;
        int32_t mode;
        std::vector<int> found;
    };
    const Case cases[] = {
        {u"Untitled", u"", 1, {0}},
        {u"untitled", u"", 1, {}},
        {u"untitled", u"", -1, {0}},
        {u"Notepad", u"", 1, {}},
        {u"Notepad", u"", 2, {0, 2}},
        {u"NOTEPAD", u"", -2, {0, 2}},
        {u"Second - Notepad", u"", 3, {2}},
        {u"Second", u"", 3, {}},
        {u"", u"text", 1, {2}},          // an empty title lets every window take the text test
        {u"", u"SAVE", -2, {4}},
        {u"", u"Save", 3, {4}},          // mode 3: only the empty title
        {u"", u"hello", 3, {}},
        {u"Untitled", u"world", 1, {0}},
        {u"Untitled", u"nowhere", 1, {}},
        {u"Untitled", u"", 5, {}},       // an unknown mode matches nothing
        {u"[]", u"", 1, {}},             // "[]" is a literal title
    };
    // Every row must build with code 0 before matching, so the table holds only well-formed
    // titles.
    for (const Case& c : cases) {
        ASSERT_EQ(Build(c.title, c.text, c.mode), 0);
        EXPECT_EQ(Matching(windows), c.found) << std::string(c.title.begin(), c.title.end()) << " mode " << c.mode;
    }
}

// Keys ignore case and values do not, as CLASS shows. X, Y, W and H are checked against Bounds: H
// 51 against the fakes' 50 matches nothing.
TEST_F(WindowCriteriaTest, DescriptorKeys) {
    struct Case {
        std::u16string_view title;
        std::vector<int> found;
    };
    const Case cases[] = {
        {u"[CLASS:Notepad]", {0, 2}},
        {u"[class:Notepad; instance:2]", {2}},
        {u"[CLASS:Notepad;INSTANCE:2]", {2}},
        {u"[CLASS:notepad]", {}},  // class names keep their case
        {u"[REGEXPTITLE:^Sec.*pad$]", {2}},
        {u"[REGEXPCLASS:^(Edit|#32770)$]", {1, 4}},
        {u"[TITLE:Untitled]", {0}},
        {u"[CLASS:ThumbnailClass;TITLE:Untitled]", {3}},  // a class lifts the thumbnail exclusion
        {u"[ALL]", {0, 1, 2, 3, 4}},
        {u"[ALL;INSTANCE:3]", {2}},
        {u"[INSTANCE:0]", {}},
        {u"[X:0;Y:0;W:100;H:50]", {0, 1, 2, 3, 4}},
        {u"[W:100;H:51]", {}},
        {u"[W:abc]", {}},  // not a number: 0
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Build(c.title), 0);
        EXPECT_EQ(Matching(windows), c.found) << std::string(c.title.begin(), c.title.end());
    }
}

// A value runs up to the next single semicolon and keeps its spaces, and ";;" gives one literal
// semicolon. Spaces after a separating semicolon are skipped, yet "[ CLASS:x]" after the bracket
// is an unknown key.
TEST_F(WindowCriteriaTest, ValuesKeepSpacesAndDoubledSemicolons) {
    ASSERT_EQ(Build(u"[TITLE: a;;b;  CLASS:x]"), 0);
    EXPECT_EQ(criteria.title.view(), u" a;b");
    EXPECT_EQ(criteria.className.view(), u"x");
}

// The code returned is that of the first error met reading left to right. ALL, ACTIVE and LAST
// given a value are unknown keys, and nothing after LAST is examined.
TEST_F(WindowCriteriaTest, MalformedDescriptors) {
    struct Case {
        std::u16string_view title;
        int32_t code;
    };
    const Case cases[] = {
        {u"[FOO:1]", kUnknownKey},
        {u"[ACTIVE:x]", kUnknownKey},
        {u"[LAST:x]", kUnknownKey},
        {u"[ALL:x]", kUnknownKey},
        {u"[ CLASS:x]", kUnknownKey},
        {u"[REGEXPTITLE:(]", kBadPattern},
        {u"[REGEXPCLASS:[a]", kBadPattern},
        {u"[TITLE:a;REGEXPTITLE:b]", kRegexAfterTitle},
        {u"[REGEXPTITLE:a;TITLE:b]", kTitleAfterRegex},
        {u"[REGEXPTITLE:(;FOO:1]", kBadPattern},  // keys are read in order
        {u"[FOO:1;LAST]", kUnknownKey},
        {u"[LAST;FOO:1]", 0},                     // nothing after LAST is read
    };
    for (const Case& c : cases)
        EXPECT_EQ(Build(c.title), c.code) << std::string(c.title.begin(), c.title.end());
}

// Empty title and text give Active in modes 1 and 4, and any text leaves no shortcut. HANDLE takes
// bare hex or 0x with sixteen digits; a short 0x form still picks Handle, but with handle 0.
TEST_F(WindowCriteriaTest, Shortcuts) {
    struct Case {
        std::u16string_view title, text;
        int32_t mode;
        WindowShortcut shortcut;
        uint64_t handle;
    };
    const Case cases[] = {
        {u"", u"", 1, WindowShortcut::Active, 0},
        {u"", u"", 4, WindowShortcut::Last, 0},
        {u"last", u"", 4, WindowShortcut::Last, 0},
        {u"Active", u"", 4, WindowShortcut::Active, 0},
        {u"[ACTIVE]", u"some text", 1, WindowShortcut::Active, 0},
        {u"[CLASS:x;LAST]", u"", 1, WindowShortcut::Last, 0},
        {u"[HANDLE:12AB]", u"", 1, WindowShortcut::Handle, 0x12AB},
        {u"handle=0x00000000000012ab", u"", 4, WindowShortcut::Handle, 0x12AB},
        {u"[HANDLE:0x12AB]", u"", 1, WindowShortcut::Handle, 0},
        {u"[ACTIVE]", u"", 4, WindowShortcut::Active, 0},
        {u"", u"x", 1, WindowShortcut::None, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Build(c.title, c.text, c.mode), 0);
        EXPECT_EQ(criteria.shortcut, c.shortcut) << std::string(c.title.begin(), c.title.end());
        EXPECT_EQ(criteria.handle, c.handle) << std::string(c.title.begin(), c.title.end());
    }
}

// Older key=value and bare-word titles become descriptors, with semicolons in the value doubled,
// and any other text is left as it is. Mode 4 applies this before matching.
TEST_F(WindowCriteriaTest, OlderFormsUnderMode4) {
    EXPECT_EQ(TranslateOlderTitle(u"regexp=a;b").view(), u"[REGEXPTITLE:a;;b]");
    EXPECT_EQ(TranslateOlderTitle(u"ClassName=Notepad").view(), u"[CLASS:Notepad]");
    EXPECT_EQ(TranslateOlderTitle(u"all").view(), u"[ALL]");
    EXPECT_EQ(TranslateOlderTitle(u"Untitled;x").view(), u"Untitled;x");
    ASSERT_EQ(Build(u"regexp=^Sec", u"", 4), 0);
    EXPECT_EQ(Matching(windows), std::vector<int>{2});
    ASSERT_EQ(Build(u"Untitled", u"", -4), 0);  // otherwise mode 1, with the sign's case rule
    EXPECT_EQ(criteria.mode, 1);
    EXPECT_FALSE(criteria.caseSensitive);
}

// A handle is up to sixteen hex digits, or 0x followed by exactly sixteen. A seventeenth digit, a
// short 0x form, a bad prefix or a non-hex digit all give 0.
TEST_F(WindowCriteriaTest, HandleTexts) {
    EXPECT_EQ(ParseHandleText(u"12AB"), 0x12ABu);
    EXPECT_EQ(ParseHandleText(u"0x00000000000012AB"), 0x12ABu);
    EXPECT_EQ(ParseHandleText(u"0X00000000000012ab"), 0x12ABu);
    EXPECT_EQ(ParseHandleText(u"0x12AB"), 0u);
    EXPECT_EQ(ParseHandleText(u"12AG"), 0u);
    EXPECT_EQ(ParseHandleText(u"1x00000000000012AB"), 0u);
    EXPECT_EQ(ParseHandleText(u"FFFFFFFFFFFFFFFF"), 0xFFFFFFFFFFFFFFFFu);
    EXPECT_EQ(ParseHandleText(u"1FFFFFFFFFFFFFFFF"), 0u);
}

// The child texts are asked for only when everything cheaper passed.
TEST_F(WindowCriteriaTest, TextIsReadLast) {
    // Only windows 0 and 2 pass the class test and reach the text test, one query each. Window 0's
    // "hello world" then fails it.
    ASSERT_EQ(Build(u"[CLASS:Notepad]", u"other"), 0);
    EXPECT_EQ(Matching(windows), std::vector<int>{2});
    EXPECT_EQ(windows[0].textQueries + windows[2].textQueries, 2);
    EXPECT_EQ(windows[1].textQueries + windows[3].textQueries + windows[4].textQueries, 0);
}

}  // namespace
