/*
 * Checks ArrayValue, the storage behind an Array Variant. It covers how many elements a list of
 * dimension sizes allows, how subscripts map to slots in row-major order, that copies share one
 * element block until one of them is written, and how Resize carries elements across a change of
 * shape. Arrays are built through CreateArray or the Arr fixture, and every later call reaches the
 * storage through Variant::AsArray. The helpers read or fill elements in slot order, and Show
 * prints each one as "Type:text", so one comparison checks both type and value.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/unit/value/variant_fixtures.h"

using namespace korvex;
using namespace korvex::test;

namespace {

// The elements in slot order as "Type:text".
std::vector<std::string> Contents(const Variant& v) {
    // Walks Elements() in slot order, so for a 2x3 array the fourth string is the element at
    // subscripts {1, 0}.
    std::vector<std::string> out;
    for (const Variant& element : v.AsArray()->Elements()) out.push_back(Show(element));
    return out;
}

// Sets element i to Int32 i.
void FillWithIndexes(Variant& v) {
    // After the loop, slot i holds Int32 i, so the Resize cases can tell from each value which old
    // slot it came from.
    std::span<Variant> elements = v.AsArray()->MutableElements();
    for (size_t i = 0; i < elements.size(); ++i) elements[i].SetInt32(static_cast<int32_t>(i));
}

}  // namespace

// ElementCountFor accepts a product of sizes only up to 16777216 (2^24) and only when every size
// is positive: 4096 x 4096 lands exactly on it, and 4096 x 4097 is 4096 over. The rows with two
// int32 maxima and with 64 twos check that the product is refused rather than wrapped. An empty
// list, a zero and a negative size give nullopt, and 65 dimensions are refused even when every
// size is 1.
TEST(ArrayValue, ElementCountLimits) {
    struct Case {
        std::vector<int32_t> sizes;
        std::optional<int64_t> expected;
    };
    const Case cases[] = {
        {{3}, 3},
        {{16777216}, 16777216},
        {{4096, 4096}, 16777216},
        {{16777217}, std::nullopt},
        {{4096, 4097}, std::nullopt},
        {{70000, 70000}, std::nullopt},
        {{2147483647, 2147483647}, std::nullopt},
        {std::vector<int32_t>(64, 1), 1},
        {std::vector<int32_t>(64, 2), std::nullopt},  // 2^64 must not wrap to 0
        {std::vector<int32_t>(65, 1), std::nullopt},
        {{}, std::nullopt},
        {{0}, std::nullopt},
        {{3, -1}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The vector has no stream output, so a failure names its case by the number of sizes.
        EXPECT_EQ(ArrayValue::ElementCountFor(c.sizes), c.expected) << c.sizes.size() << " sizes";
    }
}

// A refused shape must leave the target untouched: the Int32 5 survives a 4096 x 4097 request.
TEST(ArrayValue, RefusedSizesLeaveTheValueAlone) {
    Variant v = I32(5);
    const int32_t sizes[] = {4096, 4097};
    EXPECT_FALSE(CreateArray(v, sizes));
    EXPECT_EQ(Show(v), "Int32:5");
}

// Subscripts are zero-based and row-major: in a 2x3 array {i, j} is slot i*3 + j, so {1, 0} is 3
// and {1, 2} is 5.
TEST(ArrayValue, RowMajorSubscripts) {
    Variant v = Arr({2, 3});
    const ArrayValue& a = *v.AsArray();
    EXPECT_EQ(a.DimensionCount(), 2);
    EXPECT_EQ(a.DimensionSize(1), 2);
    EXPECT_EQ(a.DimensionSize(2), 3);
    // Dimensions are numbered from 1; 0 and any number past DimensionCount give 0 instead of
    // failing.
    EXPECT_EQ(a.DimensionSize(0), 0);
    EXPECT_EQ(a.DimensionSize(3), 0);
    EXPECT_EQ(a.ElementCount(), 6);
    EXPECT_EQ(Contents(v), std::vector<std::string>(6, "String:"));  // new elements are empty Strings

    struct Case {
        std::vector<int32_t> subscripts;
        std::optional<int32_t> index;
    };
    // A list of the wrong length, a subscript equal to its dimension's size, or a negative one
    // gives nullopt, and ElementForRead returns null in exactly those cases.
    const Case cases[] = {
        {{0, 0}, 0}, {{0, 2}, 2}, {{1, 0}, 3}, {{1, 2}, 5},
        {{1}, std::nullopt}, {{2, 0}, std::nullopt}, {{0, 3}, std::nullopt},
        {{-1, 0}, std::nullopt}, {{0, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a.FlatIndex(c.subscripts), c.index);
        EXPECT_EQ(a.ElementForRead(c.subscripts) != nullptr, c.index.has_value());
    }
    // ElementAt takes a flat slot and bounds-checks it on both sides.
    EXPECT_EQ(a.ElementAt(6), nullptr);
    EXPECT_EQ(a.ElementAt(-1), nullptr);
    EXPECT_EQ(ArrayValue().ElementForRead({}), nullptr);  // never dimensioned

    // The write goes through v's header while the read goes through a, the same object seen as
    // const; {1, 2} is flat slot 1*3 + 2 = 5.
    const int32_t last[] = {1, 2};
    v.AsArray()->ElementForWrite(last)->SetInt32(7);
    EXPECT_EQ(Show(*a.ElementAt(5)), "Int32:7");
}

// Each copy of an Array Variant gets its own ArrayValue header over a shared element block, and
// ShareCount counts the holders: a, b and c make 3.
TEST(ArrayValue, CopiesShareStorageUntilOneIsWritten) {
    Variant a = Arr({3});
    a.AsArray()->MutableElementAt(0)->SetText(u"x");
    Variant b = a;
    Variant c = a;
    EXPECT_NE(b.AsArray(), a.AsArray());  // its own header
    EXPECT_TRUE(b.AsArray()->SharesStorageWith(*a.AsArray()));
    EXPECT_EQ(a.AsArray()->ShareCount(), 3);

    // Reading never detaches.
    const int32_t first[] = {0};
    EXPECT_EQ(Show(*b.AsArray()->ElementForRead(first)), "String:x");
    EXPECT_EQ(a.AsArray()->ShareCount(), 3);

    // Writing through ElementForWrite detaches b onto its own block, so the count seen by a and c
    // drops to 2 and a still reads String:x.
    b.AsArray()->ElementForWrite(first)->SetInt32(1);
    EXPECT_FALSE(b.AsArray()->SharesStorageWith(*a.AsArray()));
    EXPECT_TRUE(c.AsArray()->SharesStorageWith(*a.AsArray()));
    EXPECT_EQ(a.AsArray()->ShareCount(), 2);
    EXPECT_EQ(Contents(a), (std::vector<std::string>{"String:x", "String:", "String:"}));
    EXPECT_EQ(Contents(b), (std::vector<std::string>{"Int32:1", "String:", "String:"}));

    // The detached copy shares the element texts themselves.
    EXPECT_TRUE(c.AsArray()->MutableElementAt(0)->ToText().SharesStorageWith(a.AsArray()->ElementAt(0)->ToText()));
    // MutableElementAt detached c as well, leaving a as the only holder of the old block.
    EXPECT_EQ(a.AsArray()->ShareCount(), 1);
}

// Resize keeps each element whose subscripts are valid in both shapes, at the slot those
// subscripts name in the new shape, and fills other slots with empty Strings. For {2, 3} to {3,
// 2}, old slot 3 = {1, 0} becomes new slot 1*2 + 0 = 2, while {0, 2} and {1, 2} fall outside and
// are dropped. From {3} to {2, 2} the dimension count changes and nothing carries over.
TEST(ArrayValue, ResizeKeepsElementsValidInBothShapes) {
    struct Case {
        std::vector<int32_t> from;
        std::vector<int32_t> to;
        std::vector<std::string> expected;
    };
    const std::string e = "String:";
    const Case cases[] = {
        {{3}, {5}, {"Int32:0", "Int32:1", "Int32:2", e, e}},
        {{3}, {2}, {"Int32:0", "Int32:1"}},
        {{3}, {2, 2}, {e, e, e, e}},
        {{2, 3}, {3, 2}, {"Int32:0", "Int32:1", "Int32:3", "Int32:4", e, e}},
        {{2, 2, 2}, {1, 2, 3}, {"Int32:0", "Int32:1", e, "Int32:2", "Int32:3", e}},
        {{2, 2}, {3, 2}, {"Int32:0", "Int32:1", "Int32:2", "Int32:3", e, e}},
        {{3, 2}, {1, 2}, {"Int32:0", "Int32:1"}},
    };
    for (const Case& c : cases) {
        Variant v;
        ASSERT_TRUE(CreateArray(v, c.from));
        FillWithIndexes(v);
        Variant before = v;  // shared storage must survive the resize untouched
        ASSERT_TRUE(v.AsArray()->Resize(c.to));
        EXPECT_EQ(Contents(v), c.expected);
        // The earlier share still has the old count and values, so Resize left the shared block as
        // it was.
        EXPECT_EQ(before.AsArray()->ElementCount(), ArrayValue::ElementCountFor(c.from));
        EXPECT_EQ(Show(*before.AsArray()->ElementAt(1)), "Int32:1");

        // Without another share the elements are moved rather than copied.
        Variant alone = before;
        // Clearing before drops its share, so alone is the only holder when it resizes.
        before.Clear();
        ASSERT_TRUE(alone.AsArray()->Resize(c.to));
        EXPECT_EQ(Contents(alone), c.expected);
    }

    // A shape past 2^24 is refused, and the array keeps its two elements.
    Variant v = Arr({2});
    const int32_t tooMany[] = {16777217};
    EXPECT_FALSE(v.AsArray()->Resize(tooMany));
    EXPECT_EQ(v.AsArray()->ElementCount(), 2);
}

// Growing by one row 299 times must keep every earlier element; slot 0 was never written and stays
// an empty String.
TEST(ArrayValue, ResizeOneRowAtATime) {
    Variant v = Arr({1});
    for (int32_t rows = 2; rows <= 300; ++rows) {
        const int32_t size[] = {rows};
        ASSERT_TRUE(v.AsArray()->Resize(size));
        v.AsArray()->MutableElementAt(rows - 1)->SetInt32(rows - 1);
    }
    EXPECT_EQ(Show(*v.AsArray()->ElementAt(0)), "String:");
    EXPECT_EQ(Show(*v.AsArray()->ElementAt(150)), "Int32:150");
    EXPECT_EQ(Show(*v.AsArray()->ElementAt(299)), "Int32:299");

    // Rows given up and grown again come back empty, not with their old values.
    const int32_t two[] = {2}, four[] = {4};
    // Shrinking to 2 drops slots 2 and 3, so after growing back they are empty while slot 1 keeps
    // Int32 1.
    ASSERT_TRUE(v.AsArray()->Resize(two));
    ASSERT_TRUE(v.AsArray()->Resize(four));
    EXPECT_EQ(Contents(v), (std::vector<std::string>{"String:", "Int32:1", "String:", "String:"}));
}

// The largest allowed shape: 16777216 slots, with the last at flat index 16777215 writable and
// readable.
TEST(ArrayValue, LargestArray) {
    Variant v = Arr({16777216});
    EXPECT_EQ(v.AsArray()->ElementCount(), 16777216);
    v.AsArray()->MutableElementAt(16777215)->SetInt32(1);
    EXPECT_EQ(Show(*v.AsArray()->ElementAt(16777215)), "Int32:1");
}
