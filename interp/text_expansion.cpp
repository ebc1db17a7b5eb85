// %NAME%, $name$ and @name@ expansion.
#include "interp/text_expansion.h"

#include <string>

#include "platform/platform.h"

namespace korvex {

namespace {

// One left-to-right pass over `text`: a doubled marker gives the marker, a
// name between two markers is replaced when `resolve(marker, name, out)`
// appends its value and returns true. Text without markers is returned as it
// is, without copying.
template <typename Resolve>
Text ExpandMarkers(const Text& text, std::u16string_view markers, Resolve resolve) {
    std::u16string_view units = text.view();
    // Fast path: with no marker in the text, no scan or buffer is needed.
    if (units.find_first_of(markers) == std::u16string_view::npos) return text;
    Text out;
    // The input's size is only a first guess; substituted values can make the output longer.
    out.Reserve(units.size());
    size_t i = 0;
    while (i < units.size()) {
        size_t at = units.find_first_of(markers, i);
        if (at == std::u16string_view::npos) break;
        out.Append(units.substr(i, at - i));
        char16_t marker = units[at];
        // A name is closed only by the same marker that opened it: in "a$x@b" the '$' finds no
        // closing '$', so "$x@b" stays as it is.
        size_t close = units.find(marker, at + 1);
        if (close == std::u16string_view::npos) {
            // Setting `i` to the marker makes the final Append copy the marker and everything
            // after it.
            i = at;  // unterminated: the marker and the rest stay
            break;
        }
        std::u16string_view name = units.substr(at + 1, close - at - 1);
        // Two adjacent markers enclose an empty name and give one marker: "100%%" becomes "100%".
        if (name.empty()) {
            out.Append(marker);
        } else if (!resolve(marker, name, out)) {
            // An unresolved name is copied back with its markers, and the scan resumes after the
            // closing marker, which never opens a new name: in "%A%B%" with A unknown, "%A%"
            // stays, then "B%" has no closing '%' and stays too.
            out.Append(units.substr(at, close - at + 1));
        }
        i = close + 1;
    }
    out.Append(units.substr(i));
    return out;
}

}  // namespace

Text ExpandEnvironmentText(const Text& text) {
    return ExpandMarkers(text, u"%", [](char16_t, std::u16string_view name, Text& out) {
        std::u16string value;
        if (!platform::GetEnvironment(name, value)) return false;
        out.Append(value);
        return true;
    });
}

Text ExpandVariableText(Interpreter& interp, const Text& text) {
    return ExpandMarkers(text, u"$@", [&interp](char16_t marker, std::u16string_view name, Text& out) {
        // Names are upper-cased in ASCII before lookup, so "$Count$" and "$COUNT$" find the same
        // variable.
        Text upper = AsciiUpper(name);
        if (marker == u'$') {
            VariableRecord* record = interp.Vars().FindVariable(upper.view(), LookupMode::Any);
            if (!record) return false;
            out.Append(record->Value().ToText());
            return true;
        }
        Variant value;
        // An '@' name is read as a macro.
        if (!interp.ReadMacro(upper.view(), value)) return false;
        out.Append(value.ToText());
        return true;
    });
}

Text ExpandStringOperand(Interpreter& interp, const Text& text) {
    Text expanded = text;
    // The environment pass runs first, so a value it substitutes is then scanned by the variable
    // pass for '$' and '@' markers.
    if (interp.Options().expandEnvStrings) expanded = ExpandEnvironmentText(expanded);
    if (interp.Options().expandVarStrings) expanded = ExpandVariableText(interp, expanded);
    return expanded;
}

Variant StringOperand(Interpreter& interp, const Text& text, bool keepWhenEmpty) {
    const RuntimeOptions& options = interp.Options();
    // With both options off, the text is pushed as it is, without any scan.
    if (!options.expandEnvStrings && !options.expandVarStrings) return Variant(text);
    Text expanded = ExpandStringOperand(interp, text);
    // Example: "$v$" where v holds "" expands to empty text; with keepWhenEmpty false, the
    // unexpanded "$v$" is pushed instead.
    return Variant(expanded.empty() && !keepWhenEmpty ? text : expanded);
}

}  // namespace korvex
