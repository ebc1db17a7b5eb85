// Text: the string of the whole system. UTF-16 code units with an explicit
// length (U+0000 may appear inside), always followed in storage by a zero
// unit. Copies share one block through a plain (non-atomic) count; the first
// write through a shared copy detaches it. The empty text owns no block.
//
// A text holds at most kMaxLength units. Every operation that would make a
// longer one fails like a failed allocation (FailAllocation) before it
// allocates, so a script that doubles a text in a loop stops at the limit
// instead of taking the machine's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvex {

// A request for more memory than a value may have, or an allocation that
// failed. Runs the process's allocation-failure handler (the product's shows
// its report and ends the process); without one, throws std::bad_alloc.
[[noreturn]] void FailAllocation();

class Text {
public:
    // 2^28 - 1 units, just under 512 MiB: the largest text of the language.
    static constexpr size_t kMaxLength = (size_t{1} << 28) - 1;

    Text() noexcept = default;
    Text(const char16_t* zeroTerminated);  // NOLINT: implicit from literals reads naturally
    Text(const char16_t* units, size_t length);
    explicit Text(std::u16string_view units) : Text(units.data(), units.size()) {}
    // ASCII/UTF-8 source text, for literals and messages built in code.
    static Text FromUtf8(std::string_view utf8);

    Text(const Text& other) noexcept;
    Text(Text&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    Text& operator=(const Text& other) noexcept;
    Text& operator=(Text&& other) noexcept {
        if (this != &other) {
            Release();
            block_ = other.block_;
            other.block_ = nullptr;
        }
        return *this;
    }
    ~Text() { Release(); }

    size_t size() const noexcept { return block_ ? block_->length : 0; }
    bool empty() const noexcept { return size() == 0; }
    size_t capacity() const noexcept { return block_ ? block_->capacity : 0; }
    // Always zero-terminated, also when empty.
    const char16_t* data() const noexcept { return block_ ? block_->units : kEmptyUnits; }
    std::u16string_view view() const noexcept { return {data(), size()}; }
    char16_t operator[](size_t i) const noexcept { return data()[i]; }
    std::string ToUtf8() const;

    // Writable units; detaches a shared block first.
    char16_t* MutableData();
    void Append(std::u16string_view units);
    void Append(const Text& other) { Append(other.view()); }
    void Append(const char16_t* zeroTerminated) { Append(std::u16string_view(zeroTerminated)); }
    void Append(char16_t unit) { Append(std::u16string_view(&unit, 1)); }
    void AppendAscii(std::string_view ascii);
    // Grows (new units are zero) or shrinks to exactly `length` units.
    void Resize(size_t length);
    // Room for `length` units. Builders that know their result's size call it
    // first: a size beyond kMaxLength then fails before anything is built.
    void Reserve(size_t length);
    void Clear() noexcept { Release(); }

    // Whether every unit is printable ASCII (true when empty). Found once per
    // block and kept until the next write: comparisons ask it of the same
    // literal and the same stored text again and again.
    bool IsPrintableAscii() const noexcept {
        if (!block_) return true;
        if (block_->printableAscii == kUnknown) FindPrintableAscii();
        return block_->printableAscii == kYes;
    }

    long ShareCount() const noexcept { return block_ ? static_cast<long>(block_->refs) : 0; }
    bool SharesStorageWith(const Text& other) const noexcept { return block_ && block_ == other.block_; }

    friend bool operator==(const Text& a, const Text& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const Text& a, std::u16string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const Text& a, const char16_t* b) noexcept { return a.view() == std::u16string_view(b); }

private:
    struct Block {
        size_t refs;
        size_t length;
        uint32_t capacity;  // units that fit, the terminator included; a multiple of 8
        mutable uint32_t printableAscii;  // kUnknown, kYes or kNo
        char16_t units[1];
    };
    static constexpr uint32_t kUnknown = 0, kYes = 1, kNo = 2;
    void FindPrintableAscii() const noexcept;
    static constexpr char16_t kEmptyUnits[1] = {0};
    static Block* Allocate(size_t capacityUnits);
    // Inline: values release their (mostly absent) text all the time.
    void Release() noexcept {
        if (block_) ReleaseBlock();
    }
    void ReleaseBlock() noexcept;
    // Makes the block unshared with room for `length` units plus the terminator.
    void PrepareForWrite(size_t length);

    Block* block_ = nullptr;
};

// The names of the language (variables, functions, keywords, macros, options,
// switches) ignore the case of the ASCII letters and of nothing else, so a
// name means the same under every locale.
constexpr char16_t AsciiUpper(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - (u'a' - u'A')) : unit;
}
Text AsciiUpper(std::u16string_view text);
constexpr bool IsPrintableAscii(char16_t unit) { return unit >= 0x20 && unit < 0x7F; }
bool IsPrintableAscii(std::u16string_view text);
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);

}  // namespace korvex
