// Start-up and run of the script: from the process entry to the exit code.
#pragma once

#include <windows.h>

namespace korvex {

// Prepares the process, reads the command line, loads, prepares and runs the
// script, and returns the process exit code.
int RunProcess(HINSTANCE instance, const char16_t* parameters);

}  // namespace korvex
