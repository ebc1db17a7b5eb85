// StringFormat's formatter: printf conversions over the language's values.
#pragma once

#include <span>
#include <string_view>

#include "value/text.h"
#include "value/variant.h"

namespace korvex {

// Copies `format`, turning "%%" into "%", the escapes \\ \n \r \t into their
// characters, and every conversion specification
//   % [one of - + space 0 #] [digits or *] [. digits or .*] [h l L] one of diouxXeEfgGs
// into the next of `values`: d i o u x X take ToInt32, e E f g G take
// ToDouble, s takes ToText. A `*` width or precision takes a value of its own
// (ToInt32). A conversion with no value left produces nothing; any other
// "%" or "\" is copied. Each converted item is at most 65535 units.
Text FormatString(std::u16string_view format, std::span<const Variant> values);

}  // namespace korvex
