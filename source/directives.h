// Directives: the script lines that begin with '#'. This file holds their
// grammar (which directive a line is, the #include and start-function
// syntax, comment-block markers), the include search and what they record.
// The script reader acts on them while it reads (source/script_reader.h).
#pragma once

#include <string_view>
#include <vector>

#include "value/text.h"

namespace korvex {

class LineStore;

// The loader's own English error texts.
inline constexpr char16_t kErrIncludeDepth[] = u"#include depth exceeded.  Make sure there are no recursive includes";
inline constexpr char16_t kErrOpeningFile[] = u"Error opening the file";
inline constexpr char16_t kErrUnterminatedString[] = u"Unterminated string";
inline constexpr char16_t kErrBadDirective[] = u"Bad directive syntax error";
inline constexpr char16_t kErrCannotParseInclude[] = u"Cannot parse #include";
inline constexpr char16_t kErrUnterminatedComments[] = u"Unterminated group of comments";

// What the directives of a load record, read by start-up after the load and
// by the run loop before line 1.
struct DirectiveSettings {
    bool noTrayIcon = false;
    bool requireAdmin = false;
    bool noExternalExecution = false;  // recorded; nothing acts on it
    std::vector<Text> startFunctions;  // #OnKorvexStartRegister names, in order
};

enum class DirectiveKind {
    NotDirective,   // does not begin with '#'
    NoTrayIcon,
    RequireAdmin,
    NoExternalExecution,
    StartRegister,
    IncludeOnce,
    Include,
    CommentsStart,
    Other,          // any other '#' line: ignored
};

// Decides by comparing leading units without regard to ASCII case, in a fixed
// order, so longer words match too (#csv opens a comment block).
DirectiveKind ClassifyDirective(std::u16string_view line);

// Whether a line is an #include line, which the reader cleans like code
// (quoted runs protect ';') rather than like other directives.
bool IsIncludeLine(std::u16string_view line);

// Records a flag or start-function directive. False for a start-function
// directive with mismatched quotes (the caller reports kErrBadDirective).
bool RecordSettingDirective(DirectiveKind kind, std::u16string_view line, DirectiveSettings& settings);

enum class IncludeForm { Quoted, Angle };
// The file name of an #include line; false when it cannot be parsed.
bool ParseIncludeName(std::u16string_view line, Text& name, IncludeForm& form);
// The path an include reads: the first candidate that exists, else the name
// itself. Angle form searches the include directories in order; the quoted
// form tries the name (relative to the current directory) and then the
// directories from last to first.
Text ChooseIncludePath(const Text& name, IncludeForm form, const std::vector<Text>& directories);

// +1 for a line that opens a nested comment block, -1 for one that closes a
// block, 0 otherwise. The line is trimmed first.
int CommentBlockStep(std::u16string_view rawLine);

// The include directories: the executable's "Include" folder, then one per
// ';'-separated part of the registry value, each ending in a separator
// (an empty part stays empty). Parts too long for a path are skipped; the
// list holds at most LineStore::kMaxIncludeDirectories entries.
std::vector<Text> BuildIncludeDirectories(std::u16string_view executablePath, std::u16string_view registryValue);
// Builds the list from the running executable and the user's registry.
void LoadIncludeDirectories(LineStore& lines);

// ASCII white space as the loader trims it: space, tab, CR, LF, VT, FF.
bool IsLoaderSpace(char16_t unit);
std::u16string_view TrimLoaderSpace(std::u16string_view text);

}  // namespace korvex
