// The bracket syntax of arrays: the subscripts that address an element, and
// the dimension lists and array literals of declarations. Each reader
// evaluates the expressions inside the brackets and reports its own errors.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "interp/evaluator.h"
#include "interp/interpreter.h"
#include "value/array.h"

namespace korvex {

// The subscripts of one element. Each reading keeps its own list, so that a
// subscript that reads another element ($a[$a[0]]) cannot disturb it.
struct SubscriptList {
    // Only the first `count` hold subscripts; the rest are left unset, as
    // one is made for every element read.
    std::array<int32_t, ArrayValue::kMaxDimensions> values;
    int count = 0;
    std::span<const int32_t> View() const noexcept { return {values.data(), static_cast<size_t>(count)}; }
};

// Reads the sequence "[expr][expr]..." at `position` and leaves `position`
// after the last ']'. 123: a negative subscript or a missing ']'; 122: more
// than 64 subscripts, or an Int64/Ptr subscript outside the Int32 range.
bool ReadSubscripts(Interpreter& interp, Tokens tokens, size_t& position, SubscriptList& subscripts);
// The same with the subscripts' expressions taken from `source`.
bool ReadSubscripts(Interpreter& interp, Tokens tokens, size_t& position, SubscriptList& subscripts,
                    ExpressionSource& source);

// The element of `value` at the subscripts; a value that is no Array counts
// as an array of 0 dimensions. A wrong count or a subscript out of range
// reports 122 at `column` and gives nullptr.
const Variant* ElementForRead(Interpreter& interp, const Variant& value, const SubscriptList& subscripts,
                              int64_t column);
// The same for writing: shared storage is detached first.
Variant* ElementForWrite(Interpreter& interp, Variant& value, const SubscriptList& subscripts, int64_t column);

// The dimension list of a declaration. An empty pair "[]" has size 0 until
// the array literal that must follow supplies it.
struct DimensionList {
    std::array<int32_t, ArrayValue::kMaxDimensions> sizes{};
    int count = 0;
    int64_t emptyPairColumn = -1;  // the first "[]", or -1 when there is none
    std::span<const int32_t> View() const noexcept { return {sizes.data(), static_cast<size_t>(count)}; }
};

// Reads "[size][size]..." at `position`. 123: a size below 1 or a missing
// ']'; 125: a 65th dimension; 130: an Int64/Ptr size outside the Int32 range.
bool ReadDimensions(Interpreter& interp, Tokens tokens, size_t& position, DimensionList& dimensions);

// Gives every empty pair the largest number of entries found at its depth of
// the array literal at `literal` (a '['). 123 at the empty pair when no
// literal is there or the literal has no entry at that depth.
bool SizeEmptyPairsFromLiteral(Interpreter& interp, Tokens tokens, size_t literal, DimensionList& dimensions);

// Makes `target` an array of these dimensions, all elements empty; with
// `preserve` (ReDim) an Array of the same dimension count keeps the elements
// that fit. 130 at `column` when the array would be too large.
bool DimensionArray(Interpreter& interp, Variant& target, const DimensionList& dimensions, bool preserve,
                    int64_t column);

// Reads the array literal at `position` (a '[') into the Array held by
// `variable`, entry by entry. The variable is looked at again after every
// entry, since an entry may run code that changes it. 125: nested deeper than
// the dimensions; 126: an expression where a nested list is needed; 107: a
// stray token after an entry; 122: more entries than a dimension holds.
bool ReadArrayLiteral(Interpreter& interp, Tokens tokens, size_t& position, VariableRecord& variable);

}  // namespace korvex
