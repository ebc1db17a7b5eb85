// RegexMatcher: Perl-compatible regular expressions over the language's UTF-16
// text, for StringRegExp, StringRegExpReplace and the regular-expression keys
// of window and control descriptors.
//
// PCRE2's 16-bit library in UTF mode works on the text as it is, so every
// offset the engine reports is already a UTF-16 position: no conversion and
// no mapping back. Unpaired surrogates, which UTF mode refuses, are matched
// as U+FFFD (in a copy of the text, unit for unit, so positions stay put);
// what the matcher hands back is always cut from the original text.
//
// Compiled patterns are cached by pattern text, because scripts use the same
// pattern over and over in loops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "interp/process_tables.h"
#include "value/text.h"

namespace korvex {

struct CompiledPattern;
struct RegexMatchData;
struct RegexState;

class RegexMatcher {
public:
    // The engine and its pattern cache are tables of the run.
    explicit RegexMatcher(ProcessTables& tables);
    ~RegexMatcher();
    RegexMatcher(const RegexMatcher&) = delete;
    RegexMatcher& operator=(const RegexMatcher&) = delete;

    // Compiles `pattern` (NUL units included) or takes it from the cache.
    // False when it does not compile; `errorOffset` is then the 0-based unit
    // at which the compiler gave up.
    bool Compile(const Text& pattern, size_t& errorOffset);
    // The text to search; shared, not copied.
    void SetSubject(const Text& subject);

    static constexpr int kEngineError = -1;
    // One match attempt at or after `position` (0-based units), which then
    // moves past the match. With `global`, an empty match is followed by an
    // attempt at the same place that may not be empty, then by a step of one
    // character, so a loop over NextMatch always ends. Returns the number of
    // captured pairs (1 + the highest group that took part), 0 when there is
    // no further match, kEngineError when the engine gave up (match or memory
    // limit; both grow with the subject's length).
    int NextMatch(size_t& position, bool global);

    // Group n of the last match (0 the whole match); empty for a group beyond
    // the count or one that did not take part.
    std::u16string_view Group(int n) const;
    size_t MatchStart() const;
    size_t MatchEnd() const;

private:
    void ReturnMatchData();

    RegexState& state_;
    std::shared_ptr<const CompiledPattern> pattern_;
    std::unique_ptr<RegexMatchData> match_;  // borrowed from the run's spare when it fits
    struct Limits;
    std::unique_ptr<Limits> limits_;  // for a long subject; made at its first match
    Text subject_;     // what the script gave
    Text searchable_;  // the same with unpaired surrogates as U+FFFD (shares subject_ when there are none)
    int count_ = 0;
    bool retryNotEmpty_ = false;
};

}  // namespace korvex
