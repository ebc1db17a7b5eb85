/*
 * Checks the built-in name table. It must hold 398 rows of uppercase letters and digits in
 * strictly ascending code-unit order, each with a minimum argument count from zero up to its
 * maximum, and LookupBuiltin must map every name back to its own row index. Spot checks pin the
 * argument bounds of selected names and the first and last indices. Lookup returns -1 for anything
 * not spelled exactly as a row.
 */
#include "source/builtin_names.h"

#include <gtest/gtest.h>

#include <string>

using namespace korvex;

namespace {
// Narrows a row's name for failure messages by casting each code unit, which is enough because the
// first test requires every name to be ASCII.
std::string Name(size_t index) {
    std::u16string_view name = BuiltinNames()[index].name;
    return std::string(name.begin(), name.end());
}
}  // namespace

TEST(BuiltinNames, HasEveryNameOnceInCodeUnitOrder) {
    ASSERT_EQ(BuiltinCount(), 398u);
    ASSERT_EQ(BuiltinNames().size(), BuiltinCount());
    for (size_t i = 0; i < BuiltinCount(); ++i) {
        const BuiltinName& row = BuiltinNames()[i];
        ASSERT_FALSE(row.name.empty());
        for (char16_t c : row.name) EXPECT_TRUE((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) << Name(i);
        EXPECT_LE(0, row.minArgs) << Name(i);
        EXPECT_LE(row.minArgs, row.maxArgs) << Name(i);
        if (i > 0) {
            // The strict less-than also rules out duplicate names, which is what makes a sorted
            // lookup unambiguous.
            EXPECT_LT(BuiltinNames()[i - 1].name, row.name) << Name(i);
        }
        EXPECT_EQ(LookupBuiltin(row.name), int32_t(i)) << Name(i);
    }
}

TEST(BuiltinNames, Bounds) {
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
        EXPECT_EQ(BuiltinNames()[index].minArgs, c.minArgs);
        EXPECT_EQ(BuiltinNames()[index].maxArgs, c.maxArgs);
    }
    // ABS and WINWAITNOTACTIVE sit at the two ends of the sorted table, 0 and BuiltinCount() - 1.
    EXPECT_EQ(LookupBuiltin(u"ABS"), 0);
    EXPECT_EQ(LookupBuiltin(u"WINWAITNOTACTIVE"), 397);
}

TEST(BuiltinNames, LookupMissesNonNames) {
    // Lookup is exact and case-sensitive: lowercase, mixed-case and padded spellings of SLEEP
    // miss, as do prefixes and extensions of real names such as AB and ABSX.
    for (std::u16string_view name : {u"", u"A", u"AAA", u"ABSX", u"AB", u"ZZZ", u"sleep", u"Sleep", u"SLEEP "})
        EXPECT_EQ(LookupBuiltin(name), -1) << std::string(name.begin(), name.end());
}
