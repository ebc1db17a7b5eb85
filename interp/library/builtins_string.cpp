// The string built-ins. Every text argument goes through ToText; lengths and
// positions count UTF-16 units, and all position arithmetic is done in 64
// bits so that no script value can wrap past a bound check.
#include "interp/library/builtins_string.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "interp/library/string_format.h"
#include "platform/builtin_services.h"
#include "platform/platform.h"
#include "value/array.h"
#include "value/variant.h"
#include "value/variant_ops.h"

namespace korvex {

std::optional<std::span<Variant>> MakeListArray(Variant& result, size_t count) {
    if (count == 0) {
        result.SetArray(ArrayValue());
        return std::span<Variant>();
    }
    if (count > static_cast<size_t>(ArrayValue::kMaxElements)) return std::nullopt;
    int32_t size = static_cast<int32_t>(count);
    ArrayValue array;
    if (!array.Create(std::span<const int32_t>(&size, 1))) return std::nullopt;
    return result.SetArray(std::move(array)).MutableElements();
}

namespace {

constexpr size_t kNotFound = std::u16string_view::npos;

bool HasArgument(const ArgumentList& args, size_t index) { return args.size() > index; }

// Units [start, start + count) of `text`; the same storage when that is all of it.
Text Slice(const Text& text, int64_t start, int64_t count) {
    if (start == 0 && count == static_cast<int64_t>(text.size())) return text;
    return Text(text.view().substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

int64_t Length(const Text& text) { return static_cast<int64_t>(text.size()); }

bool IsAscii(char16_t unit) { return unit < 0x80; }
bool IsWhiteSpace(char16_t unit) { return unit == u' ' || (unit >= u'\t' && unit <= u'\r'); }
bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }
bool IsHexDigit(char16_t unit) {
    return IsDigit(unit) || (unit >= u'A' && unit <= u'F') || (unit >= u'a' && unit <= u'f');
}
bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

// ---- character codes --------------------------------------------------------

int ChrW(Interpreter& interp, ArgumentList& args, Variant& result) {
    int32_t code = args[0].ToInt32();
    if (code >= 0x10000) {
        interp.SetErrorValue(1);
        result.SetText(Text());
        return 0;
    }
    char16_t unit = static_cast<char16_t>(code & 0xFFFF);  // negative codes keep their low 16 bits
    result.SetText(Text(&unit, 1));
    return 0;
}

int Chr(Interpreter& interp, ArgumentList& args, Variant& result) {
    int32_t code = args[0].ToInt32();
    if (code < 0 || code > 0xFF) {
        interp.SetErrorValue(1);
        result.SetText(Text());
        return 0;
    }
    if (code < 0x80) {
        char16_t unit = static_cast<char16_t>(code);
        result.SetText(Text(&unit, 1));
    } else {
        result.SetText(Text(platform::AnsiToWide(std::string(1, static_cast<char>(code)))));
    }
    return 0;
}

int AscW(Interpreter&, ArgumentList& args, Variant& result) {
    std::u16string_view text = args[0].ToText().view();
    result.SetInt32(text.empty() ? 0 : text[0]);
    return 0;
}

int Asc(Interpreter&, ArgumentList& args, Variant& result) {
    std::u16string_view text = args[0].ToText().view();
    size_t units = text.size() >= 2 && IsHighSurrogate(text[0]) && IsLowSurrogate(text[1]) ? 2 : 1;
    std::string ansi = text.empty() ? std::string() : platform::WideToAnsi(text.substr(0, units));
    result.SetInt32(ansi.empty() ? 0 : static_cast<unsigned char>(ansi[0]));
    return 0;
}

// ---- substrings and length --------------------------------------------------

int StringLen(Interpreter&, ArgumentList& args, Variant& result) {
    result.FromInt64(Length(args[0].ToText()), 0);
    return 0;
}

int StringLeft(Interpreter&, ArgumentList& args, Variant& result) {
    const Text& text = args[0].ToText();
    int64_t count = args[1].ToInt32();
    result.SetText(count < 0 ? Text() : Slice(text, 0, std::min(count, Length(text))));
    return 0;
}

int StringRight(Interpreter&, ArgumentList& args, Variant& result) {
    const Text& text = args[0].ToText();
    int64_t count = args[1].ToInt32();
    if (count < 0) count = 0;
    count = std::min(count, Length(text));
    result.SetText(Slice(text, Length(text) - count, count));
    return 0;
}

int StringMid(Interpreter&, ArgumentList& args, Variant& result) {
    const Text& text = args[0].ToText();
    int64_t start = args[1].ToInt32();
    if (start < 1 || start > Length(text) + 1) {
        result.SetText(Text());
        return 0;
    }
    int64_t remaining = Length(text) - (start - 1);
    int64_t count = HasArgument(args, 2) ? args[2].ToInt32() : -1;
    if (count < 0 || count > remaining) count = remaining;
    result.SetText(Slice(text, start - 1, count));
    return 0;
}

int64_t TrimCount(const Text& text, const Variant& count) {
    return std::clamp<int64_t>(count.ToInt32(), 0, Length(text));
}

int StringTrimLeft(Interpreter&, ArgumentList& args, Variant& result) {
    const Text& text = args[0].ToText();
    int64_t drop = TrimCount(text, args[1]);
    result.SetText(Slice(text, drop, Length(text) - drop));
    return 0;
}

int StringTrimRight(Interpreter&, ArgumentList& args, Variant& result) {
    const Text& text = args[0].ToText();
    result.SetText(Slice(text, 0, Length(text) - TrimCount(text, args[1])));
    return 0;
}

template <void (*Map)(std::span<char16_t>)>
int CaseMapping(Interpreter&, ArgumentList& args, Variant& result) {
    Text text = args[0].ToText();
    if (!text.empty()) Map(std::span<char16_t>(text.MutableData(), text.size()));  // detaches from the argument
    result.SetText(std::move(text));
    return 0;
}

int StringAddCR(Interpreter&, ArgumentList& args, Variant& result) {
    const Text& text = args[0].ToText();
    size_t feeds = std::count(text.view().begin(), text.view().end(), u'\n');
    if (feeds == 0) {
        result.SetText(text);
        return 0;
    }
    Text out;
    out.Reserve(text.size() + feeds);
    for (char16_t unit : text.view()) {
        if (unit == u'\n') out.Append(u'\r');
        out.Append(unit);
    }
    result.SetText(std::move(out));
    return 0;
}

// The text without the units `drop` accepts; the same storage when none goes.
template <typename Predicate>
Text WithoutUnits(const Text& text, Predicate drop) {
    std::u16string_view view = text.view();
    if (std::none_of(view.begin(), view.end(), drop)) return text;
    Text out;
    out.Reserve(view.size());
    for (char16_t unit : view)
        if (!drop(unit)) out.Append(unit);
    return out;
}

int StringStripCR(Interpreter&, ArgumentList& args, Variant& result) {
    result.SetText(WithoutUnits(args[0].ToText(), [](char16_t unit) { return unit == u'\r'; }));
    return 0;
}

int StringStripWS(Interpreter&, ArgumentList& args, Variant& result) {
    const Text& text = args[0].ToText();
    int32_t flags = args[1].ToInt32();
    if (flags == 8) {
        result.SetText(WithoutUnits(text, IsWhiteSpace));
        return 0;
    }
    std::u16string_view view = text.view();
    size_t begin = 0, end = view.size();
    if (flags & 1)
        while (begin < end && IsWhiteSpace(view[begin])) ++begin;
    if (flags & 2)
        while (end > begin && IsWhiteSpace(view[end - 1])) --end;
    if (!(flags & 4)) {
        result.SetText(Slice(text, static_cast<int64_t>(begin), static_cast<int64_t>(end - begin)));
        return 0;
    }
    Text out;
    out.Reserve(end - begin);
    for (size_t i = begin; i < end; ++i)
        if (!(IsWhiteSpace(view[i]) && i > begin && IsWhiteSpace(view[i - 1]))) out.Append(view[i]);
    result.SetText(std::move(out));
    return 0;
}

// ---- character-class tests --------------------------------------------------

template <bool (*Test)(char16_t)>
int UnitClassTest(Interpreter&, ArgumentList& args, Variant& result) {
    std::u16string_view text = args[0].ToText().view();
    result.SetInt32(!text.empty() && std::all_of(text.begin(), text.end(), Test));
    return 0;
}

// Skips an optional sign and the digits after it; returns how many digits.
size_t SkipSignAndDigits(std::u16string_view text, size_t& i) {
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    size_t first = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i - first;
}

int StringIsInt(Interpreter&, ArgumentList& args, Variant& result) {
    std::u16string_view text = args[0].ToText().view();
    size_t i = 0;
    size_t digits = SkipSignAndDigits(text, i);
    result.SetInt32(digits > 0 && i == text.size());
    return 0;
}

int StringIsFloat(Interpreter&, ArgumentList& args, Variant& result) {
    std::u16string_view text = args[0].ToText().view();
    size_t i = 0;
    size_t digits = SkipSignAndDigits(text, i);
    bool point = i < text.size() && text[i] == u'.';
    if (point) {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    result.SetInt32(point && digits > 0 && i == text.size());
    return 0;
}

// ---- searching --------------------------------------------------------------

// How a casesense argument compares the text searched for with the text
// under it: exactly, unit by unit; or through CompareText, whose three modes
// casesense 0, 3 and 2 select.
class TextMatcher {
public:
    TextMatcher(std::u16string_view needle, int32_t casesense) : needle_(needle), exact_(casesense == 1) {
        mode_ = casesense == 2 ? 2 : casesense == 3 ? 1 : 0;
        // The user's locale may fold i and I otherwise (Turkish).
        needleAscii_ = IsPrintableAscii(needle) && (mode_ != 0 || platform::UserLocaleFoldsAsciiCase());
    }

    size_t size() const { return needle_.size(); }

    // The needle fits at `position` (the caller makes sure of that).
    bool MatchesAt(std::u16string_view text, size_t position) const {
        std::u16string_view window = text.substr(position, needle_.size());
        if (exact_) return window == needle_;
        if (needleAscii_) {
            // Printable ASCII differs under every case-insensitive mode exactly
            // when it differs after folding, so the system comparison is only
            // needed for a window that holds other units.
            for (size_t i = 0; i < window.size(); ++i) {
                if (!IsPrintableAscii(window[i])) return CompareText(window, needle_, mode_) == 0;
                if (AsciiUpper(window[i]) != AsciiUpper(needle_[i])) return false;
            }
            return true;
        }
        return CompareText(window, needle_, mode_) == 0;
    }

    // The first match at or after `from` that ends by `end`; kNotFound if none.
    size_t FindForward(std::u16string_view text, size_t from, size_t end) const {
        text = text.substr(0, end);
        if (exact_) return text.find(needle_, from);
        for (size_t p = from; p <= text.size() && text.size() - p >= needle_.size(); ++p)
            if (FirstUnitMayMatch(text[p]) && MatchesAt(text, p)) return p;
        return kNotFound;
    }

    // Backward from the match that would end at `end`, not starting before
    // `lowest`: one unit back after a mismatch, the needle's length after a
    // match. Returns the position of the n-th match, or kNotFound with
    // `found` the number of matches there were.
    size_t FindBackward(std::u16string_view text, int64_t end, int64_t lowest, int64_t n, int64_t& found) const {
        found = 0;
        int64_t length = static_cast<int64_t>(needle_.size());
        for (int64_t p = end - length; p >= lowest;) {
            if (FirstUnitMayMatch(text[static_cast<size_t>(p)]) && MatchesAt(text, static_cast<size_t>(p))) {
                if (++found == n) return static_cast<size_t>(p);
                p -= length;
            } else {
                --p;
            }
        }
        return kNotFound;
    }

private:
    // The cheap first look of MatchesAt, for the search loops.
    bool FirstUnitMayMatch(char16_t unit) const {
        if (exact_) return unit == needle_[0];
        return !needleAscii_ || !IsPrintableAscii(unit) || AsciiUpper(unit) == AsciiUpper(needle_[0]);
    }

    std::u16string_view needle_;
    bool exact_;
    int mode_;
    bool needleAscii_;
};

int StringInStr(Interpreter& interp, ArgumentList& args, Variant& result) {
    std::u16string_view text = args[0].ToText().view();
    std::u16string_view needle = args[1].ToText().view();
    int32_t casesense = HasArgument(args, 2) ? args[2].ToInt32() : 0;
    if (casesense < 0 || casesense > 3) casesense = 0;
    int64_t occurrence = HasArgument(args, 3) ? args[3].ToInt32() : 1;
    int64_t start = HasArgument(args, 4) ? args[4].ToInt32() : 1;
    int64_t count = HasArgument(args, 5) ? args[5].ToInt32() : 0;
    if (occurrence == 0 || start < 1 || (HasArgument(args, 5) && count < 1)) {
        interp.SetErrorValue(1);
        result.SetInt32(0);
        return 0;
    }
    result.SetInt32(0);
    if (needle.empty() || text.empty()) return 0;

    TextMatcher matcher(needle, casesense);
    int64_t length = static_cast<int64_t>(text.size());
    if (occurrence > 0) {
        int64_t from = start - 1;
        if (from > length) return 0;
        int64_t end = HasArgument(args, 5) ? std::min(length, from + count) : length;
        for (size_t p = static_cast<size_t>(from);; p += needle.size()) {
            p = matcher.FindForward(text, p, static_cast<size_t>(end));
            if (p == kNotFound) return 0;
            if (--occurrence == 0) {
                result.FromInt64(static_cast<int64_t>(p) + 1, 0);
                return 0;
            }
        }
    }
    int64_t end = HasArgument(args, 4) ? std::min(start, length) : length;
    int64_t lowest = HasArgument(args, 5) ? std::max<int64_t>(0, end - count) : 0;
    int64_t found = 0;
    size_t p = matcher.FindBackward(text, end, lowest, -occurrence, found);
    if (p != kNotFound) result.FromInt64(static_cast<int64_t>(p) + 1, 0);
    return 0;
}

int StringCompare(Interpreter&, ArgumentList& args, Variant& result) {
    std::u16string_view a = args[0].ToText().view();
    std::u16string_view b = args[1].ToText().view();
    int32_t casesense = HasArgument(args, 2) ? args[2].ToInt32() : 0;
    int order;
    if (casesense == 1) {
        int c = a.compare(b);  // code units as unsigned numbers
        order = c < 0 ? -1 : c > 0 ? 1 : 0;
    } else {
        order = CompareText(a, b, casesense == 2 ? 2 : casesense == 3 ? 1 : 0);
    }
    result.SetInt32(order);
    return 0;
}

bool IsNumberType(const Variant& value) {
    return value.Type() == VariantType::Int32 || value.Type() == VariantType::Int64 ||
           value.Type() == VariantType::Double;
}

int StringReplace(Interpreter& interp, ArgumentList& args, Variant& result) {
    const Text& text = args[0].ToText();
    std::u16string_view replacement = args[2].ToText().view();
    int64_t length = Length(text);

    if (IsNumberType(args[1])) {
        // Overwrite at a position: the replacement must fit entirely.
        int64_t position = args[1].ToInt32();
        int64_t size = static_cast<int64_t>(replacement.size());
        if (position < 1 || position - 1 + size > length) {
            interp.SetErrorValue(1);
            result.SetText(Text());
            return 0;
        }
        Text out = text;
        std::copy(replacement.begin(), replacement.end(), out.MutableData() + (position - 1));
        result.SetText(std::move(out));
        return 0;
    }

    std::u16string_view needle = args[1].ToText().view();
    if (needle.empty()) {
        interp.SetErrorValue(1);
        result.SetText(Text());
        return 0;
    }
    int64_t occurrences = HasArgument(args, 3) ? args[3].ToInt32() : 0;
    TextMatcher matcher(needle, HasArgument(args, 4) && args[4].ToInt32() != 0 ? 1 : 0);
    std::u16string_view view = text.view();

    // Where to begin and how many to replace (0: all).
    size_t from = 0;
    int64_t limit = occurrences > 0 ? occurrences : 0;
    if (occurrences < 0) {
        // The last |n|: find the n-th from the end and replace forward from
        // there. With fewer matches than that, all of them go.
        int64_t found = 0;
        size_t p = matcher.FindBackward(view, length, 0, -occurrences, found);
        if (p != kNotFound) {
            from = p;
            limit = -occurrences;
        }
    }

    // Calls visit(p) for each match to replace, in order; returns how many.
    auto forEachMatch = [&](auto visit) {
        int64_t replaced = 0;
        for (size_t p = from; limit == 0 || replaced < limit; ++replaced) {
            p = matcher.FindForward(view, p, view.size());
            if (p == kNotFound) break;
            visit(p);
            p += needle.size();
        }
        return replaced;
    };
    // A replacement longer than what it replaces makes the result grow: the
    // matches are counted first, so that its size is known, and a result
    // beyond the longest text fails, before anything is built.
    int64_t growth = static_cast<int64_t>(replacement.size()) - static_cast<int64_t>(needle.size());
    int64_t counted = growth > 0 ? forEachMatch([](size_t) {}) : 0;
    int64_t replaced = 0;
    Text out;
    size_t copied = 0;
    if (growth <= 0 || counted > 0) {
        replaced = forEachMatch([&](size_t p) {
            // At most 2^28 matches of 2^28 units: the size cannot wrap.
            if (out.capacity() == 0) out.Reserve(static_cast<size_t>(length + counted * growth));
            out.Append(view.substr(copied, p - copied));
            out.Append(replacement);
            copied = p + needle.size();
        });
    }
    if (replaced > 0) out.Append(view.substr(copied));
    result.SetText(replaced > 0 ? std::move(out) : text);
    Variant count;
    count.FromInt64(replaced, 0);
    interp.SetExtendedVariant(count);
    return 0;
}

// ---- splitting --------------------------------------------------------------

// Calls visit(begin, length) for each substring between delimiters and
// returns how many there were. `whole` mode: the delimiter text as one piece;
// otherwise each of its units. An empty delimiter makes every unit a piece.
template <typename Visit>
size_t ForEachPiece(std::u16string_view text, std::u16string_view delimiters, bool whole, Visit visit) {
    if (delimiters.empty()) {
        for (size_t i = 0; i < text.size(); ++i) visit(i, 1);
        return text.size();
    }
    size_t pieces = 0, begin = 0;
    for (;;) {
        size_t at = whole || delimiters.size() == 1 ? text.find(delimiters, begin) : text.find_first_of(delimiters, begin);
        if (at == kNotFound) break;
        visit(begin, at - begin);
        ++pieces;
        begin = at + (whole ? delimiters.size() : 1);
    }
    visit(begin, text.size() - begin);
    return pieces + 1;
}

int StringSplit(Interpreter& interp, ArgumentList& args, Variant& result) {
    const Text& text = args[0].ToText();
    std::u16string_view view = text.view();
    std::u16string_view delimiters = args[1].ToText().view();
    int32_t flag = HasArgument(args, 2) ? args[2].ToInt32() : 0;
    bool withCount = (flag & 2) == 0;
    int32_t mode = flag & ~2;

    int error = 0;
    size_t pieces = 0;
    if (mode != 0 && mode != 1)
        error = 2;
    else if (view.empty() && delimiters.empty())
        error = 1;
    else if ((pieces = ForEachPiece(view, delimiters, mode == 1, [](size_t, size_t) {})) == 1 && !delimiters.empty())
        error = 1;

    auto elements = MakeListArray(result, (error ? 1 : pieces) + (withCount ? 1 : 0));
    if (!elements) {
        interp.SetErrorValue(3);  // more pieces than an Array holds
        result.SetInt32(0);
        return 0;
    }
    Variant* next = elements->data();
    if (withCount) (next++)->FromInt64(error ? 1 : static_cast<int64_t>(pieces), 0);
    if (error) {
        interp.SetErrorValue(error);
        next->SetText(text);
        return 0;
    }
    ForEachPiece(view, delimiters, mode == 1, [&](size_t begin, size_t length) {
        (next++)->SetText(Slice(text, static_cast<int64_t>(begin), static_cast<int64_t>(length)));
    });
    return 0;
}

// ---- text, code arrays and binaries -----------------------------------------

int StringToASCIIArray(Interpreter& interp, ArgumentList& args, Variant& result) {
    std::u16string_view text = args[0].ToText().view();
    int64_t length = static_cast<int64_t>(text.size());
    int64_t start = HasArgument(args, 1) ? std::clamp<int64_t>(args[1].ToInt32(), 0, length) : 0;
    int64_t end = HasArgument(args, 2) ? std::clamp<int64_t>(args[2].ToInt32(), 0, length) : length;
    if (end < start) start = 0;
    int32_t encoding = HasArgument(args, 3) ? args[3].ToInt32() : 0;
    std::u16string_view part = text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));

    // Every unit gives at least one code (a pair at least one byte): a part
    // longer than an Array holds fails before it is converted.
    bool units = encoding != 1 && encoding != 2;
    std::optional<std::span<Variant>> elements;
    std::string bytes;
    if (part.size() <= 2 * static_cast<size_t>(ArrayValue::kMaxElements)) {
        if (encoding == 1) bytes = platform::WideToAnsi(part);
        if (encoding == 2) bytes = platform::WideToUtf8(part);
        elements = MakeListArray(result, units ? part.size() : bytes.size());
    }
    if (!elements) {
        interp.SetErrorValue(3);  // more codes than an Array holds
        result.SetInt32(0);
        return 0;
    }
    for (size_t i = 0; i < elements->size(); ++i)
        (*elements)[i].SetInt32(units ? part[i] : static_cast<unsigned char>(bytes[i]));
    return 0;
}

int StringFromASCIIArray(Interpreter& interp, ArgumentList& args, Variant& result) {
    const ArrayValue* array = args[0].AsArray();
    if (!array) {
        interp.SetErrorValue(1);
        result.SetText(Text());
        return 0;
    }
    int64_t size = array->DimensionCount() > 0 ? array->DimensionSize(1) : 0;
    int64_t start = HasArgument(args, 1) ? std::clamp<int64_t>(args[1].ToInt32(), 0, size) : 0;
    int64_t end = HasArgument(args, 2) ? args[2].ToInt32() : -1;
    end = end == -1 ? size : std::clamp<int64_t>(end, 0, size);
    if (start > end) start = 0;
    int32_t encoding = HasArgument(args, 3) ? args[3].ToInt32() : 0;

    auto code = [&](int64_t i) { return array->ElementAt(i)->ToInt32(); };
    if (encoding == 1 || encoding == 2) {
        std::string bytes;
        bytes.reserve(static_cast<size_t>(end - start));
        for (int64_t i = start; i < end; ++i) bytes += static_cast<char>(code(i) & 0xFF);
        result.SetText(Text(encoding == 1 ? platform::AnsiToWide(bytes) : platform::Utf8ToWide(bytes)));
        return 0;
    }
    Text out;
    out.Resize(static_cast<size_t>(end - start));
    char16_t* units = out.MutableData();
    for (int64_t i = start; i < end; ++i) units[i - start] = static_cast<char16_t>(code(i) & 0xFFFF);
    result.SetText(std::move(out));
    return 0;
}

// StringToBinary/BinaryToString's flag: 1 ANSI (also for anything outside
// 1-4), 2 UTF-16 little-endian, 3 UTF-16 big-endian, 4 UTF-8.
int32_t BinaryEncoding(const ArgumentList& args) {
    int32_t flag = HasArgument(args, 1) ? args[1].ToInt32() : 1;
    return flag >= 1 && flag <= 4 ? flag : 1;
}

int StringToBinary(Interpreter&, ArgumentList& args, Variant& result) {
    std::u16string_view text = args[0].ToText().view();
    int32_t encoding = BinaryEncoding(args);
    if (encoding == 1 || encoding == 4) {
        std::string bytes = encoding == 1 ? platform::WideToAnsi(text) : platform::WideToUtf8(text);
        result.SetBinary(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        return 0;
    }
    uint8_t* bytes = result.SetBinary(text.size() * 2);
    int low = encoding == 2 ? 0 : 1;
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i + low] = static_cast<uint8_t>(text[i] & 0xFF);
        bytes[2 * i + 1 - low] = static_cast<uint8_t>(text[i] >> 8);
    }
    return 0;
}

// Where a piece of `bytes` from `begin` may end, at or a little before
// `end`, so that no character is cut.
size_t PieceEnd(std::string_view bytes, size_t begin, size_t end, bool utf8) {
    auto byteAt = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    if (end >= bytes.size()) return bytes.size();
    if (utf8) {
        // Back to the start of a sequence: at most three continuation bytes.
        for (int k = 0; k < 3 && (byteAt(end) & 0xC0) == 0x80; ++k) --end;
        return end;
    }
    // In the double-byte ANSI code pages a byte below 0x40 is never half of a
    // pair, so a piece may end after one. Without one near the end, only a
    // walk from the piece's start tells a lead byte from a trail byte.
    for (size_t cut = end; cut > begin && end - cut < 4096; --cut)
        if (byteAt(cut - 1) < 0x40) return cut;
    size_t i = begin;
    while (i < end) i += platform::IsAnsiLeadByte(byteAt(i)) ? 2 : 1;
    return std::min(i, bytes.size());
}

// Bytes in the ANSI code page (or UTF-8) as text, converted a megabyte at a
// time: a result beyond the longest text then fails when it gets there,
// and the conversion is never held in memory beside the whole result.
Text DecodeBytes(std::string_view bytes, bool utf8) {
    constexpr size_t kPiece = size_t{1} << 20;
    Text out;
    for (size_t begin = 0, end; begin < bytes.size(); begin = end) {
        end = PieceEnd(bytes, begin, begin + kPiece, utf8);
        std::string_view piece = bytes.substr(begin, end - begin);
        std::u16string units = utf8 ? platform::Utf8ToWide(piece) : platform::AnsiToWide(piece);
        if (begin == 0 && end == bytes.size()) return Text(units);
        out.Append(units);
    }
    return out;
}

int BinaryToString(Interpreter& interp, ArgumentList& args, Variant& result) {
    std::vector<uint8_t> converted;  // only for an argument that is not a Binary
    std::span<const uint8_t> bytes = args[0].BinaryBytes();
    if (args[0].Type() != VariantType::Binary) bytes = converted = args[0].ToBinary();
    int32_t encoding = BinaryEncoding(args);
    int error = bytes.empty() ? 1 : (encoding == 2 || encoding == 3) && bytes.size() % 2 != 0 ? 2 : 0;
    if (error) {
        interp.SetErrorValue(error);
        result.SetText(Text());
        return 0;
    }
    if (encoding == 1 || encoding == 4) {
        result.SetText(DecodeBytes({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, encoding == 4));
        return 0;
    }
    Text out;
    out.Resize(bytes.size() / 2);
    char16_t* units = out.MutableData();
    int low = encoding == 2 ? 0 : 1;
    for (size_t i = 0; i < out.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i + low] | bytes[2 * i + 1 - low] << 8);
    result.SetText(std::move(out));
    return 0;
}

int StringFormat(Interpreter&, ArgumentList& args, Variant& result) {
    result.SetText(FormatString(args[0].ToText().view(), std::span<const Variant>(args).subspan(1)));
    return 0;
}

}  // namespace

