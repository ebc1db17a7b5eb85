#include "value/text.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace korvex {

namespace {

size_t RoundCapacity(size_t unitsWithTerminator) {
    return (unitsWithTerminator + 7) & ~size_t{7};
}

// kMaxLength + 1 is a multiple of 8, so the largest block wastes nothing.
static_assert((Text::kMaxLength + 1) % 8 == 0);

// Small blocks, once freed, wait in a list by size for the next text of
// that size. Short texts come and go by the million (each piece of a split,
// each line read, each replaced copy) and a heap call, under Wine above all,
// costs many times a list push or pop. The blocks stay ordinary heap blocks,
// so realloc takes them as they are; a bounded number wait, so a burst of
// short texts gives most of its memory back.
class BlockCache {
public:
    // A block for a capacity of `capacityUnits`; null when none waits.
    void* Take(size_t capacityUnits) {
        size_t size = SizeClass(capacityUnits);
        if (size >= kSizes || !kEnabled) return nullptr;
        Guard guard(busy_);
        FreeBlock* block = heads_[size];
        if (!block) return nullptr;
        heads_[size] = block->next;
        --counts_[size];
        return block;
    }

    // False when the block is not kept and goes back to the heap.
    bool Keep(void* memory, size_t capacityUnits) {
        size_t size = SizeClass(capacityUnits);
        if (size >= kSizes || !kEnabled) return false;
        Guard guard(busy_);
        if (counts_[size] == kKeptPerSize) return false;
        heads_[size] = new (memory) FreeBlock{heads_[size]};
        ++counts_[size];
        return true;
    }

private:
    // Under AddressSanitizer every block goes back to the heap, where a use
    // after release is caught.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kEnabled = false;
#else
    static constexpr bool kEnabled = true;
#endif
    static constexpr size_t kSizes = 8;  // capacities of 8, 16, ... 64 units
    static constexpr uint32_t kKeptPerSize = 512;
    static size_t SizeClass(size_t capacityUnits) { return capacityUnits / 8 - 1; }

    struct FreeBlock {
        FreeBlock* next;
    };
    // Texts are not shared between threads, but threads may each have their
    // own: an uncontended flag costs next to nothing.
    struct Guard {
        explicit Guard(std::atomic_flag& flag) : flag_(flag) {
            while (flag_.test_and_set(std::memory_order_acquire)) {
            }
        }
        ~Guard() { flag_.clear(std::memory_order_release); }
        std::atomic_flag& flag_;
    };

    std::atomic_flag busy_;
    FreeBlock* heads_[kSizes] = {};
    uint32_t counts_[kSizes] = {};
};

// Never destroyed: texts in static storage are released after every
// destructor has run.
BlockCache& Cache() {
    static BlockCache* cache = new BlockCache;
    return *cache;
}
}  // namespace

void FailAllocation() {
    // The product installs its report as the new-handler; calling it here
    // reports a limit the same way as a real shortage, at once and from
    // wherever it is met.
    if (std::new_handler handler = std::get_new_handler()) handler();
    throw std::bad_alloc();
}

Text::Block* Text::Allocate(size_t capacityUnits) {
    capacityUnits = RoundCapacity(capacityUnits < 8 ? 8 : capacityUnits);
    size_t bytes = offsetof(Block, units) + capacityUnits * sizeof(char16_t);
    auto* block = static_cast<Block*>(Cache().Take(capacityUnits));
    if (!block) block = static_cast<Block*>(std::malloc(bytes));
    if (!block) FailAllocation();
    block->refs = 1;
    block->length = 0;
    block->capacity = static_cast<uint32_t>(capacityUnits);
    block->printableAscii = kUnknown;
    block->units[0] = 0;
    return block;
}

Text::Text(const char16_t* zeroTerminated)
    : Text(zeroTerminated, zeroTerminated ? std::char_traits<char16_t>::length(zeroTerminated) : 0) {}

Text::Text(const char16_t* units, size_t length) {
    if (length == 0) return;
    if (length > kMaxLength) FailAllocation();
    block_ = Allocate(length + 1);
    std::memcpy(block_->units, units, length * sizeof(char16_t));
    block_->units[length] = 0;
    block_->length = length;
}

