// RegexMatcher over PCRE2's 16-bit library, the run's pattern cache
// and the engine limits.
#include "interp/library/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>

namespace korvex {

namespace {

// Bounds that keep a runaway pattern, such as (a+)+$ against a long run of
// "a" that ends in "b", from hanging the script or exhausting memory, while a
// match that is linear in the subject still succeeds on a long one. They grow
// with the subject's length, because such a match takes steps, and memory
// when it backtracks into a repeated group, in proportion to that length.
// Measured with PCRE2 10.42: up to 10 interpreter steps per unit (an
// alternation of five groups, repeated), at most 2 with JIT; 24-40 bytes of
// JIT stack and 64-416 bytes of interpreter heap per unit for a repeated
// group. So each unit of subject allows 16 steps (the match and the depth
// limit), 64 bytes of JIT stack and 512 bytes of heap, with the fixed values
// that short subjects have as floors. The step limit counts per start
// position: a runaway pattern ends after at most 16 steps per unit there, in
// time that grows with the subject like any scan of it. Reaching a limit is an
// engine error, not "no match". A JIT stack is reserved address space,
// committed only as it grows.
constexpr uint64_t kStepsPerUnit = 16;
constexpr uint64_t kJitStackPerUnit = 64;
constexpr uint64_t kHeapBytesPerUnit = 512;
constexpr uint32_t kMatchLimit = 10000000;
constexpr uint32_t kHeapLimitKiB = 1024 * 1024;
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMax = 256 * 1024 * 1024;

// A limit of the engine (a 32-bit number): `wanted`, never below `floor`.
uint32_t ScaledLimit(uint64_t wanted, uint32_t floor) {
    return static_cast<uint32_t>(std::clamp<uint64_t>(wanted, floor, std::numeric_limits<uint32_t>::max()));
}

// Patterns are cached by their text; long ones are compiled every time so
// the cache never holds much memory.
constexpr size_t kCacheEntries = 64;
constexpr size_t kLongestCachedPattern = 4096;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

size_t FirstUnpairedSurrogate(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if ((unit & 0xF800) != 0xD800) continue;
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            ++i;
            continue;
        }
        return i;
    }
    return std::u16string_view::npos;
}

// The text with every unpaired surrogate replaced by U+FFFD, unit for unit;
// the same storage when there is none.
Text ValidUtf16(const Text& text) {
    size_t first = FirstUnpairedSurrogate(text.view());
    if (first == std::u16string_view::npos) return text;
    Text copy(text.view());
    char16_t* units = copy.MutableData();
    size_t n = copy.size();
    for (size_t i = first; i < n; ++i) {
        if ((units[i] & 0xF800) != 0xD800) continue;
        if (IsHighSurrogate(units[i]) && i + 1 < n && IsLowSurrogate(units[i + 1]))
            ++i;
        else
            units[i] = 0xFFFD;
    }
    return copy;
}

PCRE2_SPTR Units(const Text& text) { return reinterpret_cast<PCRE2_SPTR>(text.data()); }

// The contexts and the JIT stack every match shares.
class RegexEngine {
public:
    RegexEngine() {
        compileContext_ = pcre2_compile_context_create(nullptr);
        // Fixed here rather than left to how the library was built.
        pcre2_set_newline(compileContext_, PCRE2_NEWLINE_LF);
        pcre2_set_bsr(compileContext_, PCRE2_BSR_UNICODE);
        matchContext_ = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(matchContext_, kMatchLimit);
        pcre2_set_depth_limit(matchContext_, kMatchLimit);
        pcre2_set_heap_limit(matchContext_, kHeapLimitKiB);
        jitStack_ = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
        if (jitStack_) pcre2_jit_stack_assign(matchContext_, nullptr, jitStack_);
    }
    ~RegexEngine() {
        pcre2_jit_stack_free(jitStack_);
        pcre2_match_context_free(matchContext_);
        pcre2_compile_context_free(compileContext_);
    }
    RegexEngine(const RegexEngine&) = delete;
    RegexEngine& operator=(const RegexEngine&) = delete;

    pcre2_compile_context* CompileContext() const { return compileContext_; }
    pcre2_match_context* MatchContext() const { return matchContext_; }

private:
    pcre2_compile_context* compileContext_ = nullptr;
    pcre2_match_context* matchContext_ = nullptr;
    pcre2_jit_stack* jitStack_ = nullptr;
};

}  // namespace

