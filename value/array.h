// ArrayValue: the payload of an Array value. A header with up to 64
// dimension sizes and a share of the element storage. Copying a header shares
// the storage (plain, non-atomic count); the first write through any header
// whose storage is shared gives that header its own copy. Elements are kept
// in row-major order, and every element starts as the empty String.
//
// ValueRef: a lasting reference to where a value lives (a ByRef argument, an
// alias, a For counter). A reference to an element pins the element block:
// the block then outlives the arrays that drop it, so a reassigned or resized
// array never frees an element that something still refers to.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "value/variant.h"

namespace korvex {

struct ArrayStorage;
class ArrayValue;

// The place of a value: a variable's storage, which its owner keeps alive for
// as long as the reference is used, or an array element, kept alive by the
// reference itself. Writes through a reference to an element of an array that
// was since reassigned go to that orphaned element and are lost with it.
class ValueRef {
public:
    ValueRef() noexcept = default;
    explicit ValueRef(Variant& storage) noexcept : target_(&storage) {}
    ValueRef(const ValueRef& other) noexcept;
    ValueRef(ValueRef&& other) noexcept;
    ValueRef& operator=(const ValueRef& other) noexcept;
    ValueRef& operator=(ValueRef&& other) noexcept;
    ~ValueRef() { Release(); }

    Variant* get() const noexcept { return target_; }
    Variant& operator*() const noexcept { return *target_; }
    Variant* operator->() const noexcept { return target_; }
    explicit operator bool() const noexcept { return target_ != nullptr; }

private:
    friend class ArrayValue;
    ValueRef(Variant* element, ArrayStorage* pinned) noexcept;
    void Release() noexcept;

    Variant* target_ = nullptr;
    ArrayStorage* pinned_ = nullptr;
};

class ArrayValue {
public:
    static constexpr int kMaxDimensions = 64;
    static constexpr int64_t kMaxElements = 16777216;

    ArrayValue() noexcept = default;  // 0 dimensions, no elements
    // Shares the storage; storage pinned by an element reference is copied
    // at once instead, so that the pinned block keeps exactly one array and
    // the reference stays an alias of that array's element.
    ArrayValue(const ArrayValue& other);
    ArrayValue(ArrayValue&& other) noexcept;
    ArrayValue& operator=(const ArrayValue& other);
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
    // A lasting reference to an element (detaching shared storage first);
    // empty when the subscripts do not fit.
    ValueRef ElementReference(std::span<const int32_t> subscripts);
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
    // Resize when only the first size changes and nobody else sees the
    // elements; false (nothing done) otherwise.
    bool ResizeInPlace(std::span<const int32_t> sizes, size_t count);

    int32_t dimensionCount_ = 0;
    std::array<int32_t, kMaxDimensions> sizes_{};
    ArrayStorage* storage_ = nullptr;
};

// Turns `value` into an Array with the given sizes, all elements empty
// Strings. Returns false and leaves `value` alone when the sizes are refused.
bool CreateArray(Variant& value, std::span<const int32_t> sizes);

// A subscript or a dimension size taken from a script value: ToInt32, except
// that an Int64 or Ptr outside the Int32 range gives nullopt instead of its
// low 32 bits, so $a[4294967297] is out of range rather than $a[1].
std::optional<int32_t> ToArrayIndex(const Variant& value) noexcept;

// For ... In over an array. Iterates a copy taken at the start, so changes to
// the array variable inside the loop do not affect it; only a one-dimensional
// array with at least one element is iterated at all.
class ArrayIteration {
public:
    explicit ArrayIteration(const ArrayValue& array) : array_(array) {}
    bool Iterates() const noexcept { return array_.DimensionCount() == 1 && array_.ElementCount() > 0; }
    // Copies the next element into `element`; false (leaving it alone) after
    // the last one, or at once when the array is not iterated.
    bool Next(Variant& element);

private:
    ArrayValue array_;
    int32_t next_ = 0;
};

}  // namespace korvex
