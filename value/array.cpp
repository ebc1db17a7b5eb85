// ArrayValue: dimensions, shared element storage and copy on write.
#include "value/array.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace korvex {

// The element block. `refs` counts the arrays sharing it (copy on write);
// `pins` counts the ValueRefs to its elements. It lives while either is
// non-zero.
struct ArrayStorage {
    size_t refs;
    size_t pins;
    std::vector<Variant> elements;
};

namespace {
void DropPin(ArrayStorage* storage) noexcept {
    if (storage && --storage->pins == 0 && storage->refs == 0) delete storage;
}
}  // namespace

ValueRef::ValueRef(Variant* element, ArrayStorage* pinned) noexcept : target_(element), pinned_(pinned) {
    ++pinned_->pins;
}

ValueRef::ValueRef(const ValueRef& other) noexcept : target_(other.target_), pinned_(other.pinned_) {
    if (pinned_) ++pinned_->pins;
}

ValueRef::ValueRef(ValueRef&& other) noexcept : target_(other.target_), pinned_(other.pinned_) {
    other.target_ = nullptr;
    other.pinned_ = nullptr;
}

ValueRef& ValueRef::operator=(const ValueRef& other) noexcept {
    if (this != &other) {
        ValueRef copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ValueRef& ValueRef::operator=(ValueRef&& other) noexcept {
    if (this != &other) {
        Release();
        target_ = std::exchange(other.target_, nullptr);
        pinned_ = std::exchange(other.pinned_, nullptr);
    }
    return *this;
}

void ValueRef::Release() noexcept {
    ArrayStorage* pinned = std::exchange(pinned_, nullptr);
    target_ = nullptr;
    DropPin(pinned);
}

ArrayValue::ArrayValue(const ArrayValue& other)
    : dimensionCount_(other.dimensionCount_), sizes_(other.sizes_), storage_(other.storage_) {
    if (!storage_) return;
    if (storage_->pins == 0) {
        ++storage_->refs;
    } else {
        storage_ = new ArrayStorage{1, 0, other.storage_->elements};
    }
}

ArrayValue::ArrayValue(ArrayValue&& other) noexcept
    : dimensionCount_(other.dimensionCount_), sizes_(other.sizes_), storage_(other.storage_) {
    other.dimensionCount_ = 0;
    other.storage_ = nullptr;
}

// Both assignments let the old storage go last: the source header may be an
// element of it.
ArrayValue& ArrayValue::operator=(const ArrayValue& other) {
    if (this != &other) {
        ArrayValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ArrayValue& ArrayValue::operator=(ArrayValue&& other) noexcept {
    if (this != &other) {
        ArrayValue old(std::move(*this));
        dimensionCount_ = other.dimensionCount_;
        sizes_ = other.sizes_;
        storage_ = other.storage_;
        other.dimensionCount_ = 0;
        other.storage_ = nullptr;
    }
    return *this;
}

void ArrayValue::Release() noexcept {
    ArrayStorage* storage = storage_;
    storage_ = nullptr;
    if (storage && --storage->refs == 0 && storage->pins == 0) delete storage;
}

void ArrayValue::Detach() {
    if (!storage_ || storage_->refs == 1) return;
    auto* own = new ArrayStorage{1, 0, storage_->elements};  // copies every element
    --storage_->refs;
    storage_ = own;
}

std::optional<int64_t> ArrayValue::ElementCountFor(std::span<const int32_t> sizes) noexcept {
    if (sizes.empty() || sizes.size() > static_cast<size_t>(kMaxDimensions)) return std::nullopt;
    int64_t count = 1;
    for (int32_t size : sizes) {
        // count stays at most 2^24 before each step, so the product cannot overflow.
        if (size < 1) return std::nullopt;
        count *= size;
        if (count > kMaxElements) return std::nullopt;
    }
    return count;
}

bool ArrayValue::Create(std::span<const int32_t> sizes) {
    std::optional<int64_t> count = ElementCountFor(sizes);
    if (!count) return false;
    auto* storage = new ArrayStorage{1, 0, std::vector<Variant>(static_cast<size_t>(*count), Variant(Text()))};
    ArrayValue fresh;
    fresh.dimensionCount_ = static_cast<int32_t>(sizes.size());
    std::copy(sizes.begin(), sizes.end(), fresh.sizes_.begin());
    fresh.storage_ = storage;
    *this = std::move(fresh);
    return true;
}

bool ArrayValue::ResizeInPlace(std::span<const int32_t> sizes, size_t count) {
    if (!storage_ || storage_->refs != 1 || storage_->pins != 0) return false;
    if (static_cast<size_t>(dimensionCount_) != sizes.size() || !std::equal(sizes.begin() + 1, sizes.end(), sizes_.begin() + 1))
        return false;
    std::vector<Variant>& elements = storage_->elements;
    if (count > elements.size()) {
        // Grow by half again at least, so a loop that adds one row at a time
        // moves each element a bounded number of times.
        size_t room = elements.capacity();
        if (count > room) elements.reserve(std::min(std::max(count, room + room / 2), static_cast<size_t>(kMaxElements)));
        elements.resize(count, Variant(Text()));
    } else {
        elements.erase(elements.begin() + static_cast<ptrdiff_t>(count), elements.end());
        // A large array cut down to a small one gives its memory back.
        if (count < elements.capacity() / 4) elements.shrink_to_fit();
    }
    sizes_[0] = sizes[0];
    return true;
}

bool ArrayValue::Resize(std::span<const int32_t> sizes) {
    // Rows are stored one after another, so when only the first size changes
    // every kept element keeps its slot, and the block can grow or shrink as
    // it is unless someone else sees it.
    std::optional<int64_t> count = ElementCountFor(sizes);
    if (count && ResizeInPlace(sizes, static_cast<size_t>(*count))) return true;
    ArrayValue resized;
    if (!resized.Create(sizes)) return false;
    if (storage_ && dimensionCount_ == resized.dimensionCount_) {
        // Walk the box of subscripts valid in both shapes, last subscript fastest.
        int n = dimensionCount_;
        std::array<int32_t, kMaxDimensions> common{}, subscripts{};
        for (int d = 0; d < n; ++d) common[d] = std::min(sizes_[d], resized.sizes_[d]);
        // Elements may be moved only out of a block nobody else sees: not
        // when another array shares it, nor when a reference pins it.
        bool movable = storage_->refs == 1 && storage_->pins == 0;
        std::span<const int32_t> at(subscripts.data(), static_cast<size_t>(n));
        for (;;) {
            Variant& from = storage_->elements[static_cast<size_t>(*FlatIndex(at))];
            Variant& to = resized.storage_->elements[static_cast<size_t>(*resized.FlatIndex(at))];
            if (movable) to = std::move(from);
            else to = from;
            int d = n - 1;
            while (d >= 0 && ++subscripts[d] == common[d]) subscripts[d--] = 0;
            if (d < 0) break;
        }
    }
    *this = std::move(resized);
    return true;
}

int32_t ArrayValue::DimensionSize(int n) const noexcept {
    return n >= 1 && n <= dimensionCount_ ? sizes_[n - 1] : 0;
}

int32_t ArrayValue::ElementCount() const noexcept {
    return storage_ ? static_cast<int32_t>(storage_->elements.size()) : 0;
}

std::optional<int32_t> ArrayValue::FlatIndex(std::span<const int32_t> subscripts) const noexcept {
    if (dimensionCount_ == 0 || subscripts.size() != static_cast<size_t>(dimensionCount_)) return std::nullopt;
    int64_t index = 0;
    for (int d = 0; d < dimensionCount_; ++d) {
        int32_t s = subscripts[d];
        if (s < 0 || s >= sizes_[d]) return std::nullopt;
        index = index * sizes_[d] + s;
    }
    return static_cast<int32_t>(index);
}

ValueRef ArrayValue::ElementReference(std::span<const int32_t> subscripts) {
    Variant* element = ElementForWrite(subscripts);
    return element ? ValueRef(element, storage_) : ValueRef();
}

const Variant* ArrayValue::ElementForRead(std::span<const int32_t> subscripts) const noexcept {
    std::optional<int32_t> index = FlatIndex(subscripts);
    return index ? ElementAt(*index) : nullptr;
}

Variant* ArrayValue::ElementForWrite(std::span<const int32_t> subscripts) {
    std::optional<int32_t> index = FlatIndex(subscripts);
    return index ? MutableElementAt(*index) : nullptr;
}

const Variant* ArrayValue::ElementAt(int64_t index) const noexcept {
    if (index < 0 || index >= ElementCount()) return nullptr;
    return &storage_->elements[static_cast<size_t>(index)];
}

Variant* ArrayValue::MutableElementAt(int64_t index) {
    if (index < 0 || index >= ElementCount()) return nullptr;
    Detach();
    return &storage_->elements[static_cast<size_t>(index)];
}

std::span<const Variant> ArrayValue::Elements() const noexcept {
    if (!storage_) return {};
    return storage_->elements;
}

std::span<Variant> ArrayValue::MutableElements() {
    if (!storage_) return {};
    Detach();
    return storage_->elements;
}

long ArrayValue::ShareCount() const noexcept {
    return storage_ ? static_cast<long>(storage_->refs) : 0;
}

bool CreateArray(Variant& value, std::span<const int32_t> sizes) {
    ArrayValue array;
    if (!array.Create(sizes)) return false;
    value.SetArray(std::move(array));
    return true;
}

std::optional<int32_t> ToArrayIndex(const Variant& value) noexcept {
    constexpr int64_t kLow = std::numeric_limits<int32_t>::min(), kHigh = std::numeric_limits<int32_t>::max();
    switch (value.Type()) {
        case VariantType::Int64: {
            int64_t v = value.ToInt64();
            if (v < kLow || v > kHigh) return std::nullopt;
            break;
        }
        case VariantType::Ptr:
            if (value.ToPointer() > static_cast<uint64_t>(kHigh)) return std::nullopt;
            break;
        default: break;
    }
    return value.ToInt32();
}

bool ArrayIteration::Next(Variant& element) {
    if (!Iterates() || next_ >= array_.ElementCount()) return false;
    element = *array_.ElementAt(next_++);
    return true;
}

}  // namespace korvex
