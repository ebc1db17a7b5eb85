// StringRegExp (five result shapes) and StringRegExpReplace (the replacement
// syntax), both over RegexMatcher.

#include <limits>
#include <vector>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "interp/library/builtins_string.h"
#include "interp/library/regex.h"
#include "value/array.h"
#include "value/variant.h"

namespace korvex {

namespace {

bool HasArgument(const ArgumentList& args, size_t index) { return args.size() > index; }

// Compiles the pattern argument; on failure reports @error 2 with the
// 1-based position of the fault in @extended.
bool CompileOrReport(Interpreter& interp, RegexMatcher& matcher, const Variant& pattern) {
    size_t errorOffset = 0;
    if (matcher.Compile(pattern.ToText(), errorOffset)) return true;
    interp.SetErrorValue(2);
    Variant position;
    position.FromInt64(static_cast<int64_t>(errorOffset) + 1, 0);
    interp.SetExtendedVariant(position);
    return false;
}

// The engine gave up (match or memory limit): the pattern's error code, with
// no position.
void ReportEngineError(Interpreter& interp) {
    interp.SetErrorValue(2);
    interp.SetExtendedValue(0);
}

// The texts a result collects, with their total length. Groups may overlap
// (a group inside a look-ahead can hold the rest of the subject at every
// match), so the texts of one result together may hold no more than the
// longest text: past that the result fails like an allocation before the
// next copy is made.
struct GroupTexts {
    std::vector<Text> texts;
    size_t units = 0;

    void Add(std::u16string_view group) {
        if (group.size() > Text::kMaxLength - units) FailAllocation();
        units += group.size();
        texts.emplace_back(group);
    }
};

// The texts one match contributes: with `whole`, the whole match followed by
// groups 1 ... count-1; without, just those groups, or the whole match when
// no group took part.
void CollectGroups(const RegexMatcher& matcher, int count, bool whole, GroupTexts& out) {
    if (whole || count == 1) out.Add(matcher.Group(0));
    for (int n = 1; n < count; ++n) out.Add(matcher.Group(n));
}

bool SetTextList(Variant& result, const std::vector<Text>& texts) {
    auto elements = MakeListArray(result, texts.size());
    if (!elements) return false;
    for (size_t i = 0; i < texts.size(); ++i) (*elements)[i].SetText(texts[i]);
    return true;
}

// Flags 3 and 4: every match, one list of groups or one Array per match.
int AllMatches(Interpreter& interp, RegexMatcher& matcher, size_t position, bool arrayPerMatch, Variant& result) {
    GroupTexts texts;  // flag 3: all of them; flag 4: the running total
    std::vector<Variant> perMatch;
    for (;;) {
        int count = matcher.NextMatch(position, true);
        if (count == 0) break;
        if (count < 0) {
            ReportEngineError(interp);
            result.SetInt32(0);
            return 0;
        }
        size_t limit = static_cast<size_t>(ArrayValue::kMaxElements);
        if (arrayPerMatch) {
            CollectGroups(matcher, count, true, texts);
            Variant element;
            SetTextList(element, texts.texts);
            texts.texts.clear();
            perMatch.push_back(std::move(element));
            if (perMatch.size() > limit) break;
        } else {
            CollectGroups(matcher, count, false, texts);
            if (texts.texts.size() > limit) break;
        }
    }
    size_t found = arrayPerMatch ? perMatch.size() : texts.texts.size();
    if (found == 0) {
        interp.SetErrorValue(1);  // the result stays 1
        return 0;
    }
    if (!arrayPerMatch) {
        if (!SetTextList(result, texts.texts)) {
            ReportEngineError(interp);
            result.SetInt32(0);
        }
        return 0;
    }
    auto elements = MakeListArray(result, perMatch.size());
    if (!elements) {
        ReportEngineError(interp);
        result.SetInt32(0);
        return 0;
    }
    for (size_t i = 0; i < perMatch.size(); ++i) (*elements)[i] = std::move(perMatch[i]);
    return 0;
}

int StringRegExp(Interpreter& interp, ArgumentList& args, Variant& result) {
    int32_t flag = HasArgument(args, 2) ? args[2].ToInt32() : 0;
    if (flag < 0 || flag > 4) flag = 0;
    int64_t offset = HasArgument(args, 3) ? args[3].ToInt32() : 1;
    size_t position = static_cast<size_t>(offset < 1 ? 0 : offset - 1);

    RegexMatcher matcher(interp.Tables());
    if (!CompileOrReport(interp, matcher, args[1])) {
        result.SetInt32(0);
        return 0;
    }
    matcher.SetSubject(args[0].ToText());
    if (flag >= 3) return AllMatches(interp, matcher, position, flag == 4, result);

    int count = matcher.NextMatch(position, false);
    if (count < 0) {
        ReportEngineError(interp);
        result.SetInt32(0);
        return 0;
    }
    if (flag == 0) {
        result.SetInt32(count > 0 ? 1 : 0);
        return 0;
    }
    if (count == 0) {
        interp.SetErrorValue(1);
        if (flag == 1) result.SetInt32(0);  // flag 2 leaves the 1
        return 0;
    }
    GroupTexts texts;
    CollectGroups(matcher, count, flag == 2, texts);
    SetTextList(result, texts.texts);
    Variant after;
    after.FromInt64(static_cast<int64_t>(position) + 1, 0);
    interp.SetExtendedVariant(after);
    return 0;
}

// A replacement text taken apart once: literal runs and group references.
class Replacement {
public:
    explicit Replacement(std::u16string_view text) {
        for (size_t i = 0; i < text.size();) {
            char16_t unit = text[i];
            if (unit == u'\\') {
                if (i + 1 == text.size()) break;  // a final backslash is dropped
                char16_t next = text[i + 1];
                if (IsDigit(next)) {
                    i = ReadGroup(text, i + 1);
                } else {
                    literal_.Append(next);  // \\ gives \, \$ gives $, \x gives x
                    i += 2;
                }
            } else if (unit == u'$' && i + 1 < text.size() && IsDigit(text[i + 1])) {
                i = ReadGroup(text, i + 1);
            } else if (unit == u'$' && IsBracedGroup(text, i)) {
                i = ReadGroup(text, i + 2) + 1;
            } else {
                literal_.Append(unit);
                ++i;
            }
        }
        CloseLiteral();
    }

