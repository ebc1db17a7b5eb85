/*
 * Turns a definition string into element offsets and a total size. DefinitionReader splits the
 * lowered text into entries separated by ';', each a type word, an optional name and an optional
 * [count]. Each type is looked up in kStructTypes, and its element is placed at the current
 * Level's offset, padded to the smaller of its unit size and the packing. "struct" pushes a Level
 * whose offsets start at 0, and "endstruct" pops it, shifting its elements to where the nested
 * block lands in the Level around it. Any failure clears the elements and size and records the
 * error.
 */
#include "interop/struct_layout.h"

#include <algorithm>

#include "platform/platform.h"

namespace korvex {

namespace {

// This is 2^31 - 1, so every offset and size fits the int32 fields of StructLayout.
constexpr int64_t kMaxStructSize = 0x7FFFFFFF;
// Marker values for the directive rows, compared with == rather than tested as bits. They lie
// above every StructTypeFlag bit.
constexpr int32_t kAlignDirective = 128;
constexpr int32_t kNesting = 256;

struct StructType {
    std::u16string_view name;
    int32_t size;
    int32_t flags;
};

// The sizes are a 64-bit process's: pointer-sized types take 8 bytes.
constexpr StructType kStructTypes[] = {
    {u"align", 0, kAlignDirective},
    {u"struct", 1, kNesting},
    {u"endstruct", 0, kNesting},
    {u"byte", 1, kStructByte | kStructUnsigned},
    {u"ubyte", 1, kStructByte | kStructUnsigned},
    {u"boolean", 1, kStructByte | kStructUnsigned},
    {u"char", 1, kStructAnsiChar},
    {u"wchar", 2, kStructWideChar},
    {u"short", 2, 0},
    {u"ushort", 2, kStructUnsigned},
    {u"dword", 4, kStructUnsigned},
    {u"word", 2, kStructUnsigned},
    {u"long", 4, 0},
    {u"ulong", 4, kStructUnsigned},
    {u"int", 4, 0},
    {u"bool", 4, 0},
    {u"uint", 4, kStructUnsigned},
    {u"int64", 8, 0},
    {u"uint64", 8, kStructUnsigned},
    {u"ptr", 8, kStructPointer},
    {u"hwnd", 8, kStructPointer},
    {u"handle", 8, kStructPointer},
    {u"float", 4, kStructFloat},
    {u"double", 8, kStructFloat},
    {u"int_ptr", 8, 0},
    {u"uint_ptr", 8, kStructUnsigned},
    {u"long_ptr", 8, 0},
    {u"ulong_ptr", 8, kStructUnsigned},
    {u"dword_ptr", 8, kStructUnsigned},
    {u"lresult", 8, 0},
    {u"lparam", 8, 0},
    {u"wparam", 8, kStructUnsigned},
};

const StructType* FindStructType(std::u16string_view name) {
    for (const StructType& type : kStructTypes)
        if (type.name == name) return &type;
    return nullptr;
}

// Letters, digits and '_'; any unit beyond ASCII counts as a letter.
bool IsWordUnit(char16_t unit) {
    // Upper-case ASCII needs no range here because the text is lowered before reading. Blanks,
    // '[', ']' and ';' end a word.
    return (unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9') || unit == u'_' || unit >= 0x80;
}

// Returns the bytes to add to offset to reach a multiple of min(size, pack); size 0 needs none.
// For offset 5 and size 8, pack 8 gives 3 (offset 8) and pack 2 gives 1 (offset 6).
int64_t Pad(int64_t offset, int64_t size, int64_t pack) {
    if (size == 0) return 0;
    int64_t align = std::min(size, pack);
    return (align - offset % align) % align;
}

// One entry of the definition, split into its parts.
struct Entry {
    std::u16string_view type;
    std::u16string_view name;
    int64_t count = 0;  // 0: no count given
};

class DefinitionReader {
public:
    explicit DefinitionReader(std::u16string_view text) : text_(text) {}

    bool AtEnd() const { return at_ >= text_.size(); }

    // Reads the entry at the current position up to its ';'.
    StructDefinitionError Read(Entry& entry) {
        // A missing word yields an empty view. An empty type fails the lookup as BadType, and a
        // name may be empty, as in "int[4]".
        SkipBlanks();
        entry.type = Word();
        SkipBlanks();
        if (Peek() != u'[') entry.name = Word();
        SkipBlanks();
        if (Peek() == u'[') {
            ++at_;
            size_t digits = at_;
            int64_t count = 0;
            while (Peek() >= u'0' && Peek() <= u'9') {
                // Clamped one past the maximum, so a long digit run cannot overflow yet still
                // fails the range check: "[99999999999]" is BadType.
                count = std::min<int64_t>(count * 10 + (Peek() - u'0'), kMaxStructSize + 1);
                ++at_;
            }
            if (at_ == digits || count < 1 || count > kMaxStructSize || Peek() != u']')
                return StructDefinitionError::BadType;
            ++at_;
            entry.count = count;
            SkipBlanks();
        }
        if (AtEnd()) return StructDefinitionError::None;
        // Any other leftover, such as a second name in "int a b", is a syntax error.
        if (Peek() != u';') return StructDefinitionError::Syntax;
        ++at_;
        return StructDefinitionError::None;
    }

    // Only blanks remain: a definition may end with "; ".
    bool OnlyBlanksLeft() {
        SkipBlanks();
        return AtEnd();
    }

private:
    char16_t Peek() const { return AtEnd() ? u'\0' : text_[at_]; }
    void SkipBlanks() {
        while (Peek() == u' ' || Peek() == u'\t') ++at_;
    }
    std::u16string_view Word() {
        size_t start = at_;
        while (!AtEnd() && IsWordUnit(text_[at_])) ++at_;
        return text_.substr(start, at_ - start);
    }

    std::u16string_view text_;
    size_t at_ = 0;
};

// The offsets of one level of nesting: the outermost structure or a nested
// one, whose offsets count from its own start until it ends.
struct Level {
    // Index in layout.elements of this level's first element, so closing the level can shift all
    // of its elements at once.
    size_t firstElement = 0;
    int64_t offset = 0;
    // Largest unit size seen, nested levels included. It aligns the level and pads its end.
    int64_t maxUnit = 0;
};

// "align n": n = 0 means the default, 8.
bool ReadPacking(std::u16string_view number, int64_t& pack) {
    int64_t value = 0;
    for (char16_t unit : number) {
        // Stopping once value exceeds 16 keeps a long number from overflowing; such a value fails
        // the check below anyway.
        if (unit < u'0' || unit > u'9' || value > 16) return false;
        value = value * 10 + (unit - u'0');
    }
    if (value == 0) value = 8;
    if (value != 1 && value != 2 && value != 4 && value != 8 && value != 16) return false;
    pack = value;
    return true;
}

}  // namespace

StructLayout ParseStructDefinition(std::u16string_view definition) {
    StructLayout layout;
    auto fail = [&layout](StructDefinitionError error) {
        layout.elements.clear();
        layout.size = 0;
        layout.error = error;
        return layout;
    };
    if (definition.empty()) return fail(StructDefinitionError::Syntax);
    std::u16string lowered(definition);
    for (char16_t& unit : lowered) unit = platform::LowerUnit(unit);

    DefinitionReader reader(lowered);
    std::vector<Level> levels(1);
    // A later "align" affects only entries placed after it, including the padding of levels closed
    // after it.
    int64_t pack = 8;
    // A nested structure ends: it moves to its aligned place in the level
    // around it, which goes on after it, padded to the nested alignment.
    auto closeLevel = [&] {
        Level nested = levels.back();
        levels.pop_back();
        Level& outer = levels.back();
        // Worked case with pack 8: outer offset 5, and a nested int and byte (offset 5, maxUnit
        // 4). The nested block starts at 8 and ends at 13, and the outer offset becomes 16. An
        // empty nested level has maxUnit 0 and takes no space.
        int64_t start = outer.offset + Pad(outer.offset, nested.maxUnit, pack);
        int64_t end = start + nested.offset;
        if (end > kMaxStructSize) return false;
        for (size_t i = nested.firstElement; i < layout.elements.size(); ++i) {
            layout.elements[i].offset += static_cast<int32_t>(start);
            layout.elements[i].end += static_cast<int32_t>(start);
        }
        outer.offset = end + Pad(end, nested.maxUnit, pack);
        outer.maxUnit = std::max(outer.maxUnit, nested.maxUnit);
        return outer.offset <= kMaxStructSize;
    };

    while (!reader.AtEnd() && !reader.OnlyBlanksLeft()) {
        Entry entry;
        if (StructDefinitionError error = reader.Read(entry); error != StructDefinitionError::None) return fail(error);
        const StructType* type = FindStructType(entry.type);
        if (!type) return fail(StructDefinitionError::BadType);
        if (type->flags == kAlignDirective) {
            if (entry.count != 0 || !ReadPacking(entry.name, pack)) return fail(StructDefinitionError::BadType);
            continue;
        }
        if (type->flags == kNesting) {
            if (entry.count != 0) return fail(StructDefinitionError::BadType);
            // Everything after it is ignored, even entries that would fail.
            if (type->size == 0 && levels.size() == 1) break;  // a stray endstruct ends the definition
            if (type->size != 0) {
                // The new level starts at offset 0 and remembers where its elements begin.
                levels.push_back({layout.elements.size(), 0, 0});
            } else if (!closeLevel()) {
                return fail(StructDefinitionError::BadType);
            }
            continue;
        }
        Level& level = levels.back();
        int64_t count = entry.count == 0 ? 1 : entry.count;
        // "byte b; double x" with pack 8 puts x at 8 and gives size 16. After "align 2", x is at 2
        // and the size is 10.
        int64_t offset = level.offset + Pad(level.offset, type->size, pack);
        int64_t end = offset + count * type->size;  // count and offset are at most 2^31: no overflow
        if (end > kMaxStructSize) return fail(StructDefinitionError::BadType);
        int32_t flags = type->flags;
        // Only char, wchar and byte types given an explicit count become arrays, even with "[1]";
        // "int a[4]" keeps its flags.
        if (entry.count != 0 && (flags & (kStructAnsiChar | kStructWideChar | kStructByte))) flags |= kStructArray;
        layout.elements.push_back(
            {static_cast<int32_t>(offset), type->size, flags, Text(entry.name), static_cast<int32_t>(end)});
        level.offset = end;
        // Uses the unit size, not the element length, so "byte b[10]" still aligns to 1.
        level.maxUnit = std::max<int64_t>(level.maxUnit, type->size);
    }
    while (levels.size() > 1)
        if (!closeLevel()) return fail(StructDefinitionError::BadType);
    // Adds trailing padding to the largest unit, capped by the packing: "int a; byte b" has 5
    // bytes of elements and size 8.
    int64_t size = levels[0].offset + Pad(levels[0].offset, levels[0].maxUnit, pack);
    if (size > kMaxStructSize) return fail(StructDefinitionError::BadType);
    layout.size = static_cast<int32_t>(size);
    return layout;
}

}  // namespace korvex
