/*
 * Supplies the tray-icon, hot-key and transfer macros. Each read takes a fresh value from the
 * interpreter's TrayIconFacts or HotKeyFacts table. The two transfer macros always report 0.
 * RegisterHostMacros adds these rows to the interpreter.
 */
#include "host/host_macros.h"

#include "interp/interpreter.h"

namespace korvex {

namespace {

const TrayIconFacts& Tray(Interpreter& interp) { return interp.Tables().Get<TrayIconFacts>(); }

constexpr MacroRow kHostMacros[] = {
    {u"TRAYICONVISIBLE", [](Interpreter& i, Variant& v) { v.SetInt32(Tray(i).visible ? 1 : 0); }},
    {u"TRAYICONFLASHING", [](Interpreter& i, Variant& v) { v.SetInt32(Tray(i).flashing ? 1 : 0); }},
    {u"HOTKEYPRESSED", [](Interpreter& i, Variant& v) { v.SetText(i.Tables().Get<HotKeyFacts>().pressed); }},
    // No transfer runs in the background yet.
    {u"INETGETBYTESREAD", [](Interpreter&, Variant& v) { v.SetInt32(0); }},
    {u"INETGETACTIVE", [](Interpreter&, Variant& v) { v.SetInt32(0); }},
};

}  // namespace

void RegisterHostMacros(Interpreter& interp) { interp.AddMacros(kHostMacros); }

}  // namespace korvex