// A pattern compiled once: its code, or where compilation failed.
struct CompiledPattern {
    pcre2_code* code = nullptr;
    size_t errorOffset = 0;
    bool jit = false;

    CompiledPattern(const Text& pattern, pcre2_compile_context* context) {
        int errorCode = 0;
        PCRE2_SIZE offset = 0;
        Text valid = ValidUtf16(pattern);
        code = pcre2_compile(Units(valid), valid.size(), PCRE2_UTF | PCRE2_NO_UTF_CHECK, &errorCode, &offset,
                             context);
        if (!code) {
            errorOffset = offset;
            return;
        }
        // Without JIT support (or memory for it) the interpreter matches.
        jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
    }
    ~CompiledPattern() { pcre2_code_free(code); }
    CompiledPattern(const CompiledPattern&) = delete;
    CompiledPattern& operator=(const CompiledPattern&) = delete;
};

namespace {

// The most recently used patterns, keyed by their text. Used on the
// interpreter thread only.
class PatternCache {
public:
    std::shared_ptr<const CompiledPattern> Get(const Text& pattern, pcre2_compile_context* context) {
        if (pattern.size() > kLongestCachedPattern) return std::make_shared<CompiledPattern>(pattern, context);
        // A loop hands over the same text, the same storage, call after call:
        // while the cache holds a share of that storage nobody can change it,
        // so the last pattern is known again without hashing its text.
        if (lastUsed_ && pattern.SharesStorageWith(lastText_)) return lastUsed_;
        lastUsed_ = Find(pattern, context);
        lastText_ = pattern;
        return lastUsed_;
    }

private:
    std::shared_ptr<const CompiledPattern> Find(const Text& pattern, pcre2_compile_context* context) {
        ++clock_;
        auto found = entries_.find(pattern.view());
        if (found != entries_.end()) {
            found->second.lastUse = clock_;
            return found->second.pattern;
        }
        if (entries_.size() >= kCacheEntries) EvictOldest();
        auto compiled = std::make_shared<CompiledPattern>(pattern, context);
        entries_.emplace(std::u16string(pattern.view()), Entry{compiled, clock_});
        return compiled;
    }

    struct Entry {
        std::shared_ptr<const CompiledPattern> pattern;
        uint64_t lastUse;
    };
    // Lets the map be searched with a view, without building a key string.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>{}(text); }
    };

    void EvictOldest() {
        auto oldest = entries_.begin();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse) oldest = it;
        entries_.erase(oldest);
    }

    std::unordered_map<std::u16string, Entry, Hash, std::equal_to<>> entries_;
    uint64_t clock_ = 0;
    Text lastText_;
    std::shared_ptr<const CompiledPattern> lastUsed_;
};

}  // namespace

// The engine and the cache of its patterns, a table of the run: the cached
// patterns go first, then the contexts.
struct RegexState : ProcessTable {
    RegexEngine engine;
    PatternCache cache;
    // The match data of the last matcher, lent to the next one: a loop of
    // matches then allocates none. A matcher owns what it borrowed, so two
    // matchers at once never share it.
    std::unique_ptr<RegexMatchData> spareMatchData;
};

struct RegexMatchData {
    pcre2_match_data* data;
    explicit RegexMatchData(uint32_t pairs) : data(pcre2_match_data_create(pairs, nullptr)) {
        if (!data) FailAllocation();
    }
    ~RegexMatchData() { pcre2_match_data_free(data); }
    RegexMatchData(const RegexMatchData&) = delete;
    RegexMatchData& operator=(const RegexMatchData&) = delete;

    uint32_t Pairs() const { return pcre2_get_ovector_count(data); }
};

// The limits of a subject too long for the engine's own: a copy of its match
// context with limits for that length and, when the shared JIT stack would
// be too small, a stack of its own, freed with the matcher.
struct RegexMatcher::Limits {
    pcre2_match_context* context;
    pcre2_jit_stack* stack = nullptr;

