/*
 * Keeps the keyword names in id order and a copy sorted by name, built at compile time, so that
 * LookupKeyword can find an upper-case word by binary search over its pairs of name and id.
 */
#include "source/keyword_table.h"

#include <algorithm>
#include <utility>

namespace korvex {

namespace {

constexpr std::array<std::u16string_view, kKeywordTableSize> kKeywordNames = {
    u"", u"AND", u"OR", u"NOT", u"IF", u"THEN",  // 0-5
    u"ELSE", u"ELSEIF", u"ENDIF", u"WHILE", u"WEND", u"DO",  // 6-11
    u"UNTIL", u"FOR", u"NEXT", u"TO", u"STEP", u"IN",  // 12-17
    u"EXITLOOP", u"CONTINUELOOP", u"SELECT", u"CASE", u"ENDSELECT", u"SWITCH",  // 18-23
    u"ENDSWITCH", u"CONTINUECASE", u"DIM", u"REDIM", u"LOCAL", u"GLOBAL",  // 24-29
    u"CONST", u"STATIC", u"FUNC", u"ENDFUNC", u"RETURN", u"EXIT",  // 30-35
    u"BYREF", u"WITH", u"ENDWITH", u"TRUE", u"FALSE", u"DEFAULT",  // 36-41
    u"NULL", u"ENUM",  // 42-43
};

using NamedId = std::pair<std::u16string_view, int32_t>;

// The keywords sorted by name, so that a lookup is a binary search.
constexpr auto kSortedKeywords = [] {
    // One entry shorter because id 0, the empty name, is left out so it can never match.
    std::array<NamedId, kKeywordTableSize - 1> sorted{};
    for (size_t id = 1; id < kKeywordTableSize; ++id) sorted[id - 1] = {kKeywordNames[id], static_cast<int32_t>(id)};
    // Sorting pairs orders them by name; the names are distinct, so the ids never decide the
    // order.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}();

}  // namespace

const std::array<std::u16string_view, kKeywordTableSize> KeywordTable = kKeywordNames;

int32_t LookupKeyword(std::u16string_view upperCaseWord) {
    auto it = std::lower_bound(kSortedKeywords.begin(), kSortedKeywords.end(), upperCaseWord,
                               [](const NamedId& entry, std::u16string_view word) { return entry.first < word; });
    // lower_bound finds the first name not less than the word, and the equality test rejects near
    // misses. Example: "ELSE" lands on ELSE (6); "ELS" also lands on ELSE, is unequal, and gives
    // None. Comparison is by unit value, so a lower-case "else" finds nothing.
    return it != kSortedKeywords.end() && it->first == upperCaseWord ? it->second : Keyword::None;
}

}  // namespace korvex
