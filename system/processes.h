// Processes: starting programs (RUN, RUNWAIT, RUNAS, RUNASWAIT, SHELLEXECUTE,
// SHELLEXECUTEWAIT), and finding, waiting for, listing, closing and
// measuring them (PROCESSEXISTS, PROCESSWAIT, PROCESSWAITCLOSE, PROCESSLIST,
// PROCESSCLOSE, PROCESSSETPRIORITY, PROCESSGETSTATS).
//
// A script names a process by a text: one of digits only is a process id,
// any other text an executable's file name (name and extension, no path)
// compared without regard to case; the first process that matches is used.
#pragma once

namespace korvex {

void RegisterProcessBuiltins();

}  // namespace korvex
