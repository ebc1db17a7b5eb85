// RegexMatcher over PCRE2's 16-bit library, the process-wide pattern cache
// and the engine limits.
#include "interp/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <string>
#include <unordered_map>

namespace korvex {

namespace {

// Bounds that keep a runaway pattern, such as (a+)+$ against a long run of
// "a" that ends in "b", from hanging the script or exhausting memory. The
// match limit counts backtracking steps per start position (PCRE2's own
// default, a fraction of a second); the heap limit bounds the interpreter's
// backtracking frames (they live on the heap, never on the machine stack);
// the JIT stack is reserved address space, committed as it grows. A group
// repeated over a few million characters, ^(a|b)*$, fits in both. Reaching
// any of them is an engine error, not "no match".
constexpr uint32_t kMatchLimit = 10000000;
constexpr uint32_t kHeapLimitKiB = 1024 * 1024;
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMax = 256 * 1024 * 1024;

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

// The contexts and the JIT stack every match shares. Lives for the process.
class RegexEngine {
public:
    RegexEngine() {
        compileContext_ = pcre2_compile_context_create(nullptr);
        // Fixed here rather than left to how the library was built.
        pcre2_set_newline(compileContext_, PCRE2_NEWLINE_LF);
        pcre2_set_bsr(compileContext_, PCRE2_BSR_UNICODE);
        matchContext_ = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(matchContext_, kMatchLimit);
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

RegexEngine& Engine() {
    static RegexEngine engine;
    return engine;
}

}  // namespace

// A pattern compiled once: its code, or where compilation failed.
struct CompiledPattern {
    pcre2_code* code = nullptr;
    size_t errorOffset = 0;

    explicit CompiledPattern(const Text& pattern) {
        int errorCode = 0;
        PCRE2_SIZE offset = 0;
        Text valid = ValidUtf16(pattern);
        code = pcre2_compile(Units(valid), valid.size(), PCRE2_UTF | PCRE2_NO_UTF_CHECK, &errorCode, &offset,
                             Engine().CompileContext());
        if (!code) {
            errorOffset = offset;
            return;
        }
        // Without JIT support (or memory for it) the interpreter matches.
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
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
    std::shared_ptr<const CompiledPattern> Get(std::u16string_view pattern) {
        if (pattern.size() > kLongestCachedPattern) return std::make_shared<CompiledPattern>(Text(pattern));
        ++clock_;
        auto found = entries_.find(pattern);
        if (found != entries_.end()) {
            found->second.lastUse = clock_;
            return found->second.pattern;
        }
        if (entries_.size() >= kCacheEntries) EvictOldest();
        auto compiled = std::make_shared<CompiledPattern>(Text(pattern));
        entries_.emplace(std::u16string(pattern), Entry{compiled, clock_});
        return compiled;
    }

private:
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
};

PatternCache& Cache() {
    static PatternCache cache;
    return cache;
}

}  // namespace

struct RegexMatcher::MatchData {
    pcre2_match_data* data;
    explicit MatchData(const pcre2_code* code) : data(pcre2_match_data_create_from_pattern(code, nullptr)) {
        if (!data) throw std::bad_alloc();
    }
    ~MatchData() { pcre2_match_data_free(data); }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;
};

RegexMatcher::RegexMatcher() = default;
RegexMatcher::~RegexMatcher() = default;

bool RegexMatcher::Compile(std::u16string_view pattern, size_t& errorOffset) {
    match_.reset();
    count_ = 0;
    pattern_ = Cache().Get(pattern);
    if (!pattern_->code) {
        errorOffset = pattern_->errorOffset;
        return false;
    }
    match_ = std::make_unique<MatchData>(pattern_->code);
    return true;
}

void RegexMatcher::SetSubject(const Text& subject) {
    subject_ = subject;
    searchable_ = ValidUtf16(subject);
    count_ = 0;
    retryNotEmpty_ = false;
}

int RegexMatcher::NextMatch(size_t& position, bool global) {
    count_ = 0;
    if (!match_) return 0;
    size_t length = searchable_.size();
    const char16_t* units = searchable_.data();
    // A start between the halves of a pair begins at the next character.
    if (position > 0 && position < length && IsLowSurrogate(units[position]) && IsHighSurrogate(units[position - 1]))
        ++position;
    for (;;) {
        if (position > length) return 0;
        uint32_t options = PCRE2_NO_UTF_CHECK;
        if (retryNotEmpty_) options |= PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
        int rc = pcre2_match(pattern_->code, Units(searchable_), length, position, options, match_->data,
                             Engine().MatchContext());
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
