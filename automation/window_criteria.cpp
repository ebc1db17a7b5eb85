/*
 * Turns a script's window title, text and match mode into WindowCriteria, then applies them to one
 * window at a time. BuildWindowCriteria settles the mode: a negative value means no case, and 4
 * means older title forms, which TranslateOlderTitle rewrites. It then either keeps the title
 * plain or reads a bracketed descriptor through ForEachDescriptorPair and ParseDescriptor. A
 * descriptor may name a shortcut (LAST, ACTIVE, HANDLE), which ends the build early.
 * WindowTest::Matches counts the tests the bits select against a WindowFacts, in a fixed order, so
 * child texts and the instance counter are reached only by windows that passed the cheaper tests.
 */
#include "automation/window_criteria.h"

#include <string>

#include "platform/platform.h"
#include "value/number_text.h"

namespace korvex {

namespace {

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// Expects a character IsHexDigit accepts. Anything up to '9' is a digit, and OR-ing 0x20 turns
// 'A'..'F' into 'a'..'f', so 'C' gives 12.
uint64_t HexValue(char16_t c) {
    if (c <= u'9') return c - u'0';
    return (c | 0x20) - u'a' + 10;
}

// Only ASCII letters change; 32 is the distance from 'a' to 'A'.
char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// Only `text` is upper-cased, so `prefix` must already be upper-case ASCII, as the literals passed
// here are.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (AsciiUpper(text[i]) != prefix[i]) return false;
    return true;
}

// Equal lengths turn the prefix test into a whole-string comparison.
bool EqualsNoCase(std::u16string_view text, std::u16string_view upper) {
    return text.size() == upper.size() && StartsWithNoCase(text, upper);
}

// Semicolons separate the pairs of a descriptor, so those of a translated
// older form are doubled to stay part of its value.
Text Bracketed(std::u16string_view key, std::u16string_view rest) {
    std::u16string out = u"[";
    out += key;
    // With key REGEXPTITLE: and rest a;b the result is [REGEXPTITLE:a;;b], which
    // ForEachDescriptorPair reads back as the value a;b.
    for (char16_t c : rest) {
        out += c;
        if (c == u';') out += u';';
    }
    out += u']';
    return Text(std::u16string_view(out));
}

}  // namespace

// Null when Compile rejects the pattern. ParseDescriptor turns that null into kBadPattern before
// setting a bit, so a regex bit always comes with a compiled matcher.
std::unique_ptr<RegexMatcher> CompiledPattern(const Text& pattern, ProcessTables& tables) {
    auto matcher = std::make_unique<RegexMatcher>(tables);
    size_t offset = 0;
    if (!matcher->Compile(pattern, offset)) return nullptr;
    return matcher;
}

// The matcher is reused, so each call replaces its subject. The search starts at position 0, and a
// result above 0 counts as a find.
bool RegexFinds(RegexMatcher& matcher, std::u16string_view subject) {
    matcher.SetSubject(Text(subject));
    size_t position = 0;
    return matcher.NextMatch(position, false) > 0;
}

namespace {

// Reads the pairs of a descriptor (the text between its brackets) into
// `criteria`; 0, or a DescriptorError.
int32_t ParseDescriptor(std::u16string_view body, ProcessTables& tables, WindowCriteria& criteria) {
    bool titleKey = false, regexTitleKey = false;
    // ForEachDescriptorPair has already upper-cased the keys, so the comparisons below are exact.
    // A repeated key overwrites the earlier value. Pairs read before a shortcut key stay in
    // `criteria`, but BuildWindowCriteria returns as soon as a shortcut is set.
    return ForEachDescriptorPair(body, [&](const std::u16string& key, const std::u16string& value) -> int32_t {
        const Text valueText{std::u16string_view(value)};

        // kStopPairs makes ForEachDescriptorPair return 0 at once and read no later pairs, so
        // [ACTIVE;CLASS:x] is just the active window.
        if (key == u"LAST" || key == u"ACTIVE") {
            if (!value.empty()) return kUnknownKey;
            criteria.shortcut = key == u"LAST" ? WindowShortcut::Last : WindowShortcut::Active;
            return kStopPairs;
        } else if (key == u"HANDLE") {
            criteria.shortcut = WindowShortcut::Handle;
            criteria.handle = ParseHandleText(value);
            return kStopPairs;
        } else if (key == u"REGEXPTITLE") {
            // TITLE and REGEXPTITLE exclude each other in either order, and the two flags record
            // which came first: [TITLE:a;REGEXPTITLE:b] gives kRegexAfterTitle.
            if (titleKey) return kRegexAfterTitle;
            criteria.titleRegex = CompiledPattern(valueText, tables);
            if (!criteria.titleRegex) return kBadPattern;
            regexTitleKey = true;
            criteria.bits |= kByRegexTitle;
        } else if (key == u"CLASS") {
            criteria.className = valueText;
            criteria.bits |= kByClass;
        } else if (key == u"REGEXPCLASS") {
            criteria.classRegex = CompiledPattern(valueText, tables);
            if (!criteria.classRegex) return kBadPattern;
            criteria.bits |= kByRegexClass;
        } else if (key == u"X") {
            criteria.x = LeadingInt32(value);
            criteria.bits |= kByX;
        } else if (key == u"Y") {
            criteria.y = LeadingInt32(value);
            criteria.bits |= kByY;
        } else if (key == u"W") {
            criteria.width = LeadingInt32(value);
            criteria.bits |= kByWidth;
        } else if (key == u"H") {
            criteria.height = LeadingInt32(value);
            criteria.bits |= kByHeight;
        } else if (key == u"INSTANCE") {
            criteria.instance = LeadingInt32(value);
            criteria.bits |= kByInstance;
        } else if (key == u"ALL") {
            // ALL takes no value. Its bit alone makes the descriptor's bits non-zero, so
            // BuildWindowCriteria does not fall back to a plain title.
            if (!value.empty()) return kUnknownKey;
            criteria.bits |= kByAll;
        } else if (key == u"TITLE") {
            if (regexTitleKey) return kTitleAfterRegex;
            criteria.title = valueText;
            titleKey = true;
            criteria.bits |= kByTitle;
        } else {
            return kUnknownKey;
        }
        return 0;
    });
}

}  // namespace