constexpr BuiltinRow kStringBuiltins[] = {
    {u"CHRW", 1, 1, ChrW},
    {u"CHR", 1, 1, Chr},
    {u"ASCW", 1, 1, AscW},
    {u"ASC", 1, 1, Asc},

    {u"STRINGLEN", 1, 1, StringLen},
    {u"STRINGLEFT", 2, 2, StringLeft},
    {u"STRINGRIGHT", 2, 2, StringRight},
    {u"STRINGMID", 2, 3, StringMid},
    {u"STRINGTRIMLEFT", 2, 2, StringTrimLeft},
    {u"STRINGTRIMRIGHT", 2, 2, StringTrimRight},
    {u"STRINGUPPER", 1, 1, CaseMapping<platform::UpperCaseUnits>},
    {u"STRINGLOWER", 1, 1, CaseMapping<platform::LowerCaseUnits>},
    {u"STRINGADDCR", 1, 1, StringAddCR},
    {u"STRINGSTRIPCR", 1, 1, StringStripCR},
    {u"STRINGSTRIPWS", 2, 2, StringStripWS},

    {u"STRINGISASCII", 1, 1, UnitClassTest<IsAscii>},
    {u"STRINGISSPACE", 1, 1, UnitClassTest<IsWhiteSpace>},
    {u"STRINGISUPPER", 1, 1, UnitClassTest<platform::IsUpperCaseUnit>},
    {u"STRINGISLOWER", 1, 1, UnitClassTest<platform::IsLowerCaseUnit>},
    {u"STRINGISALPHA", 1, 1, UnitClassTest<platform::IsAlphaUnit>},
    {u"STRINGISALNUM", 1, 1, UnitClassTest<platform::IsAlphaNumericUnit>},
    {u"STRINGISDIGIT", 1, 1, UnitClassTest<IsDigit>},
    {u"STRINGISXDIGIT", 1, 1, UnitClassTest<IsHexDigit>},
    {u"STRINGISINT", 1, 1, StringIsInt},
    {u"STRINGISFLOAT", 1, 1, StringIsFloat},

    {u"STRINGINSTR", 2, 6, StringInStr},
    {u"STRINGCOMPARE", 2, 3, StringCompare},
    {u"STRINGREPLACE", 3, 5, StringReplace},
    {u"STRINGSPLIT", 2, 3, StringSplit},

    {u"STRINGTOASCIIARRAY", 1, 4, StringToASCIIArray},
    {u"STRINGFROMASCIIARRAY", 1, 4, StringFromASCIIArray},
    {u"STRINGTOBINARY", 1, 2, StringToBinary},
    {u"BINARYTOSTRING", 1, 2, BinaryToString},
    {u"STRINGFORMAT", 1, 33, StringFormat},
};

BuiltinFamily StringBuiltins() { return kStringBuiltins; }

}  // namespace korvex
