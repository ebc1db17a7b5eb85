// Element references, subscript conversion and iteration of arrays.
#include <gtest/gtest.h>

#include <vector>

#include "tests/unit/value/variant_fixtures.h"

using namespace korvex;
using namespace korvex::test;

namespace {
// One-subscript index lists for elements 0 and 1 of a one-dimensional array.
const int32_t kFirst[] = {0};
const int32_t kSecond[] = {1};
}  // namespace

TEST(ArrayReference, AliasesTheElementOfItsArray) {
    Variant a = Arr({3});
    // The reference aliases the element: writes through it show in the array, and writes through
    // the array show in it.
    ValueRef ref = a.AsArray()->ElementReference(kSecond);
    ASSERT_TRUE(ref);
    ref->SetInt32(5);
    EXPECT_EQ(Show(*a.AsArray()->ElementForRead(kSecond)), "Int32:5");
    a.AsArray()->ElementForWrite(kSecond)->SetInt32(6);
    EXPECT_EQ(Show(*ref), "Int32:6");

    // A copy made while the element is referenced takes its own elements at
    // once, so the array and the reference stay aliases.
    Variant copy = a;
    EXPECT_FALSE(copy.AsArray()->SharesStorageWith(*a.AsArray()));
    a.AsArray()->ElementForWrite(kSecond)->SetInt32(7);
    EXPECT_EQ(Show(*ref), "Int32:7");
    EXPECT_EQ(Show(*copy.AsArray()->ElementForRead(kSecond)), "Int32:6");

    // Arr({3}) holds indexes 0 to 2, so subscript 3 yields an empty ValueRef.
    EXPECT_FALSE(a.AsArray()->ElementReference(std::vector<int32_t>{3}));
}

TEST(ArrayReference, KeepsTheElementAliveAfterTheArrayGoes) {
    Variant a = Arr({2});
    a.AsArray()->ElementForWrite(kFirst)->SetText(u"kept");
    ValueRef ref = a.AsArray()->ElementReference(kFirst);
    ValueRef second = ref;  // copies pin as well
    // Any live ValueRef keeps the element alive after its array is gone. Resetting ref below
    // leaves second as the last holder, and second still sees the value written through ref.
    a.SetInt32(0);          // the array is reassigned
    EXPECT_EQ(Show(*ref), "String:kept");
    ref->SetText(u"orphan");  // goes to the orphaned element
    ref = ValueRef();
    EXPECT_EQ(Show(*second), "String:orphan");
}

TEST(ArrayReference, ResizeLeavesAReferencedElementBehind) {
    Variant a = Arr({3});
    a.AsArray()->ElementForWrite(kSecond)->SetInt32(1);
    ValueRef ref = a.AsArray()->ElementReference(kSecond);
    const int32_t bigger[] = {5};
    // Resize copies the elements into the new storage. The referenced element stays where it was,
    // so from then on ref and the array no longer affect each other.
    ASSERT_TRUE(a.AsArray()->Resize(bigger));
    EXPECT_EQ(Show(*a.AsArray()->ElementForRead(kSecond)), "Int32:1");  // copied, not moved away
    ref->SetInt32(2);
    EXPECT_EQ(Show(*a.AsArray()->ElementForRead(kSecond)), "Int32:1");
    EXPECT_EQ(Show(*ref), "Int32:2");
}

TEST(ArrayReference, VariableStorageIsReferencedDirectly) {
    Variant variable = I32(1);
    // A ValueRef made from a Variant points at that variable itself, as get() shows; moving it
    // leaves the source empty.
    ValueRef ref(variable);
    ref->SetInt32(2);
    EXPECT_EQ(Show(variable), "Int32:2");
    ValueRef moved = std::move(ref);
    EXPECT_FALSE(ref);  // NOLINT: checking the moved-from state
    EXPECT_EQ(moved.get(), &variable);
}

TEST(ArrayIndex, Int64AndPtrOutsideInt32AreRefused) {
    struct Case {
        Variant value;
        std::optional<int32_t> expected;
    };
    // Int64 and Pointer values outside int32 are refused instead of wrapped. For example,
    // 4294967297 is 2^32+1 and would wrap to 1, and 0x80000000 is one past kMax32. A Double
    // truncates toward zero, so 1.9 gives 1.
    const Case cases[] = {
        {I32(3), 3},
        {I32(-1), -1},
        {Dbl(1.9), 1},
        {Dbl(1e10), kMin32},  // a Double converts as ToInt32 does
        {Str(u"2"), 2},
        {I64(4294967297), std::nullopt},
        {I64(-4294967297), std::nullopt},
        {I64(kMax32), kMax32},
        {I64(-5), -5},
        {Pointer(7), 7},
        {Pointer(0x80000000), std::nullopt},
        {Pointer(~uint64_t{0}), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ToArrayIndex(c.value), c.expected) << Show(c.value);
}

TEST(ArrayIteration, IteratesACopyOfAOneDimensionalArray) {
    Variant a = Arr({3});
    for (int i = 0; i < 3; ++i) a.AsArray()->MutableElementAt(i)->SetInt32(i * 10);
    ArrayIteration loop(*a.AsArray());
    a.AsArray()->MutableElementAt(1)->SetInt32(99);  // changes after the start are not seen
    std::vector<std::string> seen;
    Variant element;
    while (loop.Next(element)) seen.push_back(Show(element));
    EXPECT_EQ(seen, (std::vector<std::string>{"Int32:0", "Int32:10", "Int32:20"}));
    EXPECT_FALSE(loop.Next(element));

    // Only one-dimensional arrays iterate. A 2x2 grid and an empty ArrayValue both report no
    // iteration, and Next fails at once.
    Variant grid = Arr({2, 2});
    ArrayIteration none(*grid.AsArray());
    EXPECT_FALSE(none.Iterates());
    EXPECT_FALSE(none.Next(element));
    EXPECT_FALSE(ArrayIteration(ArrayValue()).Iterates());
}

TEST(ArrayValue, AnInt32ElementCostsOneVariant) {
    // Elements are stored contiguously as bare Variants, so 1000 Int32 elements take exactly 1000
    // Variants' bytes and nothing more per element.
    static_assert(sizeof(Variant) <= 24);
    Variant a = Arr({1000});
    EXPECT_EQ(a.AsArray()->Elements().size_bytes(), 1000 * sizeof(Variant));
}
