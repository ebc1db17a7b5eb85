// Control ids: shared slots from 3 to 65535, reused lowest first.
#include <gtest/gtest.h>

#include "gui/control_ids.h"

using namespace korvex::gui;

namespace {

// Ids 1 and 2 are reserved, so an empty table reports 2 as Highest and gives 3 first. A freed id
// is reused before any higher one, and Highest falls back as the top ids are freed.
TEST(ControlIds, ReusesTheLowestFreeId) {
    ControlIds<int> ids;
    EXPECT_EQ(ids.Highest(), 2);
    EXPECT_EQ(ids.Allocate(), 3);
    EXPECT_EQ(ids.Allocate(), 4);
    EXPECT_EQ(ids.Allocate(), 5);
    ids.Free(3);
    EXPECT_EQ(ids.Get(3), nullptr);
    EXPECT_EQ(ids.Allocate(), 3);
    ids.Free(5);
    EXPECT_EQ(ids.Highest(), 4);
    ids.Free(4);
    ids.Free(3);
    EXPECT_EQ(ids.Highest(), 2);
    EXPECT_EQ(ids.Allocate(), 3);
}

// Get refuses ids that are reserved, free or past 65535, and Free ignores them.
TEST(ControlIds, RefusesIdsItDoesNotHold) {
    ControlIds<int> ids;
    ids.Allocate();
    for (int32_t id : {-1, 0, 1, 2, 4, 70000}) EXPECT_EQ(ids.Get(id), nullptr) << id;
    ids.Free(2);  // the reserved ids are never freed
    ids.Free(9);
    EXPECT_NE(ids.Get(3), nullptr);
}

// After all 65533 ids from 3 to 65535 are taken, Allocate returns -1 until one is freed.
TEST(ControlIds, StopsAt65535) {
    ControlIds<char> ids;
    for (int32_t id = kFirstControlId; id <= kLastControlId; ++id) ASSERT_EQ(ids.Allocate(), id);
    EXPECT_EQ(ids.Allocate(), -1);
    ids.Free(1000);
    EXPECT_EQ(ids.Allocate(), 1000);
    EXPECT_EQ(ids.Allocate(), -1);
}

}  // namespace
