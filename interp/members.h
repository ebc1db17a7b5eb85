// Members of Objects: the steps `.name`, `.name(args)` and `(args)` that
// follow an Object in an expression or a statement. The evaluator reads the
// steps itself and performs each through ObjectPayload::Invoke, so the code
// behind an Object never sees tokens.
#pragma once

#include <cstddef>
#include <string_view>

#include "interp/interpreter.h"
#include "value/payloads.h"

namespace korvex {

// One step read from the tokens: the member's name (empty for the default
// member) and, for a call, its arguments.
struct MemberStep {
    std::u16string_view name;
    bool call = false;  // an argument list followed
};

// Reads the step at `position` (a '.name' or '(' token) into `step` and
// `arguments`, and leaves `position` after it. An argument list that cannot
// be read is reported; false then.
bool ReadMemberStep(Interpreter& interp, Tokens tokens, size_t& position, MemberStep& step, ArgumentList& arguments);

// Moves `position` past the member steps there ('.name' and argument lists)
// without evaluating them.
void SkipMemberChain(Tokens tokens, size_t& position);

// In an expression: while `value` is an Object and a step follows at
// `position`, performs it (a read, or a call with arguments) and replaces
// `value` by its result. A read that fails without stopping the script
// gives the empty String. False after a reported error.
bool ReadMemberChain(Interpreter& interp, Tokens tokens, size_t& position, Variant& value);

}  // namespace korvex
