/*
 * Converts between doubles and the language's text. FormatDouble prints a double with up to 15
 * significant digits, with fixed names for NaN and infinity and an exponent of at least three
 * digits. ParseDoublePrefix reads the longest leading decimal number and reports how many
 * characters it used. LeadingInt32 reads a leading integer and clamps it to the Int32 range.
 */
#include "value/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace korvex {

std::string FormatDouble(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-1.#IND" : "1.#QNAN";
    if (std::isinf(value)) return value < 0 ? "-1.#INF" : "1.#INF";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    // C runtimes differ in exponent width; the language always shows three digits.
    char* e = std::strchr(buffer, 'e');
    if (!e) return buffer;
    std::string out(buffer, e + 2);  // mantissa, 'e' and the sign
    // For 1e20, %.15g gives 1e+20, which becomes 1e+020; an exponent such as 1e+100 already has
    // three digits and passes unchanged.
    std::string digits(e + 2);
    while (digits.size() < 3) digits.insert(digits.begin(), '0');
    while (digits.size() > 3 && digits[0] == '0') digits.erase(digits.begin());
    return out + digits;
}

double ParseDoublePrefix(std::u16string_view text, size_t* consumed) {
    auto isSpace = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    size_t i = 0, n = text.size();
    while (i < n && isSpace(text[i])) ++i;
    std::string ascii;  // sign, digits, point and exponent, in from_chars form
    bool negative = false;
    // The sign is kept out of the from_chars text and applied at the end.
    if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    size_t mantissaDigits = 0;
    while (i < n && isDigit(text[i])) { ascii += static_cast<char>(text[i++]); ++mantissaDigits; }
    if (i < n && text[i] == u'.') {
        size_t point = i++;
        std::string fraction;
        while (i < n && isDigit(text[i])) { fraction += static_cast<char>(text[i++]); ++mantissaDigits; }
        // A point with no digits on either side is not part of a number, so it is left unconsumed.
        if (mantissaDigits == 0) i = point;
        else ascii += "." + fraction;
    }
    if (mantissaDigits == 0) {
        if (consumed) *consumed = 0;
        return 0.0;
    }
    // An exponent, which may also be written with d or D, counts only if a digit follows it: in
    // "2e" just the 2 is consumed.
    if (i < n && (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < n && (text[j] == u'+' || text[j] == u'-')) exponent += static_cast<char>(text[j++]);
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j])) exponent += static_cast<char>(text[j++]);
            ascii += exponent;
            i = j;
        }
    }
    if (consumed) *consumed = i;
    double value = 0.0;
    auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on range errors: tell overflow from underflow.
        size_t e = ascii.find('e');
        bool tiny = e != std::string::npos && ascii[e + 1] == '-';
        // For example, 1e-400 becomes 0 and 1e400 becomes HUGE_VAL; the sign is applied to either
        // afterwards.
        value = tiny ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

int32_t LeadingInt32(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    bool negative = i < text.size() && text[i] == u'-';
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
    // Text with no digits gives 0.
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Saturates instead of wrapping: 99999999999 gives 2147483647. With a minus sign, value is
        // set to 2147483648, so the negation at the end yields the Int32 minimum.
        if (value > std::numeric_limits<int32_t>::max()) {
            value = negative ? -int64_t{std::numeric_limits<int32_t>::min()} : std::numeric_limits<int32_t>::max();
            break;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace korvex
