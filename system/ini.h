// The INI-file built-ins: INIREAD, INIWRITE, INIDELETE, INIREADSECTION,
// INIREADSECTIONNAMES, INIRENAMESECTION and INIWRITESECTION.
#pragma once

namespace korvex {

void RegisterIniBuiltins();

}  // namespace korvex
