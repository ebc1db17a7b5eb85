// ArrayValue: the payload of an Array value. A header with up to 64
// dimension sizes and a share of the element storage. Copying a header shares
// the storage (plain, non-atomic count); the first write through any header
// whose storage is shared gives that header its own copy. Elements are kept
// in row-major order, and every element starts as the empty String.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "value/variant.h"

namespace korvex {

struct ArrayStorage;

class ArrayValue {
public:
    static constexpr int kMaxDimensions = 64;
    static constexpr int64_t kMaxElements = 16777216;

    ArrayValue() noexcept = default;  // 0 dimensions, no elements
    ArrayValue(const ArrayValue& other) noexcept;
    ArrayValue(ArrayValue&& other) noexcept;
    ArrayValue& operator=(const ArrayValue& other) noexcept;
    ArrayValue& operator=(ArrayValue&& other) noexcept;
    ~ArrayValue() { Release(); }

    // The element count of an array with these sizes, or nullopt when there
    // are no sizes or more than 64, a size below 1, or more than
    // kMaxElements elements.
    static std::optional<int64_t> ElementCountFor(std::span<const int32_t> sizes) noexcept;

    // Gives the array these sizes and all-new elements. Returns false (and
    // changes nothing) when ElementCountFor rejects the sizes.
    bool Create(std::span<const int32_t> sizes);
    // Like Create, but when the dimension count stays the same every element
    // whose subscripts are valid in both shapes keeps its value.
    bool Resize(std::span<const int32_t> sizes);

    int DimensionCount() const noexcept { return dimensionCount_; }
    // Size of dimension n, 1 <= n <= DimensionCount(); 0 for any other n.
    int32_t DimensionSize(int n) const noexcept;
    int32_t ElementCount() const noexcept;

    // Row-major slot index of the subscripts; nullopt unless there is one
    // subscript per dimension, each 0 <= s < size.
    std::optional<int32_t> FlatIndex(std::span<const int32_t> subscripts) const noexcept;
    const Variant* ElementForRead(std::span<const int32_t> subscripts) const noexcept;
    Variant* ElementForWrite(std::span<const int32_t> subscripts);
    // By slot index; nullptr outside 0 <= index < ElementCount().
    const Variant* ElementAt(int64_t index) const noexcept;
    Variant* MutableElementAt(int64_t index);

    // All elements in slot order, for iteration. MutableElements detaches.
    std::span<const Variant> Elements() const noexcept;
    std::span<Variant> MutableElements();

    long ShareCount() const noexcept;
    bool SharesStorageWith(const ArrayValue& other) const noexcept {
        return storage_ != nullptr && storage_ == other.storage_;
    }

private:
    void Release() noexcept;
    void Detach();

    int32_t dimensionCount_ = 0;
    std::array<int32_t, kMaxDimensions> sizes_{};
    ArrayStorage* storage_ = nullptr;
};

// Turns `value` into an Array with the given sizes, all elements empty
// Strings. Returns false and leaves `value` alone when the sizes are refused.
bool CreateArray(Variant& value, std::span<const int32_t> sizes);

}  // namespace korvex
