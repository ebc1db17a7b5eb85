// What subsystems add to the language core without editing it: rows of
// macros, and resolvers for function names that are neither built-ins nor
// script functions (plug-in functions). Each subsystem keeps its rows or its
// resolver in its own file and registers them with the run's Interpreter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "source/token.h"
#include "value/variant.h"

namespace korvex {

class Interpreter;

// ---- macros ----
using MacroReader = void (*)(Interpreter&, Variant&);

// One macro: its name (upper case, without '@') and what computes its value.
struct MacroRow {
    std::u16string_view name;
    MacroReader read;
};

// ---- member syntax on a value that is not an Object ----
// Offered the failure before 169 is raised, with the description the
// script's COM error handler would show; true when that handler has taken
// it, and the member syntax then has no effect (its value is "").
using NotAnObjectHandler = bool (*)(Interpreter&, std::u16string_view description);

// ---- unknown function names ----
enum class Resolution : uint8_t {
    Unknown,  // the resolver does not know the name; the next one is asked
    Called,   // it performed the call; `result` holds its value
    Failed,   // it knew the name and the call failed (reported)
};

// Offered the call whose name token is at `position`. A resolver that knows
// the name reads the argument list, performs the call and leaves `position`
// after the closing ')'; one that does not leaves `position` alone.
using FunctionResolver = Resolution (*)(Interpreter&, std::span<const Token> tokens, size_t& position, Variant& result);

// The call of a name no script function has: the registered resolvers are
// tried in order, and the first that knows the name performs it; when none
// does, the name is unknown (133). False on failure.
bool CallResolvedFunction(Interpreter& interp, std::span<const Token> tokens, size_t& position, Variant& result);

}  // namespace korvex
