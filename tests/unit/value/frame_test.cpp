// Frames of local slots: records stay put while the top frame grows, a
// slot is a variable only once declared, token lookups follow the frame.
#include <gtest/gtest.h>

#include "tests/unit/value/variant_fixtures.h"
#include "value/scope.h"

using namespace korvex;
using namespace korvex::test;

TEST(Frame, RecordsStayWhileTheFrameGrows) {
    Variables v;
    FrameLayout layout;
    v.PushFrame(layout);
    VariableRecord& first = v.DeclareVariable(Text(u"FIRST"), I32(1), 0, LookupMode::Current);
    for (int i = 0; i < 200; ++i) v.DeclareVariable(Text::FromUtf8("N" + std::to_string(i)), I32(i), 0, LookupMode::Any);
    first.Value().SetInt32(7);
    EXPECT_EQ(Show(v.FindVariable(u"FIRST", LookupMode::Current)->Value()), "Int32:7");
    EXPECT_EQ(v.CurrentLocal()->Size(), 201u);
    v.PopScope();
    // The next call of the same layout has every slot, none declared.
    v.PushFrame(layout);
    EXPECT_EQ(v.CurrentLocal()->Size(), 0u);
    EXPECT_EQ(v.FindVariable(u"FIRST", LookupMode::Any), nullptr);
    v.PopScope();
}

TEST(Frame, TokenLookupFollowsTheFrame) {
    Variables v;
    FrameLayout f, g;
    Text name(u"X");  // one token's name, looked up again and again
    VariableRecord& global = v.DeclareVariable(name, I32(1), 0, LookupMode::Global);
    EXPECT_EQ(v.FindVariable(name), &global);
    v.PushFrame(f);
    EXPECT_EQ(v.FindVariable(name), &global);
    VariableRecord& local = v.DeclareVariable(name, I32(2), 0, LookupMode::Current);
    EXPECT_EQ(v.FindVariable(name), &local);
    v.PushFrame(g);  // another function: its own slots
    EXPECT_EQ(v.FindVariable(name), &global);
    v.PushFrame(f);  // the same function again: the slot is not declared yet
    EXPECT_EQ(v.FindVariable(name), &global);
    v.PopScope();
    v.PopScope();
    EXPECT_EQ(v.FindVariable(name), &local);
    v.PopScope();
    EXPECT_EQ(v.FindVariable(name), &global);
}
