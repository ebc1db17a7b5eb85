// The process command line: splitting the parameter text into arguments and
// reading the run switches. Pure logic, shared by the product and the tests.
#pragma once

#include <cstdint>
#include <vector>

#include "source/run_mode.h"
#include "value/text.h"

namespace korvex {

// Splits the parameter text as the runtime always has: blanks separate
// arguments outside double quotes; "" inside quotes is a literal quote and
// outside quotes an empty (but present) argument; an unclosed quote is put
// back in front of what it opened. No argument is ever cut or dropped.
std::vector<Text> SplitCommandLine(std::u16string_view parameters);

struct CommandLine {
    RunMode runMode = RunMode::StoredScript;
    Text scriptPath;            // the executable's path unless a switch or argument names a script
    Text lineText;              // the code given with /Korvex3ExecuteLine
    bool errorsToStdout = false;
    bool debugOutput = false;
    bool noTrayIcon = false;
    std::vector<Text> scriptArguments;  // what $CmdLine holds after its count
};

// Reads the switches, in their fixed order, from the split arguments.
CommandLine ReadCommandLine(const std::vector<Text>& arguments, const Text& executablePath,
                            bool executableHoldsScript);

}  // namespace korvex
