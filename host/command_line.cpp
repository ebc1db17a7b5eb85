/*
 * Turns the raw parameter text into a list of arguments, then reads the run switches from that
 * list into a CommandLine. SplitCommandLine walks the text once. It builds the current argument
 * unit by unit and closes it at each blank outside quotes. ReadCommandLine moves one cursor from
 * left to right, so each switch is recognised only right after the ones checked before it. Every
 * argument after the script path becomes a script argument.
 */
#include "host/command_line.h"

#include <string_view>

namespace korvex {

// Example: the text `a "b c" ""` gives "a", then "b c", then one empty argument. The text `x"ab`
// ends still in quotes and is returned as the single argument `x"ab`.
std::vector<Text> SplitCommandLine(std::u16string_view text) {
    std::vector<Text> arguments;
    auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    size_t i = 0, n = text.size();
    while (i < n && isBlank(text[i])) ++i;

    Text current;
    bool present = false;
    bool inQuotes = false;
    size_t quoteOpenedAt = 0;  // where in `current` the open quote stood
    auto finish = [&] {
        // An argument is kept when it has units, was marked present by a "" outside quotes, or is
        // still inside quotes. Trailing blanks therefore add no argument.
        if (!current.empty() || present || inQuotes) arguments.push_back(current);
        current.Clear();
        present = false;
    };

    while (i < n) {
        char16_t c = text[i];
        if (c == u'"') {
            // A doubled quote is taken as one unit pair. It never toggles inQuotes, so `"a""b"`
            // yields `a"b`.
            bool doubled = i + 1 < n && text[i + 1] == u'"';
            if (doubled) {
                if (inQuotes) current.Append(u'"');
                else present = true;
                i += 2;
                continue;
            }
            inQuotes = !inQuotes;
            if (inQuotes) quoteOpenedAt = current.size();
            ++i;
            continue;
        }
        if (!inQuotes && isBlank(c)) {
            finish();
            while (i < n && isBlank(text[i])) ++i;
            continue;
        }
        current.Append(c);
        ++i;
    }
    if (inQuotes) {
        Text restored(current.data(), quoteOpenedAt);
        restored.Append(u'"');
        restored.Append(current.view().substr(quoteOpenedAt));
        current = restored;
    }
    finish();
    return arguments;
}

namespace {
bool IsSwitch(const Text& argument, std::u16string_view name) { return EqualsIgnoringAsciiCase(argument.view(), name); }
}  // namespace

// Because take only matches the argument at the cursor, switches out of order are not recognised.
// For example, with a non-empty executablePath, ["/Korvex3OutputDebug","/ErrorStdOut","x"] sets
// debugOutput and leaves "/ErrorStdOut" and "x" as script arguments.
CommandLine ReadCommandLine(const std::vector<Text>& arguments, const Text& executablePath,
                            bool executableHoldsScript) {
    CommandLine result;
    result.scriptPath = executablePath;
    size_t next = 0;
    auto take = [&](std::u16string_view name) {
        if (next < arguments.size() && IsSwitch(arguments[next], name)) {
            ++next;
            return true;
        }
        return false;
    };
    // A missing operand of the last switch reads as an empty text.
    auto operand = [&]() {
        return next < arguments.size() ? arguments[next++] : Text();
    };

    if (take(u"/ErrorStdOut")) result.errorsToStdout = true;
    if (take(u"/Korvex3OutputDebug")) result.debugOutput = true;
    if (take(u"/Korvex3ExecuteLine")) {
        result.lineText = operand();
        // A missing operand still reads as empty. When the executable carries its own script, the
        // run mode becomes Refused, but lineText is kept.
        result.runMode = executableHoldsScript ? RunMode::Refused : RunMode::Line;
        result.noTrayIcon = true;
    }
    if (take(u"/Korvex3ExecuteScript")) {
        result.scriptPath = operand();
        result.runMode = executableHoldsScript ? RunMode::Refused : RunMode::ScriptFile;
    }
    // Only an empty operand of /Korvex3ExecuteScript leaves the path empty:
    // the next argument then names the script.
    if (result.scriptPath.empty() && next < arguments.size()) result.scriptPath = arguments[next++];
    for (; next < arguments.size(); ++next) result.scriptArguments.push_back(arguments[next]);
    return result;
}

}  // namespace korvex
