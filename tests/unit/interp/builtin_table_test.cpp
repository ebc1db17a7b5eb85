#include "interp/builtin_table.h"

#include <gtest/gtest.h>

#include <string>

using namespace korvex;

namespace {
std::string Name(size_t index) {
    std::u16string_view name = BuiltinAt(index).name;
    return std::string(name.begin(), name.end());
}
int DummyHandler(Interpreter&, ArgumentList&, Variant&) { return 0; }
}  // namespace

TEST(BuiltinTable, HasEveryNameOnceInCodeUnitOrder) {
    ASSERT_EQ(BuiltinCount(), 398u);
    for (size_t i = 0; i < BuiltinCount(); ++i) {
        const BuiltinRow& row = BuiltinAt(i);
        ASSERT_FALSE(row.name.empty());
        for (char16_t c : row.name) EXPECT_TRUE((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) << Name(i);
        EXPECT_LE(0, row.minArgs) << Name(i);
        EXPECT_LE(row.minArgs, row.maxArgs) << Name(i);
        if (i > 0) {
            EXPECT_LT(BuiltinAt(i - 1).name, row.name) << Name(i);
        }
        EXPECT_EQ(LookupBuiltin(row.name), int32_t(i)) << Name(i);
    }
}

TEST(BuiltinTable, Bounds) {
    const struct {
        std::u16string_view name;
        int32_t minArgs, maxArgs;
    } cases[] = {
        {u"ABS", 1, 1},          {u"BITAND", 2, 255},          {u"CLIPGET", 0, 0},
        {u"DLLCALL", 3, 67},     {u"DLLCALLADDRESS", 2, 66},   {u"DUMMYSPEEDTEST", 0, 8},
        {u"GUICTRLREGISTERLISTVIEWSORT", 2, 2},               {u"INPUTBOX", 2, 10},
        {u"MSGBOX", 3, 5},       {u"STRINGFORMAT", 1, 33},     {u"SETERROR", 1, 3},
        {u"WINMENUSELECTITEM", 3, 9}, {u"WINWAITNOTACTIVE", 1, 3},
    };
    for (const auto& c : cases) {
        int32_t index = LookupBuiltin(c.name);
        ASSERT_GE(index, 0) << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(BuiltinAt(index).minArgs, c.minArgs);
        EXPECT_EQ(BuiltinAt(index).maxArgs, c.maxArgs);
    }
    EXPECT_EQ(LookupBuiltin(u"ABS"), 0);
    EXPECT_EQ(LookupBuiltin(u"WINWAITNOTACTIVE"), 397);
}

TEST(BuiltinTable, LookupMissesNonNames) {
    for (std::u16string_view name : {u"", u"A", u"AAA", u"ABSX", u"AB", u"ZZZ", u"sleep", u"Sleep", u"SLEEP "})
        EXPECT_EQ(LookupBuiltin(name), -1) << std::string(name.begin(), name.end());
}

TEST(BuiltinTable, RegisterSetsTheHandlerOfItsRow) {
    int32_t index = LookupBuiltin(u"DUMMYSPEEDTEST");
    BuiltinHandler previous = HandlerOf(index);
    RegisterBuiltin(u"DUMMYSPEEDTEST", DummyHandler);
    EXPECT_EQ(HandlerOf(index), &DummyHandler);
    EXPECT_EQ(BuiltinAt(index).handler, &DummyHandler);
    RegisterBuiltin(u"DUMMYSPEEDTEST", previous);

    EXPECT_DEATH(RegisterBuiltin(u"NOSUCHBUILTIN", DummyHandler), "NOSUCHBUILTIN");
}
