// Control criteria: ClassNN counting (class names that end in digits too),
// the descriptor keys, the ID that overrides the rest, the instance count,
// malformed descriptors, and tree view paths with their escapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/control_criteria.h"
#include "automation/tree_view_path.h"

using namespace korvex;

namespace {

struct FakeControl : ControlFacts {
    FakeControl(std::u16string className, std::u16string text, int32_t id, Rect rect = {0, 0, 10, 10},
                std::u16string name = u"")
        : className(std::move(className)), text(std::move(text)), id(id), rect(rect), name(std::move(name)) {}
    std::u16string className, text;
    int32_t id;
    Rect rect;
    std::u16string name;
    std::u16string_view ClassName() override { return className; }
    std::u16string_view Text() override { return text; }
    int32_t Id() override { return id; }
    Rect Bounds() override { return rect; }
    std::u16string_view Name() override { return name; }
};

class ControlCriteriaTest : public ::testing::Test {
protected:
    // The index of the first control that matches, or -1, as the search
    // takes it: a plain text that names no ClassNN is a control's text.
    int First(std::u16string_view control) {
        if (!BuildControlCriteria(Text(control), tables, criteria)) return -2;
        int found = Scan();
        if (found < 0 && criteria.bits == kControlByClassNN) {
            UseClassNNAsText(criteria);
            found = Scan();
        }
        return found;
    }
    int Scan() {
        ControlTest test(criteria);
        for (size_t i = 0; i < controls.size(); ++i)
            if (test.Matches(controls[i])) return static_cast<int>(i);
        return -1;
    }

    ProcessTables tables;
    ControlCriteria criteria;
    std::vector<FakeControl> controls = {
        {u"Edit", u"first", 1000},
        {u"Button", u"OK", 1},
        {u"Edit", u"second", 1001, {5, 40, 200, 24}},
        {u"msctls_statusbar32", u"", 1002},
        {u"Button", u"Edit2", 2, {0, 0, 10, 10}, u"cancelButton"},
        {u"Button", u"Check", 3},
        {u"Edit3", u"", 1003},
    };
};

TEST_F(ControlCriteriaTest, ArgumentForms) {
    struct Case {
        std::u16string_view control;
        int found;
    };
    const Case cases[] = {
        {u"Edit1", 0},
        {u"Edit2", 2},
        {u"Button3", 5},
        {u"msctls_statusbar321", 3},
        {u"Edit31", 6},  // the first Edit3, not the third control of the Edit classes
        {u"Edit4", -1},
        {u"Edit02", -1},
        {u"OK", 1},   // no ClassNN: the control's whole text
        {u"ok", -1},  // texts are compared with regard to case
        {u"[]", -1},  // no key: read as the ClassNN "[]"
        {u"[CLASS:Button; INSTANCE:3]", 5},
        {u"[class:Button;instance:2]", 4},
        {u"[CLASS:Button; TEXT:Check]", 5},
        {u"[ID:1001; CLASS:Button]", 2},  // the ID alone decides
        {u"[ID:4242]", -1},
        {u"[REGEXPCLASS:^msctls]", 3},
        {u"[REGEXPCLASS:utt; INSTANCE:2]", 4},
        {u"[X:5; Y:40; W:200; H:24]", 2},
        {u"[CLASS:Edit; W:201]", -1},
        {u"[NAME:cancelButton]", 4},
        {u"[CLASSNN:Button2; CLASS:Edit]", 4},  // a ClassNN is the only test made
        {u"[TEXT:a;;b]", -1},
        {u"[FOO:1]", -2},
        {u"[REGEXPCLASS:(]", -2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(First(c.control), c.found) << std::string(c.control.begin(), c.control.end());
}

TEST_F(ControlCriteriaTest, DoubledSemicolonIsPartOfTheText) {
    controls.push_back({u"Static", u"a;b", 7});
    EXPECT_EQ(First(u"[TEXT:a;;b]"), 7);
}

TEST(ClassNNOfTest, ClassNameAndNumber) {
    EXPECT_EQ(ClassNNOf(u"Edit", 2).view(), u"Edit2");
    EXPECT_EQ(ClassNNOf(u"msctls_statusbar32", 1).view(), u"msctls_statusbar321");
}

TEST(TreeViewPathTest, LevelsIndexesAndEscapes) {
    EXPECT_TRUE(ParseTreePath(u"").empty());
    std::vector<TreePathLevel> levels = ParseTreePath(u"Fruit|#2|a||b|##3|#x");
    ASSERT_EQ(levels.size(), 5u);
    EXPECT_EQ(levels[0].text, u"Fruit");
    EXPECT_TRUE(levels[1].byIndex);
    EXPECT_EQ(levels[1].index, 2);
    EXPECT_EQ(levels[2].text, u"a|b");
    EXPECT_FALSE(levels[3].byIndex);
    EXPECT_EQ(levels[3].text, u"#3");
    EXPECT_TRUE(levels[4].byIndex);
    EXPECT_EQ(levels[4].index, 0);
    // A trailing "|" leaves an empty last level, which names no item.
    EXPECT_EQ(ParseTreePath(u"a|").size(), 2u);
}

TEST(TreeViewPathTest, ItemTextsRoundTrip) {
    for (std::u16string_view text : {u"plain", u"a|b", u"#1", u"##", u"|"}) {
        std::vector<TreePathLevel> levels = ParseTreePath(TreePathLevelText(text));
        ASSERT_EQ(levels.size(), 1u);
        EXPECT_FALSE(levels[0].byIndex);
        EXPECT_EQ(levels[0].text, text);
    }
}

}  // namespace
