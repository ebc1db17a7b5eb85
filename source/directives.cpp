/*
 * Classifies script lines that begin with '#', records the flag and start-function directives into
 * DirectiveSettings, parses #include names and resolves them to a path, and reports comment-block
 * nesting steps. ClassifyDirective picks a kind by case-insensitive prefix, and
 * RecordSettingDirective acts on the kind it returns. LoadIncludeDirectories builds the directory
 * list from the executable path and a user registry value and hands it to the LineStore.
 * ChooseIncludePath then searches a list of that shape.
 */
#include "source/directives.h"

#include <string>

#include "platform/host_services.h"
#include "source/line_store.h"

namespace korvex {

namespace {

// Upper bound for one registry include directory, checked after its trailing separator has been
// appended.
constexpr size_t kMaxPathUnits = 260;
// The length of "#OnKorvexStartRegister": the unit count compared when classifying, and also the
// offset where the start-function name begins.
constexpr size_t kStartRegisterUnits = 22;
constexpr std::u16string_view kIncludeWord = u"#include";

bool StartsWithIgnoringAsciiCase(std::u16string_view line, std::u16string_view prefix) {
    return line.size() >= prefix.size() && EqualsIgnoringAsciiCase(line.substr(0, prefix.size()), prefix);
}

bool IsBlank(char16_t unit) { return unit == u' ' || unit == u'\t'; }

std::u16string_view SkipBlanks(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

bool IsQuote(char16_t unit) { return unit == u'"' || unit == u'\''; }

// The directives in the order they are tested, each compared over its given
// number of leading units only (#NoKorvex3Execute is known by its first 13).
struct DirectiveRule {
    std::u16string_view text;
    size_t units;
    DirectiveKind kind;
};
// The order matters because matching is by prefix: "#include-once" must come before "#include", or
// the shorter rule would take it as a plain Include.
constexpr DirectiveRule kDirectiveRules[] = {
    {u"#notrayicon", 11, DirectiveKind::NoTrayIcon},
    {u"#requireadmin", 13, DirectiveKind::RequireAdmin},
    {u"#NoKorvex3Execute", 13, DirectiveKind::NoExternalExecution},
    {u"#OnKorvexStartRegister", kStartRegisterUnits, DirectiveKind::StartRegister},
    {u"#include-once", 13, DirectiveKind::IncludeOnce},
    {kIncludeWord, 8, DirectiveKind::Include},
    {u"#comments-start", 15, DirectiveKind::CommentsStart},
    {u"#cs", 3, DirectiveKind::CommentsStart},
};

// The start-function name: trimmed, and unquoted when quoted alike at both
// ends. A lone quote or a quote at one end only is a syntax error.
bool ParseStartFunctionName(std::u16string_view line, Text& name) {
    // A line classified as StartRegister already has at least 22 units, so substr stays in range.
    std::u16string_view rest = TrimLoaderSpace(line.substr(kStartRegisterUnits));
    // Examples: "main" in quotes gives main, unquoted main stays main, and an empty rest gives an
    // empty name with true. A lone quote, an opening ' closed by ", or a quote at only one end
    // each return false.
    if (!rest.empty() && IsQuote(rest.back())) {
        if (rest.size() < 2 || rest.front() != rest.back()) return false;
        rest = rest.substr(1, rest.size() - 2);
    } else if (!rest.empty() && IsQuote(rest.front())) {
        return false;
    }
    name = Text(rest);
    return true;
}

// Plain concatenation with no separator inserted, so it relies on directories ending in one; an
// empty directory yields the name unchanged.
Text Joined(const Text& directory, const Text& name) {
    Text path = directory;
    path.Append(name);
    return path;
}

}  // namespace

bool IsLoaderSpace(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n' || unit == u'\v' || unit == u'\f';
}

std::u16string_view TrimLoaderSpace(std::u16string_view text) {
    while (!text.empty() && IsLoaderSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsLoaderSpace(text.back())) text.remove_suffix(1);
    return text;
}

DirectiveKind ClassifyDirective(std::u16string_view line) {
    // A line that does not start with '#' is NotDirective, while an unknown '#' word is Other.
    if (line.empty() || line.front() != u'#') return DirectiveKind::NotDirective;
    for (const DirectiveRule& rule : kDirectiveRules)
        if (StartsWithIgnoringAsciiCase(line, rule.text.substr(0, rule.units))) return rule.kind;
    return DirectiveKind::Other;
}

// Prefix test, so "#include-once" also counts; ParseIncludeName then rejects it because '-' is
// neither '<' nor a quote.
bool IsIncludeLine(std::u16string_view line) { return StartsWithIgnoringAsciiCase(line, kIncludeWord); }

bool RecordSettingDirective(DirectiveKind kind, std::u16string_view line, DirectiveSettings& settings) {
    switch (kind) {
    case DirectiveKind::NoTrayIcon: settings.noTrayIcon = true; return true;
    case DirectiveKind::RequireAdmin: settings.requireAdmin = true; return true;
    case DirectiveKind::NoExternalExecution: settings.noExternalExecution = true; return true;
    case DirectiveKind::StartRegister: {
        Text name;
        if (!ParseStartFunctionName(line, name)) return false;
        settings.startFunctions.push_back(name);
        return true;
    }
    // The include, comment and unknown kinds record nothing and succeed.
    default: return true;
    }
}

bool ParseIncludeName(std::u16string_view line, Text& name, IncludeForm& form) {
    if (!IsIncludeLine(line)) return false;
    std::u16string_view rest = SkipBlanks(line.substr(kIncludeWord.size()));
    if (rest.empty()) return false;
    char16_t open = rest.front();
    char16_t close = open == u'<' ? u'>' : IsQuote(open) ? open : u'\0';
    if (close == u'\0') return false;
    // The search starts at 1 so the opening quote is not taken as its own closing one.
    size_t end = rest.find(close, 1);
    if (end == rest.npos) return false;
    std::u16string_view after = SkipBlanks(rest.substr(end + 1));
    // Only blanks or a ';' comment may follow the closing mark. Example: `#include <a.au3> ;x`
    // gives name a.au3 in Angle form, while `#include "a" b` fails.
    if (!after.empty() && after.front() != u';') return false;
    form = open == u'<' ? IncludeForm::Angle : IncludeForm::Quoted;
    name = Text(TrimLoaderSpace(rest.substr(1, end - 1)));
    return true;
}

Text ChooseIncludePath(const Text& name, IncludeForm form, const std::vector<Text>& directories) {
    if (form == IncludeForm::Angle) {
        for (const Text& directory : directories) {
            Text candidate = Joined(directory, name);
            if (platform::PathExists(candidate.view())) return candidate;
        }
        return name;
    }
    if (platform::PathExists(name.view())) return name;
    // The quoted form walks the directories from last to first, the reverse of the angle form.
    for (auto it = directories.rbegin(); it != directories.rend(); ++it) {
        Text candidate = Joined(*it, name);
        if (platform::PathExists(candidate.view())) return candidate;
    }
    return name;
}

int CommentBlockStep(std::u16string_view rawLine) {
    std::u16string_view line = TrimLoaderSpace(rawLine);
    // Start markers are tested first; prefix matching means "#csv" opens a block, and
    // "#comments-end" and "#ce" close one.
    if (StartsWithIgnoringAsciiCase(line, u"#comments-start") || StartsWithIgnoringAsciiCase(line, u"#cs")) return 1;
    if (StartsWithIgnoringAsciiCase(line, u"#comments-end") || StartsWithIgnoringAsciiCase(line, u"#ce")) return -1;
    return 0;
}

std::vector<Text> BuildIncludeDirectories(std::u16string_view executablePath, std::u16string_view registryValue) {
    std::vector<Text> directories;
    size_t cut = executablePath.find_last_of(u"\\/");
    // Keeps the path up to and including its last slash. Example: "dir/run.exe" gives "dir/" and
    // then "dir/Include" plus a separator; a path with no slash gives a relative "Include" folder.
    Text own(executablePath.substr(0, cut == executablePath.npos ? 0 : cut + 1));
    own.Append(u"Include");
    own.Append(platform::kPathSeparator);
    directories.push_back(own);

    // An empty registry value leaves only the executable's own folder.
    if (registryValue.empty()) return directories;
    for (;;) {
        size_t semicolon = registryValue.find(u';');
        Text part(registryValue.substr(0, semicolon));
        // Only kPathSeparator counts as a trailing separator. "a;;b" yields "a" and "b" each with
        // a separator appended, plus one empty part.
        if (!part.empty() && part[part.size() - 1] != platform::kPathSeparator) part.Append(platform::kPathSeparator);
        if (part.size() <= kMaxPathUnits) {
            // The executable's folder counts toward the limit, and an over-long part is skipped
            // without using a slot.
            if (directories.size() == LineStore::kMaxIncludeDirectories) break;
            directories.push_back(part);
        }
        if (semicolon == registryValue.npos) break;
        registryValue.remove_prefix(semicolon + 1);
    }
    return directories;
}

void LoadIncludeDirectories(LineStore& lines) {
    std::u16string value;
    // A failed read is treated as an empty value, so only the executable's folder is used.
    if (!platform::ReadUserRegistryText(u"Software\\Korvex v3\\Korvex", u"Include", value)) value.clear();
    lines.SetIncludeDirectories(BuildIncludeDirectories(platform::ExecutablePath(), value));
}

}  // namespace korvex