    void AppendTo(const RegexMatcher& matcher, Text& out) const {
        for (const Piece& piece : pieces_) out.Append(Expand(matcher, piece));
    }

    // The length of the expansion for this match. A text holds at most 2^28
    // units, so the sum cannot wrap.
    size_t SizeFor(const RegexMatcher& matcher) const {
        size_t size = 0;
        for (const Piece& piece : pieces_) size += Expand(matcher, piece).size();
        return size;
    }

private:
    struct Piece {
        int group;  // -1 for literal text
        size_t begin, length;
    };

    static bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

    std::u16string_view Expand(const RegexMatcher& matcher, const Piece& piece) const {
        return piece.group < 0 ? literal_.view().substr(piece.begin, piece.length) : matcher.Group(piece.group);
    }

    // "${" digits "}".
    static bool IsBracedGroup(std::u16string_view text, size_t dollar) {
        size_t i = dollar + 2;
        if (i > text.size() || text[dollar + 1] != u'{') return false;
        size_t digits = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        return i > digits && i < text.size() && text[i] == u'}';
    }

    // Reads the digits at `i` as a group number (saturating: a number past
    // the groups is just an empty group) and returns the index after them.
    size_t ReadGroup(std::u16string_view text, size_t i) {
        int number = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            int digit = text[i] - u'0';
            number = number > (std::numeric_limits<int>::max() - digit) / 10 ? std::numeric_limits<int>::max()
                                                                               : number * 10 + digit;
        }
        CloseLiteral();
        pieces_.push_back({number, 0, 0});
        return i;
    }

    void CloseLiteral() {
        if (literal_.size() > literalClosed_) pieces_.push_back({-1, literalClosed_, literal_.size() - literalClosed_});
        literalClosed_ = literal_.size();
    }

