// The built-ins that inspect and build text: character codes, substrings,
// trimming, case, searching, comparing, replacing, splitting, conversion
// between text and byte or code arrays, and StringFormat.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace korvex {

class Variant;

// Makes `result` a one-dimensional Array of `count` empty Strings and returns
// its elements to fill; 0 elements give an Array without dimensions. nullopt
// (and `result` unchanged) when an Array cannot hold that many.
std::optional<std::span<Variant>> MakeListArray(Variant& result, size_t count);

}  // namespace korvex
