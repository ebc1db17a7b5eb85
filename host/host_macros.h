// The macros of the tray icon, hot keys and internet transfers, and the
// facts they show. Their families register them with the run; until the tray
// icon, hot keys and transfers exist the facts keep their initial values.
#pragma once

#include "interp/process_tables.h"
#include "value/text.h"

namespace korvex {

class Interpreter;

// @TRAYICONVISIBLE and @TRAYICONFLASHING; kept current by the tray icon.
struct TrayIconFacts : ProcessTable {
    bool visible = false;
    bool flashing = false;
};

// @HOTKEYPRESSED: the hot key whose function runs.
struct HotKeyFacts : ProcessTable {
    Text pressed;
};

void RegisterHostMacros(Interpreter& interp);

}  // namespace korvex
