// KeywordTable: the 43 keywords of the language; a keyword's id is its index.
// Id 0 is the empty text and never matches a word.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace korvex {

namespace Keyword {
enum Id : int32_t {
    None = 0,
    And = 1,
    Or = 2,
    Not = 3,
    If = 4,
    Then = 5,
    Else = 6,
    ElseIf = 7,
    EndIf = 8,
    While = 9,
    WEnd = 10,
    Do = 11,
    Until = 12,
    For = 13,
    Next = 14,
    To = 15,
    Step = 16,
    In = 17,
    ExitLoop = 18,
    ContinueLoop = 19,
    Select = 20,
    Case = 21,
    EndSelect = 22,
    Switch = 23,
    EndSwitch = 24,
    ContinueCase = 25,
    Dim = 26,
    ReDim = 27,
    Local = 28,
    Global = 29,
    Const = 30,
    Static = 31,
    Func = 32,
    EndFunc = 33,
    Return = 34,
    Exit = 35,
    ByRef = 36,
    With = 37,
    EndWith = 38,
    True = 39,
    False = 40,
    Default = 41,
    Null = 42,
    Enum = 43,
};
}  // namespace Keyword

inline constexpr size_t kKeywordTableSize = 44;  // ids 0 ... 43

// In id order; entry 0 is empty.
extern const std::array<std::u16string_view, kKeywordTableSize> KeywordTable;

// The id of an upper-case word, or Keyword::None when it is no keyword.
int32_t LookupKeyword(std::u16string_view upperCaseWord);

}  // namespace korvex