    Text literal_;
    size_t literalClosed_ = 0;
    std::vector<Piece> pieces_;
};

// The global replace loop: for each match, the text between the end of the
// previous match and this one, then the expanded replacement; after the last,
// the rest (without a match the result is the subject itself, and `sink`
// gets nothing). `sink` takes the pieces; its Match returns false to stop
// early. Returns the number of matches replaced, or -1 when the engine gave
// up.
template <typename Sink>
int64_t ReplaceLoop(RegexMatcher& matcher, std::u16string_view subject, int64_t limit, Sink& sink) {
    size_t copied = 0, position = 0;
    int64_t replaced = 0;
    while (limit <= 0 || replaced < limit) {
        int count = matcher.NextMatch(position, true);
        if (count == 0) break;
        if (count < 0) return -1;
        size_t start = matcher.MatchStart();
        if (!sink.Match(subject.substr(copied, start > copied ? start - copied : 0), matcher)) return replaced;
        if (matcher.MatchEnd() > copied) copied = matcher.MatchEnd();
        ++replaced;
    }
    if (replaced > 0) sink.Rest(subject.substr(copied));
    return replaced;
}

// Adds up the length of the result, and stops once it is past the longest text.
struct ResultSize {
    const Replacement& replacement;
    size_t units = 0;

    bool Match(std::u16string_view gap, const RegexMatcher& matcher) {
        units += gap.size() + replacement.SizeFor(matcher);
        return units <= Text::kMaxLength;
    }
    void Rest(std::u16string_view rest) { units += rest.size(); }
};

// Builds the result. While it stays within `budget` it simply grows; past
// that, `measure` works out the whole result's length first (a second pass
// of the engine) and the result gets that room at once, so that one beyond
// the longest text fails before it is built, never after it has taken the
// memory.
template <typename Measure>
struct ResultText {
    const Replacement& replacement;
    size_t budget;
    Measure measure;
    Text out;

    bool Match(std::u16string_view gap, const RegexMatcher& matcher) {
        if (out.size() + gap.size() + replacement.SizeFor(matcher) > budget) {
            budget = Text::kMaxLength;
            out.Reserve(measure());
        }
        out.Append(gap);
        replacement.AppendTo(matcher, out);
        return true;
    }
    void Rest(std::u16string_view rest) { out.Append(rest); }
};

int StringRegExpReplace(Interpreter& interp, ArgumentList& args, Variant& result) {
    const Text& subject = args[0].ToText();
    RegexMatcher matcher(interp.Tables());
    if (!CompileOrReport(interp, matcher, args[1])) {
        result.SetText(subject);
        return 0;
    }
    Replacement replacement(args[2].ToText().view());
    int64_t limit = HasArgument(args, 3) ? args[3].ToInt32() : 0;
    matcher.SetSubject(subject);

    auto measure = [&] {
        RegexMatcher again(interp.Tables());
        size_t unused = 0;
        again.Compile(args[1].ToText(), unused);
        again.SetSubject(subject);
        ResultSize size{replacement};
        // An engine error here comes back in the building pass: no room is taken.
        return ReplaceLoop(again, subject.view(), limit, size) < 0 ? 0 : size.units;
    };
    // Most replacements stay within twice the subject; a short subject may
    // grow by a million units before its result is measured.
    ResultText<decltype(measure)> text{replacement, 2 * subject.size() + (1 << 20), measure, Text()};
    int64_t replaced = ReplaceLoop(matcher, subject.view(), limit, text);
    if (replaced < 0) {
        ReportEngineError(interp);
        result.SetText(subject);
        return 0;
    }
    result.SetText(replaced == 0 ? subject : std::move(text.out));
    Variant count;
    count.FromInt64(replaced, 0);
    interp.SetExtendedVariant(count);
    return 0;
}

}  // namespace

constexpr BuiltinRow kRegexBuiltins[] = {
    {u"STRINGREGEXP", 2, 4, StringRegExp},
    {u"STRINGREGEXPREPLACE", 3, 4, StringRegExpReplace},
};

BuiltinFamily RegexBuiltins() { return kRegexBuiltins; }

}  // namespace korvex
