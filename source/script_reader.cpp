/*
 * Reads the main script and each file it includes into the LineStore, one physical line at a time.
 * LoadMainScript registers the file and passes it to LoadSourceFile, which opens it and runs
 * ReadLines; ReadLines cleans each line with CleanLine, joins continuation lines and gives the
 * rest to HandleDirective. An #include goes through IncludeFile and back into LoadSourceFile, so
 * nested files are read depth-first while the outer one stays open. openFiles_ counts those open
 * files, and each one makes its own directory current while it is read. A failure is reported
 * once, where it happens, and then returns false through every enclosing read.
 */
#include "source/script_reader.h"

#include <climits>
#include <string>

#include "platform/host_services.h"
#include "source/diagnostics.h"

namespace korvex {

namespace {

// The reader counts lines in 64 bits, but the store and diagnostics hold int32, so 3000000000
// becomes 2147483647.
int32_t ClampLineNumber(int64_t number) { return number > INT32_MAX ? INT32_MAX : static_cast<int32_t>(number); }

// Relative includes resolve against the directory of the file being read, so
// that directory is current while the file is read, and the previous one
// comes back when it is done, also after a failure.
class FileDirectoryScope {
public:
    // restore_ is set only when the current directory was actually fetched. When AbsolutePath
    // fails, the path is used as given. The directory keeps its trailing separator, so
    // "C:\s\main.txt" gives "C:\s\"; a bare name with no separator leaves the directory unchanged.
    explicit FileDirectoryScope(const Text& filePath) {
        restore_ = platform::CurrentDirectory(saved_);
        std::u16string full;
        if (!platform::AbsolutePath(filePath.view(), full)) full = filePath.view();
        size_t cut = full.find_last_of(u"\\/");
        if (cut != full.npos) platform::ChangeCurrentDirectory(std::u16string_view(full).substr(0, cut + 1));
    }
    // Runs on every way out of the read, including an early false return.
    ~FileDirectoryScope() {
        if (restore_) platform::ChangeCurrentDirectory(saved_);
    }
    FileDirectoryScope(const FileDirectoryScope&) = delete;
    FileDirectoryScope& operator=(const FileDirectoryScope&) = delete;

private:
    std::u16string saved_;
    bool restore_ = false;
};

enum class ArchiveLoad { NotArchive, Loaded, Failed };

// The hook for compiled script archives: the archive reader will test the
// file here and load it. Until it exists, no file is an archive.
ArchiveLoad LoadIfArchive(const Text&) { return ArchiveLoad::NotArchive; }

}  // namespace

// The order matters: cut, then leading space, then the comment, then the trailing trim, and only
// then the continuation test, so "x = 1 _ ; note" still continues.
CleanedLine CleanLine(std::u16string_view physical, bool joinsPrevious) {
    CleanedLine out;
    std::u16string_view line = physical.substr(0, kMaxLineUnits);
    while (!line.empty() && IsLoaderSpace(line.front())) line.remove_prefix(1);

    bool directive = !line.empty() && line.front() == u'#';
    // An #include line takes the quote-aware branch, so a ';' inside its quoted name stays.
    if (directive && !IsIncludeLine(line)) {
        // A directive's first ';' starts its comment whatever the quotes.
        line = line.substr(0, line.find(u';'));
    } else {
        // Either quote opens a run that only the same quote closes; a ';'
        // outside any run starts the comment.
        char16_t quote = 0;
        size_t i = 0;
        for (; i < line.size(); ++i) {
            char16_t unit = line[i];
            if (quote != 0) {
                if (unit == quote) quote = 0;
            } else if (unit == u'"' || unit == u'\'') {
                quote = unit;
            } else if (unit == u';') {
                break;
            }
        }
        line = line.substr(0, i);
        // Only the quote-aware branch can mark a line unterminated; other directives never do.
        out.unterminated = quote != 0;
    }
    line = TrimLoaderSpace(line);

    // A directive line goes to the directive handler, not to the store, so a
    // trailing " _" there would join the next line to an unrelated stored one.
    bool handledAsDirective = directive && !joinsPrevious;
    // The line must hold at least one unit before " _". Only the '_' is removed, so "x = 1 _"
    // followed by "+ 2" is stored as "x = 1 + 2".
    if (!handledAsDirective && line.size() >= 3 && line.back() == u'_' && IsLoaderSpace(line[line.size() - 2])) {
        line.remove_suffix(1);
        out.continues = true;
    }
    out.text = Text(line);
    return out;
}

// path is a reference, so the caller's Text must outlive the whole read. lineNumber counts every
// physical line read, including those skipped inside comment blocks.
struct ScriptReader::OpenSource {
    const Text& path;
    int32_t fileIndex;
    const IncludeSite* includer;
    TextFile file;
    int64_t lineNumber = 0;
};

bool ScriptReader::LoadMainScript(const Text& path, RunMode& runMode) {
    int32_t index = lines_.RegisterFile(path);
    // A copy, because a later RegisterFile appends to the file vector and may move the stored
    // path.
    const Text full = *lines_.FilePathOf(index);
    switch (LoadIfArchive(full)) {
    case ArchiveLoad::Loaded: return true;
    case ArchiveLoad::Failed: return false;
    case ArchiveLoad::NotArchive: break;
    }
    // The stored script is not an archive here, and it cannot be read as source text.
    if (runMode == RunMode::StoredScript) {
        diagnostics_.Report(Diagnostic::CannotOpenScript());
        return false;
    }
    runMode = RunMode::SourceFile;
    return LoadSourceFile(full, index, nullptr);
}

bool ScriptReader::LoadSourceFile(const Text& path, int32_t fileIndex, const IncludeSite* includer) {
    // The limit is checked before opening, and the main script counts toward it, so an include
    // cycle stops once 47 files are open.
    if (openFiles_ >= kMaxOpenFiles) {
        ReportFileFailure(includer, kErrIncludeDepth);
        return false;
    }
    OpenSource source{path, fileIndex, includer, {}};
    if (!source.file.Open(path)) {
        ReportFileFailure(includer, kErrOpeningFile);
        return false;
    }
    // Counted only after a successful open, so the decrement below always matches.
    ++openFiles_;
    bool ok;
    {
        FileDirectoryScope directory(path);
        ok = ReadLines(source);
    }
    --openFiles_;
    return ok;
}

// The main script has no include site and gets the generic message. An included file's failure is
// reported at the #include line of the file that named it.
void ScriptReader::ReportFileFailure(const IncludeSite* includer, std::u16string_view message) {
    if (!includer) {
        diagnostics_.Report(Diagnostic::CannotOpenScript());
        return;
    }
    diagnostics_.Report(Diagnostic::Load(includer->path, includer->lineNumber, Text(message), includer->lineText));
}

void ScriptReader::ReportAt(const OpenSource& source, std::u16string_view message, const Text& line) {
    diagnostics_.Report(Diagnostic::Load(source.path, ClampLineNumber(source.lineNumber), Text(message), line));
}

bool ScriptReader::NextPhysicalLine(OpenSource& source, Text& line, bool& failed) {
    TextFile::ReadResult result = source.file.ReadLine(line);
    failed = result == TextFile::ReadResult::Failed;
    if (failed) ReportFileFailure(source.includer, kErrOpeningFile);
    if (result != TextFile::ReadResult::Line) return false;
    ++source.lineNumber;
    return true;
}

bool ScriptReader::ReadLines(OpenSource& source) {
    Text physical;
    bool failed = false;
    bool joinsPrevious = false;
    while (NextPhysicalLine(source, physical, failed)) {
        CleanedLine line = CleanLine(physical.view(), joinsPrevious);
        if (line.unterminated) {
            ReportAt(source, kErrUnterminatedString, line.text);
            return false;
        }
        // This must be read before joinsPrevious is overwritten: the current line joins the
        // previous one, while its own " _" decides about the next.
        bool appended = joinsPrevious;
        joinsPrevious = line.continues;
        if (appended) {
            lines_.AppendToLastLine(line.text);
            continue;
        }
        // A joined line keeps the number of its first physical line, because AppendToLastLine does
        // not change sourceLine.
        int32_t firstLine = ClampLineNumber(source.lineNumber);
        switch (HandleDirective(source, line.text)) {
        case DirectiveResult::NotDirective: lines_.AppendLine(line.text, firstLine, source.fileIndex); break;
        case DirectiveResult::Handled: break;
        case DirectiveResult::Failed: return false;
        case DirectiveResult::StopFile: return true;
        }
    }
    // A " _" on the last line joins nothing. The result is false only if a read failed, and that
    // failure is already reported.
    return !failed;
}

ScriptReader::DirectiveResult ScriptReader::HandleDirective(OpenSource& source, const Text& line) {
    DirectiveKind kind = ClassifyDirective(line.view());
    switch (kind) {
    case DirectiveKind::NotDirective: return DirectiveResult::NotDirective;
    case DirectiveKind::Other: return DirectiveResult::Handled;
    // LoadCount is 1 on the first load, so that load reads the file through; from the second
    // request on, the rest of the file is dropped.
    case DirectiveKind::IncludeOnce:
        // A second request for this file: what stood above the directive is
        // kept, the rest is skipped.
        return lines_.LoadCount(source.fileIndex) >= 2 ? DirectiveResult::StopFile : DirectiveResult::Handled;
    // A failed include returns false through every file that encloses it.
    case DirectiveKind::Include: return IncludeFile(source, line) ? DirectiveResult::Handled : DirectiveResult::Failed;
    case DirectiveKind::CommentsStart:
        return SkipCommentBlock(source, line) ? DirectiveResult::Handled : DirectiveResult::Failed;
    // Setting directives are stored in directives_; a kind RecordSettingDirective refuses is
    // reported as a bad directive.
    default:
        if (RecordSettingDirective(kind, line.view(), directives_)) return DirectiveResult::Handled;
        ReportAt(source, kErrBadDirective, line);
        return DirectiveResult::Failed;
    }
}

bool ScriptReader::IncludeFile(OpenSource& source, const Text& line) {
    Text name;
    IncludeForm form;
    if (!ParseIncludeName(line.view(), name, form)) {
        ReportAt(source, kErrCannotParseInclude, line);
        return false;
    }
    int32_t index = lines_.RegisterFile(ChooseIncludePath(name, form, lines_.IncludeDirectories()));
    // The site lives on this frame and is only used while the nested LoadSourceFile runs.
    IncludeSite site{source.path, line, ClampLineNumber(source.lineNumber)};
    const Text path = *lines_.FilePathOf(index);
    return LoadSourceFile(path, index, &site);
}

// Every line up to the matching end marker is dropped unread: no comment or
// quote rules apply inside a block, and blocks nest.
bool ScriptReader::SkipCommentBlock(OpenSource& source, const Text& line) {
    // A missing end marker is reported at the line that opened the block, not at the end of the
    // file.
    int64_t openedAt = source.lineNumber;
    int depth = 1;
    Text physical;
    bool failed = false;
    while (NextPhysicalLine(source, physical, failed)) {
        depth += CommentBlockStep(physical.view());
        if (depth == 0) return true;
    }
    // A read failure was already reported by NextPhysicalLine, so only a plain end of file is
    // reported here.
    if (!failed)
        diagnostics_.Report(
            Diagnostic::Load(source.path, ClampLineNumber(openedAt), Text(kErrUnterminatedComments), line));
    return false;
}

bool ScriptReader::HandleArchiveDirective(std::u16string_view directive) {
    DirectiveKind kind = ClassifyDirective(directive);
    bool honoured = kind == DirectiveKind::NoTrayIcon || kind == DirectiveKind::RequireAdmin ||
                    kind == DirectiveKind::StartRegister;
    // Any other directive kind is ignored and counts as success.
    if (!honoured || RecordSettingDirective(kind, directive, directives_)) return true;
    const Text* archive = lines_.FilePathOf(0);
    diagnostics_.Report(Diagnostic::Load(archive ? *archive : Text(), 0, Text(kErrBadDirective), Text(directive)));
    return false;
}

}  // namespace korvex
