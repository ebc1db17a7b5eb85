// The registry built-ins: REGREAD, REGWRITE, REGDELETE, REGENUMKEY and
// REGENUMVAL, on this computer or on another one.
#pragma once

namespace korvex {

void RegisterRegistryBuiltins();

}  // namespace korvex