int32_t ForEachDescriptorPair(std::u16string_view body,
                              const std::function<int32_t(const std::u16string& key, const std::u16string& value)>& visit) {
    size_t i = 0;
    while (i < body.size()) {
        size_t keyStart = i;
        while (i < body.size() && body[i] != u':' && body[i] != u';' && body[i] != u']') ++i;
        std::u16string key(body.substr(keyStart, i - keyStart));
        // An empty key ends the list. That happens at the end of the body, at a ']' left after a
        // key, or at a ':' or ';' with nothing before it. For example, ALL]X:1 reads ALL and then
        // stops at the ']'.
        if (key.empty()) break;
        for (char16_t& c : key) c = platform::UpperUnit(c);
        std::u16string value;
        // A value runs to a single ';', passing through any ']' or ':' it meets, and a doubled ';'
        // keeps one: a;;b;X gives the value a;b, then the key X.
        if (i < body.size() && body[i] == u':') {
            for (++i; i < body.size(); ++i) {
                if (body[i] == u';') {
                    if (i + 1 < body.size() && body[i + 1] == u';') ++i;
                    else break;
                }
                value += body[i];
            }
        }
        // Blanks after the separator are skipped, so CLASS:x; X:5 yields the key X rather than one
        // with a leading blank.
        if (i < body.size() && body[i] == u';') {
            ++i;
            while (i < body.size() && (body[i] == u' ' || body[i] == u'\t')) ++i;
        }
        const int32_t code = visit(key, value);
        // kStopPairs lets a visitor end the reading while the caller still sees 0. Any other
        // non-zero code, such as a DescriptorError, is handed back.
        if (code == kStopPairs) return 0;
        if (code != 0) return code;
    }
    return 0;
}

Text UpperCased(std::u16string_view text) {
    std::u16string upper(text);
    for (char16_t& c : upper) c = platform::UpperUnit(c);
    return Text(std::u16string_view(upper));
}

// Digits are read from the right, four bits each, at most 16 of them. For example, 1A gives 10
// from 'A', then 1 shifted by 4, so 26. A non-hex character among them gives 0, and so does an
// empty text.
uint64_t ParseHandleText(std::u16string_view text) {
    uint64_t value = 0;
    size_t digits = 0;
    for (size_t i = text.size(); i > 0 && digits < 16; --i, ++digits) {
        if (!IsHexDigit(text[i - 1])) return 0;
        value |= HexValue(text[i - 1]) << (4 * digits);
    }
    if (digits == text.size()) return value;
    // Only an 18-unit text can have two units left over after 16 digits, and they must be 0x or
    // 0X. So 0x with 16 digits is accepted, while 17 bare digits are not.
    if (text.size() == 18 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) return value;
    return 0;
}

Text TranslateOlderTitle(std::u16string_view title) {
    // An empty older title means the last found window, as LAST does.
    if (title.empty() || EqualsNoCase(title, u"LAST")) return Text(u"[LAST]");
    if (EqualsNoCase(title, u"ACTIVE")) return Text(u"[ACTIVE]");
    if (EqualsNoCase(title, u"ALL")) return Text(u"[ALL]");
    struct Form {
        std::u16string_view prefix, key;
    };
    static constexpr Form kForms[] = {
        {u"HANDLE=", u"HANDLE:"},
        {u"REGEXP=", u"REGEXPTITLE:"},
        {u"CLASSNAME=", u"CLASS:"},
    };
    // Prefixes compare without case, and Bracketed escapes the remainder: handle=1A becomes
    // [HANDLE:1A].
    for (const Form& form : kForms)
        if (StartsWithNoCase(title, form.prefix)) return Bracketed(form.key, title.substr(form.prefix.size()));
    return Text(title);
}

