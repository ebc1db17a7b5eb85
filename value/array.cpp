// ArrayValue: dimensions, shared element storage and copy on write.
#include "value/array.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace korvex {

struct ArrayStorage {
    size_t refs;
    std::vector<Variant> elements;
};

ArrayValue::ArrayValue(const ArrayValue& other) noexcept
    : dimensionCount_(other.dimensionCount_), sizes_(other.sizes_), storage_(other.storage_) {
    if (storage_) ++storage_->refs;
}

ArrayValue::ArrayValue(ArrayValue&& other) noexcept
    : dimensionCount_(other.dimensionCount_), sizes_(other.sizes_), storage_(other.storage_) {
    other.dimensionCount_ = 0;
    other.storage_ = nullptr;
}

// Both assignments let the old storage go last: the source header may be an
// element of it.
ArrayValue& ArrayValue::operator=(const ArrayValue& other) noexcept {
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
    if (storage && --storage->refs == 0) delete storage;
}

void ArrayValue::Detach() {
    if (!storage_ || storage_->refs == 1) return;
    auto* own = new ArrayStorage{1, storage_->elements};  // copies every element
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
    auto* storage = new ArrayStorage{1, std::vector<Variant>(static_cast<size_t>(*count), Variant(Text()))};
    ArrayValue fresh;
    fresh.dimensionCount_ = static_cast<int32_t>(sizes.size());
    std::copy(sizes.begin(), sizes.end(), fresh.sizes_.begin());
    fresh.storage_ = storage;
    *this = std::move(fresh);
    return true;
}

bool ArrayValue::Resize(std::span<const int32_t> sizes) {
    ArrayValue resized;
    if (!resized.Create(sizes)) return false;
    if (storage_ && dimensionCount_ == resized.dimensionCount_) {
        // Walk the box of subscripts valid in both shapes, last subscript fastest.
        int n = dimensionCount_;
        std::array<int32_t, kMaxDimensions> common{}, subscripts{};
        for (int d = 0; d < n; ++d) common[d] = std::min(sizes_[d], resized.sizes_[d]);
        bool movable = storage_->refs == 1;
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

}  // namespace korvex