Text Text::FromUtf8(std::string_view utf8) {
    Text t;
    t.Reserve(std::min(utf8.size(), kMaxLength));  // never more units than bytes
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp;
        size_t extra;
        if (c < 0x80) { cp = c; extra = 0; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
        else { t.Append(u'\uFFFD'); ++i; continue; }
        if (i + extra >= utf8.size()) {  // sequence cut off by the end
            t.Append(u'\uFFFD');
            break;
        }
        bool ok = true;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
            if ((cc & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) { t.Append(u'\uFFFD'); ++i; continue; }
        i += extra + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            t.Append(static_cast<char16_t>(0xD800 + (cp >> 10)));
            t.Append(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            t.Append(static_cast<char16_t>(cp));
        }
    }
    return t;
}

std::string Text::ToUtf8() const {
    std::string out;
    out.reserve(size());
    const char16_t* p = data();
    size_t n = size();
    for (size_t i = 0; i < n; ++i) {
        char32_t cp = p[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

Text::Text(const Text& other) noexcept : block_(other.block_) {
    if (block_) ++block_->refs;
}

Text& Text::operator=(const Text& other) noexcept {
    if (block_ != other.block_) {
        if (other.block_) ++other.block_->refs;
        Release();
        block_ = other.block_;
    }
    return *this;
}

void Text::ReleaseBlock() noexcept {
    if (--block_->refs == 0 && !Cache().Keep(block_, block_->capacity)) std::free(block_);
    block_ = nullptr;
}

void Text::PrepareForWrite(size_t length) {
    if (length > kMaxLength) FailAllocation();
    if (block_ && block_->refs == 1 && block_->capacity > length) {
        block_->printableAscii = kUnknown;
        return;
    }
    size_t capacity = length + 1;
    if (block_ && block_->refs == 1) {
        // Appending one unit at a time must stay amortised linear.
        capacity = RoundCapacity(std::max(capacity, std::min<size_t>(size_t{block_->capacity} + block_->capacity / 2, kMaxLength + 1)));
        // Nobody else sees the block: the heap may grow it where it lies
        // instead of copying every unit.
        auto* grown = static_cast<Block*>(std::realloc(block_, offsetof(Block, units) + capacity * sizeof(char16_t)));
        if (!grown) FailAllocation();
        block_ = grown;
        block_->capacity = static_cast<uint32_t>(capacity);
        block_->printableAscii = kUnknown;
        return;
    }
    Block* fresh = Allocate(capacity);
    size_t keep = size();
    if (keep) std::memcpy(fresh->units, block_->units, keep * sizeof(char16_t));
    fresh->units[keep] = 0;
    fresh->length = keep;
    Release();
    block_ = fresh;
}

char16_t* Text::MutableData() {
    if (!block_) {
        block_ = Allocate(8);
    } else {
        PrepareForWrite(block_->length);
    }
    return block_->units;
}

void Text::Append(std::u16string_view units) {
    if (units.empty()) return;
    size_t old = size();
    if (units.size() > kMaxLength - old) FailAllocation();  // before the sum could wrap
    // The source may live inside this very block: keep it alive across a move.
    Text keepAlive;
    if (block_ && units.data() >= block_->units && units.data() < block_->units + block_->capacity) keepAlive = *this;
    PrepareForWrite(old + units.size());
    std::memmove(block_->units + old, units.data(), units.size() * sizeof(char16_t));
    block_->length = old + units.size();
    block_->units[block_->length] = 0;
}

void Text::AppendAscii(std::string_view ascii) {
    size_t old = size();
    if (ascii.empty()) return;
    if (ascii.size() > kMaxLength - old) FailAllocation();
    PrepareForWrite(old + ascii.size());
    for (size_t i = 0; i < ascii.size(); ++i) block_->units[old + i] = static_cast<unsigned char>(ascii[i]);
    block_->length = old + ascii.size();
    block_->units[block_->length] = 0;
}

void Text::Resize(size_t length) {
    size_t old = size();
    if (length == old) return;
    if (length == 0) { Release(); return; }
    PrepareForWrite(length);
    if (length > old) std::memset(block_->units + old, 0, (length - old) * sizeof(char16_t));
    block_->length = length;
    block_->units[length] = 0;
}

void Text::Reserve(size_t length) {
    if (length > 0 && capacity() <= length) PrepareForWrite(length);
}

void Text::FindPrintableAscii() const noexcept {
    block_->printableAscii = korvex::IsPrintableAscii(view()) ? kYes : kNo;
}

Text AsciiUpper(std::u16string_view text) {
    Text upper(text);
    if (upper.empty()) return upper;
    char16_t* units = upper.MutableData();
    for (size_t i = 0; i < upper.size(); ++i) units[i] = AsciiUpper(units[i]);
    return upper;
}

bool IsPrintableAscii(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t unit) { return IsPrintableAscii(unit); });
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char16_t x, char16_t y) { return AsciiUpper(x) == AsciiUpper(y); });
}

}  // namespace korvex
