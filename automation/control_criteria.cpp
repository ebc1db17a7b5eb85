#include "automation/control_criteria.h"

#include <string>

#include "automation/window_criteria.h"
#include "value/number_text.h"

namespace korvex {

namespace {

size_t TrailingDigits(std::u16string_view text) {
    size_t n = 0;
    while (n < text.size() && text[text.size() - 1 - n] >= u'0' && text[text.size() - 1 - n] <= u'9') ++n;
    return n;
}

struct NumberKey {
    std::u16string_view key;
    uint32_t bit;
    int32_t ControlCriteria::*field;
};

constexpr NumberKey kNumberKeys[] = {
    {u"ID", kControlById, &ControlCriteria::id},           {u"X", kControlByX, &ControlCriteria::x},
    {u"Y", kControlByY, &ControlCriteria::y},              {u"W", kControlByWidth, &ControlCriteria::width},
    {u"H", kControlByHeight, &ControlCriteria::height},    {u"INSTANCE", kControlByInstance, &ControlCriteria::instance},
};

struct TextKey {
    std::u16string_view key;
    uint32_t bit;
    Text ControlCriteria::*field;
};

constexpr TextKey kTextKeys[] = {
    {u"CLASS", kControlByClass, &ControlCriteria::className},
    {u"CLASSNN", kControlByClassNN, &ControlCriteria::classNN},
    {u"NAME", kControlByName, &ControlCriteria::name},
    {u"TEXT", kControlByText, &ControlCriteria::text},
};

}  // namespace

bool BuildControlCriteria(const Text& control, ProcessTables& tables, ControlCriteria& criteria) {
    criteria = ControlCriteria{};
    std::u16string_view view = control.view();
    if (view.size() >= 2 && view.front() == u'[' && view.back() == u']') {
        const int32_t code = ForEachDescriptorPair(
            view.substr(1, view.size() - 2), [&](const std::u16string& key, const std::u16string& value) -> int32_t {
                for (const NumberKey& k : kNumberKeys) {
                    if (key != k.key) continue;
                    criteria.*k.field = LeadingInt32(value);
                    criteria.bits |= k.bit;
                    return 0;
                }
                for (const TextKey& k : kTextKeys) {
                    if (key != k.key) continue;
                    criteria.*k.field = Text(std::u16string_view(value));
                    criteria.bits |= k.bit;
                    return 0;
                }
                if (key != u"REGEXPCLASS") return -1;
                criteria.classRegex = CompiledPattern(Text(std::u16string_view(value)), tables);
                if (!criteria.classRegex) return -1;
                criteria.bits |= kControlByRegexClass;
                return 0;
            });
        if (code != 0) return false;
    }
    // A plain text, or brackets that held no key.
    if (criteria.bits == 0) {
        criteria.bits = kControlByClassNN;
        criteria.classNN = control;
    }
    return true;
}

void UseClassNNAsText(ControlCriteria& criteria) {
    criteria.bits = kControlByText;
    criteria.text = criteria.classNN;
}

Text ClassNNOf(std::u16string_view className, int32_t number) {
    std::u16string out(className);
    const std::string digits = std::to_string(number);
    out.append(digits.begin(), digits.end());
    return Text(std::u16string_view(out));
}

// Only controls whose class name, with its own trailing digits, could be
// the start of the wanted text count: "Edit2" counts the Edits, and
// "msctls_statusbar321" the msctls_statusbar32s, whose name ends in digits.
// Each class is counted apart: "Edit31" may be the first Edit3 or the 31st
// Edit, and one shared count would number neither right.
bool ControlTest::ClassNNMatches(std::u16string_view className) {
    std::u16string_view wanted = criteria_.classNN.view();
    const size_t wantedDigits = TrailingDigits(wanted);
    const size_t classDigits = TrailingDigits(className);
    if (className.size() >= wanted.size() || classDigits >= wantedDigits ||
        className.size() != wanted.size() - wantedDigits + classDigits || wanted.substr(0, className.size()) != className)
        return false;
    const int32_t number = ++counts_[std::u16string(className)];
    return ClassNNOf(className, number).view() == wanted;
}

bool ControlTest::Matches(ControlFacts& control) {
    const uint32_t bits = criteria_.bits;
    if (bits & kControlByClassNN) return ClassNNMatches(control.ClassName());
    // An ID names one control whatever else the descriptor says.
    if (bits & kControlById) return control.Id() == criteria_.id;
    int tests = 0, passed = 0;
    auto count = [&](bool ok) {
        ++tests;
        if (ok) ++passed;
    };
    if (bits & kControlByName) count(control.Name() == criteria_.name.view());
    if (bits & kControlByRegexClass) count(RegexFinds(*criteria_.classRegex, control.ClassName()));
    if (bits & (kControlByX | kControlByY | kControlByWidth | kControlByHeight)) {
        const ControlFacts::Rect r = control.Bounds();
        if (bits & kControlByX) count(r.x == criteria_.x);
        if (bits & kControlByY) count(r.y == criteria_.y);
        if (bits & kControlByWidth) count(r.width == criteria_.width);
        if (bits & kControlByHeight) count(r.height == criteria_.height);
    }
    if (bits & kControlByClass) count(control.ClassName() == criteria_.className.view());
    if (bits & kControlByText) count(control.Text() == criteria_.text.view());
    if (bits & kControlByInstance) count(passed == tests && ++counter_ == criteria_.instance);
    return passed == tests;
}

}  // namespace korvex
