/*
 * Words each Diagnostic and hands the finished text to a replaceable presenter. By default the
 * presenter writes to standard output or shows an error box. Report dispatches on the diagnostic's
 * kind. The runtime and lexical paths resolve the line index through Locate, which gives the
 * stored text, the file and the source number. Load reports carry their own path and line text.
 * Every report passes through Deliver, which adds the error caption and the errorsToStdout_ flag
 * as it stands at that moment, so the flag must be set before reporting.
 */
#include "host/error_report.h"

#include <algorithm>

#include "host/message_catalogue.h"
#include "platform/host_services.h"
#include "platform/platform.h"
#include "source/diagnostics.h"
#include "source/message_ids.h"

namespace korvex {

namespace {

// These overloads let Join fold any mix of views, literals, Text and numbers into one Text, in
// argument order.
void Put(Text& out, std::u16string_view units) { out.Append(units); }
void Put(Text& out, const char16_t* units) { out.Append(std::u16string_view(units)); }
void Put(Text& out, const Text& text) { out.Append(text); }
// Numbers are written as plain decimal ASCII, with a minus sign when negative.
void Put(Text& out, int64_t number) { out.AppendAscii(std::to_string(number)); }

template <typename... Parts>
Text Join(const Parts&... parts) {
    Text out;
    (Put(out, parts), ...);
    return out;
}

Text Message(int32_t id) { return Text(CatalogueMessage(id)); }

// The line up to the error column and the marker; a column beyond the line
// stops at its end.
Text MarkerLine(const Text& line, int64_t column) {
    // Example: for line "abc", column 10 is clipped to 3 and gives "abc^ ERROR", while column 1
    // gives "a^ ERROR". Callers pass only columns of 0 or more.
    size_t prefix = std::min<uint64_t>(static_cast<uint64_t>(column), line.size());
    return Join(line.view().substr(0, prefix), u"^ ERROR");
}

}  // namespace

struct ErrorReporter::Location {
    bool exists = false;  // the index names a LineStore line
    bool hasFile = false;
    Text text;
    Text path;
    int64_t number = 0;   // the source line number, or the index for a line without a file
};

// The default presenter picks the sink from output.toStdout. Tests swap it out through
// SetPresenter.
ErrorReporter::ErrorReporter(const LineStore& lines) : lines_(lines) {
    presenter_ = [](const Output& output) {
        if (output.toStdout)
            platform::WriteStdout(StdoutBytes(output.text.view()));
        else
            platform::ShowErrorBox(output.owner, output.text.view(), output.caption.view());
    };
}

// A missing line keeps the fallback script path and reports the raw index as its number. A line
// with a file gets that file's path and its source line number instead.
ErrorReporter::Location ErrorReporter::Locate(int64_t lineIndex) const {
    Location at;
    at.path = scriptPath_;
    at.number = lineIndex;
    if (!lines_.HasLine(lineIndex)) return at;
    size_t index = static_cast<size_t>(lineIndex);
    at.exists = true;
    at.text = lines_.LineText(index);
    if (const Text* path = lines_.FilePath(index)) {
        at.hasFile = true;
        at.path = *path;
        at.number = lines_.SourceLineNumber(index);
    }
    return at;
}

void ErrorReporter::Deliver(Text text, uintptr_t owner) {
    presenter_({errorsToStdout_, std::move(text), Message(kMsgErrorCaption), owner});
}

void ErrorReporter::Report(const Diagnostic& diagnostic) {
    switch (diagnostic.kind) {
        case Diagnostic::Kind::Runtime: ReportRuntime(diagnostic); break;
        case Diagnostic::Kind::Lexical: ReportLexical(diagnostic); break;
        case Diagnostic::Kind::Load: ReportLoad(diagnostic); break;
        case Diagnostic::Kind::CannotOpenScript: ReportCannotOpenScript(); break;
    }
}

void ErrorReporter::ReportRuntime(const Diagnostic& diagnostic) {
    Text message = Message(diagnostic.messageId);
    Location at = Locate(diagnostic.line);
    // The marker: the text of an object statement's error, else the line up
    // to the column; none without a column or a stored line.
    Text marker;
    bool hasMarker = true;
    // Marker text from the diagnostic takes precedence over the column marker. A negative column,
    // or an index with no stored line, gives no marker line at all.
    if (!diagnostic.text.empty())
        marker = Join(u"^ ERROR ", diagnostic.text);
    else if (diagnostic.column >= 0 && at.exists)
        marker = MarkerLine(at.text, diagnostic.column);
    else
        hasMarker = false;
    // On standard output, only a line with a file prints its text and marker. Otherwise just the
    // header and message are printed.
    if (errorsToStdout_) {
        if (at.hasFile)
            Deliver(Join(u"\"", at.path, u"\" (", at.number, u") : ==> ", message, u":\n", at.text, u"\n", marker,
                         u"\n"),
                    0);
        else
            Deliver(Join(u"\"", at.path, u"\" (", at.number, u") : ==> ", message, u":\n"), 0);
    } else {
        Text box = Join(u"Line ", at.number, u"  (File \"", at.path, u"\"):\n\n");
        if (at.exists) Put(box, Join(at.text, u"\n"));
        if (hasMarker) Put(box, Join(marker, u"\n"));
        Put(box, Join(u"\nError: ", message));
        // Runtime boxes are the only reports owned by the window set through SetOwnerWindow. The
        // other report kinds pass 0.
        Deliver(std::move(box), ownerWindow_);
    }
}

void ErrorReporter::ReportLexical(const Diagnostic& diagnostic) {
    int64_t lineIndex = diagnostic.line;
    // Index 0 marks code built at run time, so nothing is shown. Negative indexes are skipped the
    // same way.
    if (lineIndex <= 0) return;
    Text message = Message(diagnostic.messageId);
    Location at = Locate(lineIndex);
    // Unlike a runtime report, a line without a file is still numbered as stored.
    if (at.exists) at.number = lines_.SourceLineNumber(static_cast<size_t>(lineIndex));
    Text marker = diagnostic.column >= 0 && at.exists ? MarkerLine(at.text, diagnostic.column) : Text();
    if (errorsToStdout_) {
        // A line without a file (the /Korvex3ExecuteLine code) names the script path instead.
        Deliver(Join(at.path, u" (", at.number, u") : ==> ", message, u": \n", at.text, u" \n", marker, u"\n"), 0);
        return;
    }
    Text box = at.hasFile ? Join(u"Line ", at.number, u"  (File \"", at.path, u"\"):\n\n")
                          : Join(u"Line ", at.number, u":\n\n");
    Put(box, Join(at.text, u"\n"));
    if (!marker.empty()) Put(box, Join(marker, u"\n"));
    Put(box, Join(u"\nError: ", message));
    Deliver(std::move(box), 0);
}

// An empty path means no file.
void ErrorReporter::ReportLoad(const Diagnostic& diagnostic) {
    const Text& path = diagnostic.path;
    int64_t number = diagnostic.line;
    if (errorsToStdout_) {
        // The load text is followed by a period. The standard-output form names the path even when
        // it is empty.
        Deliver(Join(path, u" (", number, u") : ==> ", diagnostic.text, u".: \n", diagnostic.lineText, u" \n\n"), 0);
        return;
    }
    Text box = path.empty() ? Join(u"Line ", number, u":\n\n") : Join(u"Line ", number, u"  (File \"", path, u"\"):\n\n");
    Put(box, Join(diagnostic.lineText, u"\n\nError: ", diagnostic.text, u".\n\n"));
    Deliver(std::move(box), 0);
}

void ErrorReporter::ReportCannotOpenScript() {
    Text message = Message(kMsgCannotOpenScript);
    if (errorsToStdout_)
        Deliver(Join(Message(kMsgErrorCaption), u" (0) : ==> ", message, u": \n \n\n"), 0);
    else
        Deliver(message, 0);
}

std::string StdoutBytes(std::u16string_view text) {
    std::u16string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    // Example: "a\nb" becomes "a\r\nb". The reserve guesses one line end per sixteen units.
    for (char16_t unit : text) {
        if (unit == u'\n') crlf += u'\r';
        crlf += unit;
    }
    return platform::WideToAnsi(crlf);
}

}  // namespace korvex
