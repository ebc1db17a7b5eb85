// The longest text and the largest binary: growing past them fails like an
// allocation (std::bad_alloc here, where no allocation-failure handler is
// installed) before anything is allocated or read, and leaves the value as
// it was. The huge views below point at a few real units: a build that read
// them before checking would fail under the address sanitizer.
#include <gtest/gtest.h>

#include <new>

#include "tests/unit/value/variant_fixtures.h"
#include "value/variant_ops.h"

using namespace korvex;
using namespace korvex::test;

TEST(TextLimit, GrowingPastTheLongestTextFailsFirst) {
    const char16_t few[] = u"abc";
    EXPECT_THROW(Text(few, Text::kMaxLength + 1), std::bad_alloc);

    Text text(u"ab");
    EXPECT_THROW(text.Append(std::u16string_view(few, Text::kMaxLength - 1)), std::bad_alloc);
    EXPECT_THROW(text.Append(std::u16string_view(few, SIZE_MAX / 2)), std::bad_alloc);  // the sum would wrap
    EXPECT_THROW(text.Resize(Text::kMaxLength + 1), std::bad_alloc);
    EXPECT_THROW(text.Reserve(Text::kMaxLength + 1), std::bad_alloc);
    EXPECT_EQ(text, u"ab");

    // Exactly the longest text fits (malloc'd room that is never touched).
    text.Reserve(Text::kMaxLength);
    EXPECT_GT(text.capacity(), Text::kMaxLength);
    EXPECT_EQ(text, u"ab");
}

TEST(TextLimit, BinaryConcatenationAndTextFormStopAtTheirLimits) {
    // calloc'd and never written: these cost address space, not memory.
    // (A copy would copy the bytes: the value is appended to itself.)
    Variant big;
    big.SetBinary(size_t{1} << 30);
    EXPECT_THROW(Concatenate(big, big), std::bad_alloc);  // 2^31 bytes
    EXPECT_EQ(big.BinaryBytes().size(), size_t{1} << 30);

    // The text form of 2^27 - 1 bytes ("0x" and two digits a byte) is 2^28
    // units, one too many: neither printing nor appending text to it builds it.
    Variant wide;
    wide.SetBinary((size_t{1} << 27) - 1);
    EXPECT_THROW(wide.ToText(), std::bad_alloc);
    EXPECT_THROW(Concatenate(wide, Str(u"x")), std::bad_alloc);
    EXPECT_EQ(wide.Type(), VariantType::Binary);
}
