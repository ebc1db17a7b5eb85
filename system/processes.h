// Processes: starting programs (RUN, RUNWAIT, RUNAS, RUNASWAIT, SHELLEXECUTE,
// SHELLEXECUTEWAIT), and finding, waiting for, listing, closing and
// measuring them (PROCESSEXISTS, PROCESSWAIT, PROCESSWAITCLOSE, PROCESSLIST,
// PROCESSCLOSE, PROCESSSETPRIORITY, PROCESSGETSTATS).
//
// A script names a process by a text: one of digits only is a process id,
// any other text an executable's file name (name and extension, no path)
// compared without regard to case; the first process that matches is used.
#pragma once

#include <cstdint>

namespace korvex {

class Interpreter;

// One step (at most 10 ms) of the process wait in progress, for the run
// loop's wait states 7 (RunWait, ShellExecuteWait), 8 (ProcessWait) and 9
// (ProcessWaitClose). True when the wait is over: its condition holds or
// its time-out has passed.
bool ProcessWaitStep(Interpreter& interp, int32_t state);

}  // namespace korvex
