// StringFormat. Each conversion is parsed here and rebuilt for the C
// formatter from checked parts only: a bounded width and precision, no size
// letter, and exactly the argument type the conversion reads. So nothing in a
// script's format text can make the C formatter read an argument that was
// not passed.
#include "interp/library/string_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "value/number_text.h"

namespace korvex {

namespace {

// The longest item one conversion may produce, and so the largest useful
// width or precision.
constexpr int64_t kMaxItem = 65535;

struct Specification {
    char16_t flag = 0;  // one of - + space 0 #, or 0
    bool zeroPad = false;
    bool leftAlign = false;
    bool widthStar = false;
    int64_t width = 0;
    bool precisionStar = false;
    int64_t precision = -1;  // -1: none
    char16_t size = 0;       // h, l, L or 0
    char16_t conversion = 0;
    size_t end = 0;  // the index after the conversion
};

bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }
bool IsOneOf(char16_t unit, std::u16string_view set) { return unit != 0 && set.find(unit) != set.npos; }

// Reads digits at `i`, saturating at kMaxItem.
int64_t ReadNumber(std::u16string_view text, size_t& i) {
    int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) value = std::min(kMaxItem, value * 10 + (text[i] - u'0'));
    return value;
}

// The conversion that starts with the "%" at `i`; false when the text
// there is not one.
bool ParseSpecification(std::u16string_view format, size_t i, Specification& spec) {
    auto at = [&](size_t k) -> char16_t { return k < format.size() ? format[k] : 0; };
    size_t k = i + 1;
    if (IsOneOf(at(k), u"-+ 0#")) spec.flag = at(k++);
    if (at(k) == u'*') {
        spec.widthStar = true;
        ++k;
    } else {
        // printf reads a width that begins with 0 as the 0 flag.
        if (at(k) == u'0') spec.zeroPad = true;
        spec.width = ReadNumber(format, k);
    }
    if (at(k) == u'.') {
        ++k;
        if (at(k) == u'*') {
            spec.precisionStar = true;
            ++k;
        } else {
            spec.precision = ReadNumber(format, k);  // "." alone is precision 0
        }
    }
    if (IsOneOf(at(k), u"hlL")) spec.size = at(k++);
    if (!IsOneOf(at(k), u"diouxXeEfgGs")) return false;
    spec.conversion = at(k);
    spec.end = k + 1;
    spec.zeroPad = spec.zeroPad || spec.flag == u'0';
    spec.leftAlign = spec.flag == u'-';
    return true;
}

// A `*` width: negative means left-aligned, as in printf.
void SetStarWidth(Specification& spec, int32_t value) {
    int64_t width = value;
    if (width < 0) {
        spec.leftAlign = true;
        width = -width;
    }
    spec.width = std::min(width, kMaxItem);
}

// A `*` precision: negative means none, as in printf.
void SetStarPrecision(Specification& spec, int32_t value) { spec.precision = value < 0 ? -1 : std::min<int64_t>(value, kMaxItem); }

// "%" with the flags, width and precision of `spec` and the given letter.
std::string CFormat(const Specification& spec, bool withWidth, char conversion) {
    std::string format = "%";
    if (spec.leftAlign) format += '-';
    if (spec.zeroPad) format += '0';
    if (spec.flag == u'+' || spec.flag == u' ') format += static_cast<char>(spec.flag);
    // '#' means nothing (and is undefined) for d, i and u.
    if (spec.flag == u'#' && conversion != 'd' && conversion != 'i' && conversion != 'u') format += '#';
    if (withWidth && spec.width > 0) format += std::to_string(spec.width);
    if (spec.precision >= 0) {
        format += '.';
        format += std::to_string(spec.precision);
    }
    format += conversion;
    return format;
}

