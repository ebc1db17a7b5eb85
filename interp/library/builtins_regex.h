// StringRegExp and StringRegExpReplace: the script's face of RegexMatcher.
#pragma once

namespace korvex {

// Registers STRINGREGEXP and STRINGREGEXPREPLACE in the built-in table.
void RegisterRegexBuiltins();

}  // namespace korvex
