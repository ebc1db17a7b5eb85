// ScriptReader: loads the main script and its includes into the LineStore.
// Each physical line is cleaned (white space, comments, continuation lines);
// directive lines are acted on here and never stored.
#pragma once

#include <cstdint>
#include <string_view>

#include "source/diagnostics.h"
#include "source/directives.h"
#include "source/line_store.h"
#include "source/run_mode.h"
#include "source/text_file.h"

namespace korvex {

// A physical line after cleaning.
struct CleanedLine {
    Text text;
    bool continues = false;     // ended in " _": the next physical line joins it
    bool unterminated = false;  // a code line ended inside a quoted run
};

inline constexpr size_t kMaxLineUnits = 4094;

// Cleans one physical line: cut to kMaxLineUnits, trimmed, its comment
// removed. `joinsPrevious` tells that the line continues the one before; a
// line that will be handled as a directive never continues.
CleanedLine CleanLine(std::u16string_view physical, bool joinsPrevious);

// Where an #include stands, to report a failure of the file it names.
struct IncludeSite {
    Text path;
    Text lineText;
    int32_t lineNumber = 0;
};

class ScriptReader {
public:
    // Files open at once, the main script included; one more is taken for
    // an include cycle.
    static constexpr int kMaxOpenFiles = 47;

    ScriptReader(LineStore& lines, DiagnosticSink& diagnostics) : lines_(lines), diagnostics_(diagnostics) {}

    // Registers the main script as file 0 and loads it: an archive as such,
    // anything else as source text, which sets the run mode to SourceFile.
    // The script stored in the executable must be an archive. False when the
    // load failed (already reported).
    bool LoadMainScript(const Text& path, RunMode& runMode);
    // Reads one source file, and its includes, into the LineStore. `includer`
    // is null for the main script. False when the load failed (already reported).
    bool LoadSourceFile(const Text& path, int32_t fileIndex, const IncludeSite* includer);
    // A directive record of a compiled archive: only #NoTrayIcon,
    // #RequireAdmin and #OnKorvexStartRegister count. False when it is wrong
    // (already reported).
    bool HandleArchiveDirective(std::u16string_view directive);

    const DirectiveSettings& Directives() const { return directives_; }

private:
    struct OpenSource;
    enum class DirectiveResult { NotDirective, Handled, Failed, StopFile };

    bool ReadLines(OpenSource& source);
    // The next physical line; a failed read is reported and gives false, as
    // does the end of the file (with `failed` left false).
    bool NextPhysicalLine(OpenSource& source, Text& line, bool& failed);
    DirectiveResult HandleDirective(OpenSource& source, const Text& line);
    bool IncludeFile(OpenSource& source, const Text& line);
    bool SkipCommentBlock(OpenSource& source, const Text& line);
    void ReportAt(const OpenSource& source, std::u16string_view message, const Text& line);
    void ReportFileFailure(const IncludeSite* includer, std::u16string_view message);

    LineStore& lines_;
    DiagnosticSink& diagnostics_;
    DirectiveSettings directives_;
    int openFiles_ = 0;
};

}  // namespace korvex