template <typename T>
std::string CPrint(const std::string& format, T value) {
    char small[128];  // most items fit: one call
    int n = std::snprintf(small, sizeof small, format.c_str(), value);
    if (n <= 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format.c_str(), value);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Pads to the width: spaces after (left-aligned), zeros after the sign, or
// spaces before.
std::string Pad(std::string text, const Specification& spec, bool zerosAllowed) {
    if (static_cast<int64_t>(text.size()) >= spec.width) return text;
    size_t pad = static_cast<size_t>(spec.width) - text.size();
    if (spec.leftAlign) {
        text.append(pad, ' ');
    } else if (spec.zeroPad && zerosAllowed) {
        size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-' || text[0] == ' ') ? 1 : 0;
        text.insert(sign, pad, '0');
    } else {
        text.insert(0, pad, ' ');
    }
    return text;
}

std::string FormatInteger(const Specification& spec, int32_t value) {
    char conversion = static_cast<char>(spec.conversion);
    bool isSigned = conversion == 'd' || conversion == 'i';
    if (isSigned) {
        int v = spec.size == u'h' ? static_cast<short>(value) : value;
        return CPrint(CFormat(spec, true, conversion), v);
    }
    unsigned v = spec.size == u'h' ? static_cast<unsigned short>(value) : static_cast<unsigned>(value);
    return CPrint(CFormat(spec, true, conversion), v);
}

// The exponent always shows three digits, as everywhere in the language
// (C runtimes differ: two or three).
std::string FormatFloat(const Specification& spec, double value) {
    if (!std::isfinite(value)) {
        std::string text = FormatDouble(value);  // 1.#INF, -1.#IND, ...
        if (text[0] != '-' && (spec.flag == u'+' || spec.flag == u' ')) text.insert(0, 1, static_cast<char>(spec.flag));
        return Pad(text, spec, false);
    }
    std::string text = CPrint(CFormat(spec, false, static_cast<char>(spec.conversion)), value);
    size_t e = text.find_first_of("eE");
    if (e != std::string::npos && e + 2 <= text.size()) {
        size_t digits = text.size() - (e + 2);
        if (digits < 3) text.insert(e + 2, 3 - digits, '0');
    }
    return Pad(text, spec, true);
}

void AppendString(const Specification& spec, const Variant& value, Text& out) {
    std::u16string_view text = value.ToText().view();
    int64_t limit = spec.precision >= 0 ? std::min(spec.precision, kMaxItem) : kMaxItem;
    text = text.substr(0, static_cast<size_t>(std::min<int64_t>(limit, static_cast<int64_t>(text.size()))));
    size_t pad = spec.width > static_cast<int64_t>(text.size()) ? static_cast<size_t>(spec.width) - text.size() : 0;
    char16_t fill = spec.zeroPad && !spec.leftAlign ? u'0' : u' ';
    if (!spec.leftAlign) out.Append(std::u16string(pad, fill));
    out.Append(text);
    if (spec.leftAlign) out.Append(std::u16string(pad, u' '));
}

void AppendConversion(const Specification& spec, const Variant& value, Text& out) {
    if (spec.conversion == u's') {
        AppendString(spec, value, out);
        return;
    }
    bool isFloat = IsOneOf(spec.conversion, u"eEfgG");
    std::string text = isFloat ? FormatFloat(spec, value.ToDouble()) : FormatInteger(spec, value.ToInt32());
    if (static_cast<int64_t>(text.size()) > kMaxItem) text.resize(static_cast<size_t>(kMaxItem));
    out.AppendAscii(text);
}

char16_t EscapedUnit(char16_t letter) {
    switch (letter) {
        case u'n': return u'\n';
        case u'r': return u'\r';
        case u't': return u'\t';
        default: return letter;  // the backslash itself
    }
}

}  // namespace

Text FormatString(std::u16string_view format, std::span<const Variant> values) {
    Text out;
    out.Reserve(format.size());
    size_t next = 0;  // the next value to consume
    size_t copied = 0;
    for (size_t i = 0; i < format.size();) {
        char16_t unit = format[i];
        bool escape = unit == u'\\' && i + 1 < format.size() && IsOneOf(format[i + 1], u"\\nrt");
        bool percent = unit == u'%' && i + 1 < format.size() && format[i + 1] == u'%';
        Specification spec;
        bool conversion = unit == u'%' && !percent && ParseSpecification(format, i, spec);
        if (!escape && !percent && !conversion) {
            ++i;
            continue;
        }
        out.Append(format.substr(copied, i - copied));
        if (escape || percent) {
            out.Append(escape ? EscapedUnit(format[i + 1]) : u'%');
            i += 2;
        } else {
            if (spec.widthStar && next < values.size()) SetStarWidth(spec, values[next++].ToInt32());
            if (spec.precisionStar && next < values.size()) SetStarPrecision(spec, values[next++].ToInt32());
            if (next < values.size()) AppendConversion(spec, values[next++], out);
            i = spec.end;
        }
        copied = i;
    }
    out.Append(format.substr(copied));
    return out;
}

}  // namespace korvex
