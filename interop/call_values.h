// Script values in and out of the 8-byte slots of native calls and
// callbacks, by call type. Buffers and structures are the call's own work.
#pragma once

#include <cstdint>

#include "interop/call_types.h"
#include "value/variant.h"

namespace korvex {

// The slot of a number, pointer or interface argument.
uint64_t SlotFromValue(CallType type, const Variant& value);

// The value of a slot. A string type reads the text at the pointer up to its
// NUL (a null pointer: the empty String); an interface is wrapped with a
// reference of its own unless `takeOver` says the slot's reference is ours
// (a returned interface). A null interface gives 0.
void ValueFromSlot(CallType type, uint64_t slot, Variant& value, bool takeOver = false);

}  // namespace korvex