int32_t BuildWindowCriteria(const Text& title, const Text& text, int32_t matchModeOption, ProcessTables& tables,
                            WindowCriteria& criteria) {
    // Reset first, so nothing from an earlier build into the same object carries over.
    criteria = WindowCriteria{};
    criteria.mode = matchModeOption;
    // A negative option selects the same mode without case: -2 means anywhere in the title,
    // comparing upper-cased forms.
    if (criteria.mode < 0) {
        criteria.mode = -criteria.mode;
        criteria.caseSensitive = false;
    }
    Text wanted = title;
    // Mode 4 translates the older forms, then compares plain titles from their start, as mode 1
    // does.
    if (criteria.mode == 4) {
        wanted = TranslateOlderTitle(title.view());
        criteria.mode = 1;
    }
    // No title and no text means the active window.
    if (wanted.empty() && text.empty()) {
        criteria.shortcut = WindowShortcut::Active;
        return 0;
    }
    // Kept as the title even for a descriptor, since the brackets may turn out to set nothing; a
    // TITLE pair overwrites it.
    criteria.title = wanted;
    std::u16string_view view = wanted.view();
    if (view.size() >= 2 && view.front() == u'[' && view.back() == u']') {
        int32_t code = ParseDescriptor(view.substr(1, view.size() - 2), tables, criteria);
        // A non-zero code is a DescriptorError, and a shortcut needs no tests, so either one ends
        // the build here.
        if (code != 0 || criteria.shortcut != WindowShortcut::None) return code;
    }
    // A descriptor that set nothing ("[]") leaves the brackets a plain title.
    criteria.bits = criteria.bits != 0 ? criteria.bits | kByText : kByTitle | kByText;
    // The text test is always set. Matches lets an empty text pass without asking the window.
    criteria.text = text;
    // The class name stays as given. Only the title and text are upper-cased, and the title only
    // when a TITLE test will read it.
    if (!criteria.caseSensitive) {
        criteria.text = UpperCased(text.view());
        if (criteria.bits & kByTitle) criteria.title = UpperCased(criteria.title.view());
    }
    return 0;
}

// When the criteria are case-insensitive, the window's title is upper-cased too, so both sides
// compare in one case. Mode 1 cuts the window title to the wanted length: Untitled - Notepad
// against UNTITLED without case gives true. Any mode other than 1, 2 or 3 gives false.
bool WindowTest::TitleMatches(std::u16string_view windowTitle) const {
    Text upper;
    if (!criteria_.caseSensitive) {
        upper = UpperCased(windowTitle);
        windowTitle = upper.view();
    }
    std::u16string_view wanted = criteria_.title.view();
    switch (criteria_.mode) {
        case 1: return windowTitle.substr(0, wanted.size()) == wanted;
        case 2: return windowTitle.find(wanted) != std::u16string_view::npos;
        case 3: return windowTitle == wanted;
        default: return false;
    }
}

bool WindowTest::Matches(WindowFacts& window) {
    const uint32_t bits = criteria_.bits;
    // ALL counts as one test already passed; its effect is to leave the bits non-zero.
    int tests = bits & kByAll ? 1 : 0;
    int passed = tests;
    auto count = [&](bool ok) {
        ++tests;
        if (ok) ++passed;
    };
    // Failing tests are counted too, so a single failure makes the window not match.
    auto allPassed = [&] { return passed == tests; };

    if (bits & kByClass) count(window.ClassName() == criteria_.className.view());
    // Thumbnail windows carry the title of the window they show: a title
    // alone must find the window itself.
    const bool thumbnail = !(bits & (kByClass | kByRegexClass)) && window.ClassName() == u"ThumbnailClass";
    // A thumbnail fails both title tests unless a class test is part of the search.
    if (bits & kByTitle) count(!thumbnail && TitleMatches(window.Title()));
    if (bits & kByRegexTitle) count(!thumbnail && RegexFinds(*criteria_.titleRegex, window.Title()));
    if (bits & kByRegexClass) count(RegexFinds(*criteria_.classRegex, window.ClassName()));
    // The child texts cost messages to another process: only asked for a
    // window that passed everything cheaper.
    if (bits & kByText)
        count(allPassed() &&
              (criteria_.text.empty() || window.ChildTextContains(criteria_.text.view(), !criteria_.caseSensitive)));
    // The bounds are read once for all four position tests, and only when one of them is set.
    if (bits & (kByX | kByY | kByWidth | kByHeight)) {
        const WindowFacts::Rect r = window.Bounds();
        if (bits & kByX) count(r.x == criteria_.x);
        if (bits & kByY) count(r.y == criteria_.y);
        if (bits & kByWidth) count(r.width == criteria_.width);
        if (bits & kByHeight) count(r.height == criteria_.height);
    }
    // The counter rises only for windows that passed every test before it. So INSTANCE:2 accepts
    // the second such window of this WindowTest's enumeration, and no later one.
    if (bits & kByInstance) count(allPassed() && ++instanceCounter_ == criteria_.instance);
    return allPassed();
}

}  // namespace korvex
