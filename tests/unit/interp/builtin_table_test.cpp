/*
 * Checks the table that binds built-in names to their handlers. The core families must together
 * serve names that LookupBuiltin knows, with the listed argument bounds, and each name only once.
 * A table built from chosen families gives a handler only to the rows those families name. A
 * faulty row aborts construction with a message naming the row.
 */
#include "interp/builtin_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "interp/library/builtins_registry.h"

using namespace korvex;

namespace {
// Each UTF-16 unit is narrowed to a char, which is enough to print the ASCII built-in names in
// failure messages.
std::string Utf8(std::u16string_view name) { return std::string(name.begin(), name.end()); }
// Two distinct handlers, so the handler held in a table slot shows which row filled it.
int DummyHandler(Interpreter&, ArgumentList&, Variant&) { return 0; }
int OtherHandler(Interpreter&, ArgumentList&, Variant&) { return 1; }
}  // namespace

// Every row of a core family names a built-in with its bounds, no name is
// served twice, and the table hands out exactly the rows' handlers.
TEST(BuiltinTable, CoreFamiliesServeListedNamesOnce) {
    // Collects names across all families so that a repeat in a later family is caught.
    std::set<std::u16string_view> served;
    for (BuiltinFamily family : CoreBuiltinFamilies()) {
        EXPECT_FALSE(family.empty());
        for (const BuiltinRow& row : family) {
            int32_t index = LookupBuiltin(row.name);
            ASSERT_GE(index, 0) << Utf8(row.name);
            EXPECT_EQ(row.minArgs, BuiltinNames()[index].minArgs) << Utf8(row.name);
            EXPECT_EQ(row.maxArgs, BuiltinNames()[index].maxArgs) << Utf8(row.name);
            EXPECT_NE(row.handler, nullptr) << Utf8(row.name);
            // insert reports false for a name already collected.
            EXPECT_TRUE(served.insert(row.name).second) << Utf8(row.name) << " is served twice";
            EXPECT_EQ(CoreBuiltins().At(index).handler, row.handler) << Utf8(row.name);
        }
    }
    // The table has one row per known name, in BuiltinNames index order, and a row has a handler
    // exactly when some family served its name.
    ASSERT_EQ(CoreBuiltins().Count(), BuiltinCount());
    for (size_t i = 0; i < BuiltinCount(); ++i) {
        const BuiltinRow& row = CoreBuiltins().At(i);
        EXPECT_EQ(row.name, BuiltinNames()[i].name);
        EXPECT_EQ(row.handler != nullptr, served.count(row.name) == 1) << Utf8(row.name);
    }
    // OPT and KORVEXSETOPTION share one handler.
    EXPECT_EQ(CoreBuiltins().At(LookupBuiltin(u"OPT")).handler,
              CoreBuiltins().At(LookupBuiltin(u"KORVEXSETOPTION")).handler);
}

// Only ABS, BEEP and WINWAITNOTACTIVE may get handlers; every other row must stay null.
TEST(BuiltinTable, ServesOnlyTheGivenFamilies) {
    const BuiltinRow first[] = {{u"BEEP", 0, 2, DummyHandler}};
    const BuiltinRow second[] = {{u"ABS", 1, 1, OtherHandler}, {u"WINWAITNOTACTIVE", 1, 3, DummyHandler}};
    const BuiltinFamily families[] = {first, second};
    BuiltinTable table(families);
    for (size_t i = 0; i < table.Count(); ++i) {
        std::u16string_view name = table.At(i).name;
        BuiltinHandler expected = name == u"ABS" ? OtherHandler
                                  : name == u"BEEP" || name == u"WINWAITNOTACTIVE" ? DummyHandler
                                                                                   : nullptr;
        EXPECT_EQ(table.At(i).handler, expected) << Utf8(name);
    }
    // The unserved table hands out no handler, even for a name such as ABS.
    EXPECT_EQ(UnservedBuiltins().At(LookupBuiltin(u"ABS")).handler, nullptr);
}

// Each case pairs the valid ABS row with a faulty one. Lookup is case-sensitive, the bounds must
// equal the listed ones, and a repeat is fatal even with a different handler.
TEST(BuiltinTableDeathTest, AFaultyRowAbortsWithItsName) {
    const BuiltinRow abs = {u"ABS", 1, 1, DummyHandler};
    const struct {
        const char* name;
        BuiltinRow row;
        const char* message;
    } cases[] = {
        {"not a built-in", {u"NOSUCHBUILTIN", 0, 0, DummyHandler}, "NOSUCHBUILTIN is not a built-in"},
        {"lower case", {u"abs", 1, 1, DummyHandler}, "abs is not a built-in"},
        {"other bounds", {u"ABS", 1, 2, DummyHandler}, "ABS takes 1 to 1 arguments"},
        {"served twice", {u"ABS", 1, 1, OtherHandler}, "ABS is served twice"},
    };
    for (const auto& c : cases) {
        const BuiltinRow rows[] = {abs, c.row};
        // first and subspan put the two rows into separate one-row families, so the duplicate
        // check works across families.
        const BuiltinFamily families[] = {BuiltinFamily(rows).first(1), BuiltinFamily(rows).subspan(1)};
        EXPECT_DEATH(BuiltinTable{families}, c.message) << c.name;
    }
}
