// Tree view item paths: levels separated by "|" ("||" is a "|" inside a
// level), from a root item down. A level is an item's text, compared
// without regard to case, or "#n", the n-th sibling counted from 0 (a text
// that begins with "#" is written with "##"). Pure text: the tree is read in
// tree_view_access.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

struct TreePathLevel {
    bool byIndex = false;
    int32_t index = 0;
    std::u16string text;
};

// The levels of a path; none for the empty path (the first root item).
std::vector<TreePathLevel> ParseTreePath(std::u16string_view path);

// One item's text written as a level of a path, so that ParseTreePath reads
// it back as that text.
std::u16string TreePathLevelText(std::u16string_view itemText);

}  // namespace korvex
