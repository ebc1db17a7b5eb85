// The names of the language's built-in functions with their argument bounds,
// sorted by name in UTF-16 code-unit order. A name's position is the
// built-in's index: the lexer stores it in the built-in-name token and a
// compiled archive carries it, so the order is fixed. Which code serves a
// name is the interpreter's business (interp/builtin_table.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace korvex {

struct BuiltinName {
    std::u16string_view name;  // upper case
    int32_t minArgs;
    int32_t maxArgs;
};

// Every built-in, in index order.
std::span<const BuiltinName> BuiltinNames();
size_t BuiltinCount();
// The index of an upper-case name, or -1. Exact, unit by unit.
int32_t LookupBuiltin(std::u16string_view upperCaseName);

}  // namespace korvex
