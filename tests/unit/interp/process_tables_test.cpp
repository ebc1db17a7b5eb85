// The run's tables: made on first use, torn down newest first; and the
// numbering of a handle table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/handle_table.h"
#include "interp/process_tables.h"
#include "tests/unit/value/variant_fixtures.h"

using namespace korvex;
using namespace korvex::test;

namespace {

// Destructors append here, so tests can read the order of teardown; it is shared by every test, so
// each clears it.
std::vector<std::string> closed;

// Each N is a distinct type, so each gets its own table.
template <int N>
struct LoggingTable : ProcessTable {
    ~LoggingTable() override { closed.push_back("table " + std::to_string(N)); }
};

struct Entry : HandleEntry {
    explicit Entry(std::string n) : name(std::move(n)) {}
    ~Entry() override { closed.push_back(name); }
    std::string name;
};
struct OtherEntry : HandleEntry {};

}  // namespace

// Tables are registered on first Get, in the order 2, 1, 3, and TearDown destroys them in reverse
// order: 3, 1, 2.
TEST(ProcessTablesTest, TablesRegisteredLaterAreTornDownFirst) {
    closed.clear();
    {
        ProcessTables tables;
        tables.Get<LoggingTable<2>>();
        tables.Get<LoggingTable<1>>();
        tables.Get<LoggingTable<2>>();  // already there: no second registration
        tables.Get<LoggingTable<3>>();
        tables.TearDown();
        EXPECT_EQ(closed, (std::vector<std::string>{"table 3", "table 1", "table 2"}));

        closed.clear();
        // A Get after TearDown makes a new table, which is destroyed when tables leaves scope.
        tables.Get<LoggingTable<1>>();  // made afresh after the teardown
    }
    EXPECT_EQ(closed, std::vector<std::string>{"table 1"});
}

TEST(ProcessTablesTest, OneTablePerType) {
    ProcessTables tables;
    HandleTable& handles = tables.Get<HandleTable>();
    EXPECT_EQ(&tables.Get<HandleTable>(), &handles);
    EXPECT_NE(static_cast<void*>(&tables.Get<LoggingTable<1>>()), static_cast<void*>(&handles));
    closed.clear();
}

// A handle is its slot index plus one.
TEST(HandleTableTest, HandlesAreSlotsPlusOneAndTheFirstFreeSlotIsReused) {
    closed.clear();
    HandleTable table;
    EXPECT_EQ(table.Add(std::make_unique<Entry>("a")), 1);
    EXPECT_EQ(table.Add(std::make_unique<Entry>("b")), 2);
    EXPECT_EQ(table.Add(std::make_unique<OtherEntry>()), 3);
    EXPECT_TRUE(table.Close(I32(1)));
    EXPECT_EQ(closed, std::vector<std::string>{"a"});
    EXPECT_FALSE(table.Close(I32(1)));  // already closed
    // "c" reuses slot 0 as handle 1; "d" gets a new slot because handles 1 to 3 are all taken.
    EXPECT_EQ(table.Add(std::make_unique<Entry>("c")), 1);
    EXPECT_EQ(table.Add(std::make_unique<Entry>("d")), 4);

    EXPECT_EQ(table.At<Entry>(I32(1))->name, "c");
    // Int64 and Double handles with whole values name slots just as Int32 does.
    EXPECT_EQ(table.At<Entry>(I64(2))->name, "b");
    EXPECT_EQ(table.At<Entry>(Dbl(4))->name, "d");
    EXPECT_EQ(table.At<Entry>(I32(3)), nullptr);  // another kind
    EXPECT_NE(table.At<OtherEntry>(I32(3)), nullptr);
    // Not a number naming a slot.
    for (const Variant& handle : {I32(0), I32(-1), I32(5), I64(4294967297), Str(u"1"), Dbl(0.5)})
        EXPECT_EQ(table.At<Entry>(handle), nullptr) << handle.ToText().ToUtf8();
    // A String does not close a handle even when its text names slot 2.
    EXPECT_FALSE(table.Close(Str(u"2")));

    closed.clear();
    table.CloseAll();
    // CloseAll goes in slot order; OtherEntry has no destructor logging, so only c, b and d
    // appear.
    EXPECT_EQ(closed, (std::vector<std::string>{"c", "b", "d"}));
}