    Limits(pcre2_match_context* shared, uint64_t length, bool jit) : context(pcre2_match_context_copy(shared)) {
        if (!context) FailAllocation();
        // A text is at most 2^28 units: none of the products can wrap.
        uint32_t steps = ScaledLimit(length * kStepsPerUnit, kMatchLimit);
        pcre2_set_match_limit(context, steps);
        pcre2_set_depth_limit(context, steps);
        pcre2_set_heap_limit(context, ScaledLimit(length * kHeapBytesPerUnit / 1024, kHeapLimitKiB));
        // Without a stack of its own the shared one (copied with the context) serves.
        if (jit && length * kJitStackPerUnit > kJitStackMax)
            stack = pcre2_jit_stack_create(kJitStackStart, length * kJitStackPerUnit, nullptr);
        if (stack) pcre2_jit_stack_assign(context, nullptr, stack);
    }
    ~Limits() {
        pcre2_jit_stack_free(stack);
        pcre2_match_context_free(context);
    }
    Limits(const Limits&) = delete;
    Limits& operator=(const Limits&) = delete;
};

RegexMatcher::RegexMatcher(ProcessTables& tables) : state_(tables.Get<RegexState>()) {}
RegexMatcher::~RegexMatcher() { ReturnMatchData(); }

void RegexMatcher::ReturnMatchData() {
    std::unique_ptr<RegexMatchData>& spare = state_.spareMatchData;
    if (match_ && (!spare || spare->Pairs() < match_->Pairs())) spare = std::move(match_);
    match_.reset();
}

bool RegexMatcher::Compile(const Text& pattern, size_t& errorOffset) {
    ReturnMatchData();
    limits_.reset();
    count_ = 0;
    pattern_ = state_.cache.Get(pattern, state_.engine.CompileContext());
    if (!pattern_->code) {
        errorOffset = pattern_->errorOffset;
        return false;
    }
    uint32_t groups = 0;
    pcre2_pattern_info(pattern_->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    std::unique_ptr<RegexMatchData>& spare = state_.spareMatchData;
    if (spare && spare->Pairs() > groups)
        match_ = std::move(spare);
    else
        match_ = std::make_unique<RegexMatchData>(groups + 1);
    return true;
}

void RegexMatcher::SetSubject(const Text& subject) {
    subject_ = subject;
    searchable_ = ValidUtf16(subject);
    limits_.reset();
    count_ = 0;
    retryNotEmpty_ = false;
}

int RegexMatcher::NextMatch(size_t& position, bool global) {
    count_ = 0;
    if (!match_) return 0;
    size_t length = searchable_.size();
    const char16_t* units = searchable_.data();
    pcre2_match_context* context = state_.engine.MatchContext();
    if (length * kStepsPerUnit > kMatchLimit) {
        if (!limits_) limits_ = std::make_unique<Limits>(context, length, pattern_->jit);
        context = limits_->context;
    }
    // A start between the halves of a pair begins at the next character.
    if (position > 0 && position < length && IsLowSurrogate(units[position]) && IsHighSurrogate(units[position - 1]))
        ++position;
    for (;;) {
        if (position > length) return 0;
        uint32_t options = PCRE2_NO_UTF_CHECK;
        if (retryNotEmpty_) options |= PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
        int rc = pcre2_match(pattern_->code, Units(searchable_), length, position, options, match_->data, context);
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (!retryNotEmpty_) return 0;
            // Nothing but the empty match here: step over one character.
            retryNotEmpty_ = false;
            position += position + 1 < length && IsHighSurrogate(units[position]) && IsLowSurrogate(units[position + 1])
                            ? 2
                            : 1;
            continue;
        }
        if (rc < 0) return kEngineError;
        retryNotEmpty_ = false;
        count_ = rc;
        size_t start = MatchStart(), end = MatchEnd();
        position = end;
        if (global && start == end) {
            if (end == length)
                position = length + 1;
            else
                retryNotEmpty_ = true;
        }
        return rc;
    }
}

std::u16string_view RegexMatcher::Group(int n) const {
    if (n < 0 || n >= count_) return {};
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(match_->data);
    PCRE2_SIZE start = vector[2 * n], end = vector[2 * n + 1];
    // \K can report a start past the end; such a group is empty.
    if (start == PCRE2_UNSET || end == PCRE2_UNSET || start >= end || end > subject_.size()) return {};
    return subject_.view().substr(start, end - start);
}

size_t RegexMatcher::MatchStart() const {
    return count_ > 0 ? pcre2_get_ovector_pointer(match_->data)[0] : 0;
}

size_t RegexMatcher::MatchEnd() const {
    return count_ > 0 ? pcre2_get_ovector_pointer(match_->data)[1] : 0;
}

}  // namespace korvex
