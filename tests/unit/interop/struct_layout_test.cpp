// Structure definitions: the layout a 64-bit compiler gives, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interop/struct_layout.h"

using namespace korvex;

namespace {

// "offset+unitSize" of every element, then "=size".
std::string Describe(const StructLayout& layout) {
    std::string out;
    // The size is end minus offset, so an array reports its whole span: "char s[5]" prints "0+5".
    for (const StructElement& element : layout.elements)
        out += std::to_string(element.offset) + "+" + std::to_string(element.end - element.offset) + " ";
    return out + "=" + std::to_string(layout.size);
}

// Pairs a definition with the exact Describe string its layout must produce.
struct LayoutCase {
    const char16_t* definition;
    const char* layout;
};

}  // namespace

// Worked example: in "byte a; int b" the int is aligned to 4, so it sits at 4, ends at 8, and the
// total is 8. "align 1" packs it to 5. "align 2" caps the int64 at 2, giving 2+8=10. "align 16"
// does not raise the double past 8, and "align 0" acts as the default.
TEST(StructLayout, PlacesElementsAsA64BitCompilerDoes) {
    // In the nested rows an inner struct starts at its own largest alignment: with an int64
    // inside, it starts at 8 and ends at 24, so d lands at 24 and the total rounds to 32. A struct
    // left open is closed at the end, and text after a top-level endstruct is ignored.
    const LayoutCase cases[] = {
        {u"byte a; int b", "0+1 4+4 =8"},
        {u"align 1; byte a; int b", "0+1 1+4 =5"},
        {u"align 2; byte a; int64 b", "0+1 2+8 =10"},
        {u"align 16; byte a; double b", "0+1 8+8 =16"},
        {u"align 0; byte a; int64 b", "0+1 8+8 =16"},
        {u"int64 a; struct; byte b; endstruct; byte c", "0+8 8+1 9+1 =16"},
        {u"byte a; struct; byte b; int64 c; endstruct; byte d", "0+1 8+1 16+8 24+1 =32"},
        {u"byte a; struct; struct; short x; endstruct; byte y; endstruct; byte z", "0+1 2+2 4+1 6+1 =8"},
        {u"byte a; struct; int b", "0+1 4+4 =8"},  // closed at the end
        {u"int a; endstruct; garbage here", "0+4 =4"},
        {u"char s[5]; wchar w[3]; ptr p", "0+5 6+6 16+8 =24"},
        {u"INT A;DWORD b", "0+4 4+4 =8"},
        {u"int a; ", "0+4 =4"},
        {u"\tshort  x [3] ;uint64 y", "0+6 8+8 =16"},
        {u"align 4", "=0"},
        {u"byte a[2147483647]", "0+2147483647 =2147483647"},
    };
    for (const LayoutCase& c : cases) {
        StructLayout layout = ParseStructDefinition(c.definition);
        // The definition's length labels the failing row.
        EXPECT_EQ(layout.error, StructDefinitionError::None) << std::u16string(c.definition).size();
        EXPECT_EQ(Describe(layout), c.layout);
    }
}

// Element names are folded to lower case. The kStructArray flag follows the brackets rather than
// the count, so "w[1]" is flagged and "char c" is not.
TEST(StructLayout, KeepsNamesInLowerCaseAndFlagsTextArrays) {
    StructLayout layout = ParseStructDefinition(u"CHAR Name[4]; char c; WCHAR w[1]; byte b[2]; byte one; uint u; double d");
    ASSERT_EQ(layout.elements.size(), 7u);
    EXPECT_EQ(layout.elements[0].name, u"name");
    // The expected flags in declaration order: char is an ANSI character, byte is an unsigned
    // byte, uint is only unsigned, and double is a float.
    const int32_t flags[] = {kStructAnsiChar | kStructArray,
                             kStructAnsiChar,
                             kStructWideChar | kStructArray,
                             kStructByte | kStructUnsigned | kStructArray,
                             kStructByte | kStructUnsigned,
                             kStructUnsigned,
                             kStructFloat};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(layout.elements[i].flags, flags[i]) << i;
    // A bracketed type with no name is accepted, and its element's name stays empty.
    EXPECT_TRUE(ParseStructDefinition(u"int[2]").elements[0].name.empty());
}

// Extra tokens give Syntax, while unknown types and malformed brackets give BadType. Alignment
// must be a power of two no larger than 16, so 3 and 32 are refused.
TEST(StructLayout, RefusesBadDefinitions) {
    struct {
        const char16_t* definition;
        // The size rows stop at 2147483647. 536870912 ints are exactly 2 GiB. "byte a[2147483640];
        // int64 b" ends at 2147483648. "int a; byte b[2147483643]" ends at 2147483647, but
        // rounding the total to 4 reaches 2147483648.
        StructDefinitionError error;
    } cases[] = {
        {u"", StructDefinitionError::Syntax},
        {u"int a b", StructDefinitionError::Syntax},
        {u"int a[2] x", StructDefinitionError::Syntax},
        {u"int a, int b", StructDefinitionError::Syntax},
        {u"integer a", StructDefinitionError::BadType},
        {u"int a;;int b", StructDefinitionError::BadType},
        {u"int a[0]", StructDefinitionError::BadType},
        {u"int a[]", StructDefinitionError::BadType},
        {u"int a[2", StructDefinitionError::BadType},
        {u"align 3; int a", StructDefinitionError::BadType},
        {u"align 32", StructDefinitionError::BadType},
        {u"align x", StructDefinitionError::BadType},
        // Sizes past 2 GiB, by the count, the total or the padding.
        {u"int a[536870912]", StructDefinitionError::BadType},
        {u"byte a[99999999999999999999]", StructDefinitionError::BadType},
        {u"byte a[2147483647]; byte b", StructDefinitionError::BadType},
        {u"byte a[2147483640]; int64 b", StructDefinitionError::BadType},
        {u"int a; byte b[2147483643]", StructDefinitionError::BadType},
        {u"struct; byte a[2147483647]; endstruct; byte c", StructDefinitionError::BadType},
    };
    for (const auto& c : cases) {
        StructLayout layout = ParseStructDefinition(c.definition);
        // Describe of the refused layout is streamed to help diagnosis.
        EXPECT_EQ(layout.error, c.error) << Describe(layout);
        // A refused definition keeps none of the elements it had already placed.
        EXPECT_TRUE(layout.elements.empty());
    }
}
