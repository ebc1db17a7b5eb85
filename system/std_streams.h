// Standard streams: the background readers that drain a child's redirected
// output (and the interpreter's own standard input) into buffers, the records
// of the children started with pipes, and the built-ins that read and write
// them: STDOUTREAD, STDERRREAD, STDINWRITE, STDIOCLOSE and CONSOLEREAD.
#pragma once

#include <windows.h>

#include <cstdint>

namespace korvex {

class Interpreter;

// The low 16 bits of the options argument of Run and RunAs.
enum StdioFlag : uint32_t {
    kStdioInput = 1,    // a pipe to the child's standard input
    kStdioOutput = 2,   // a pipe from its standard output
    kStdioError = 4,    // a pipe from its standard error
    kStdioMerged = 8,   // standard error into the standard output pipe
    kStdioInherit = 16, // the interpreter's own standard handles, no pipes
};

// The pipe ends a started child left to the interpreter (each may be
// nullptr). The record takes them over: readers start on the output ends.
// A record already kept for the same process id (a process that ended and
// whose id was reused) is closed first.
void AddStdStreamRecord(Interpreter& interp, DWORD processId, uint32_t flags, HANDLE stdinWrite, HANDLE stdoutRead,
                        HANDLE stderrRead);

// At start-up: starts the reader of the interpreter's own standard input
// when there is one. The run's teardown stops it and closes the pipes of
// every child still on record.
void StartStdinReader(Interpreter& interp);

}  // namespace korvex
