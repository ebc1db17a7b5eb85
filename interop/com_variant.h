// The values that cross into COM and back: a script Variant becomes an
// automation VARIANT for arguments and property values, and a VARIANT
// (results, out-parameters, event arguments, enumerated items) becomes a
// Variant. Arrays keep their shape in both directions: an element lands at
// the same subscripts, whatever order either side stores its elements in.
#pragma once

#include <oaidl.h>

#include "value/variant.h"

namespace korvex {

// Fills `out` (already initialised, VT_EMPTY) with `value`. False only when
// memory ran out; `out` then holds what was made so far, for VariantClear.
bool ToComVariant(const Variant& value, VARIANT& out);

// Converts `in`; forms by reference are read through their pointer (a null
// pointer gives the empty String). Types without a script form stay an
// Object holding a copy of the VARIANT.
void FromComVariant(const VARIANT& in, Variant& out);

// An automation date as the 14 digits year to second.
Text DateDigits(double date);

}  // namespace korvex
