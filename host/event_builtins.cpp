// The built-ins that fill the adlib list, and Break, which keeps the user
// from pausing or ending the script through the tray menu.
#include <algorithm>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"

namespace korvex {

namespace {

constexpr int32_t kDefaultAdlibPeriod = 250;

// AdlibRegister(function [, period]): adds the function to the adlib list
// or, when it is there (even marked for removal), keeps it with the new
// period and @extended 1. Its time starts now, unless it is running.
int AdlibRegisterBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    Text name = AsciiUpper(arguments[0].ToText().view());
    if (!interp.Functions().FindAnyCase(name.view())) {
        result.SetInt32(0);
        return 0;
    }
    int32_t period = arguments.size() > 1 ? arguments[1].ToInt32() : kDefaultAdlibPeriod;
    if (period <= 0) period = kDefaultAdlibPeriod;
    RunState& run = interp.Run();
    uint32_t now = run.LoopHost().Now();
    auto found = std::find_if(run.adlibs.begin(), run.adlibs.end(),
                              [&](const AdlibEntry& entry) { return entry.function == name; });
    if (found == run.adlibs.end()) {
        run.adlibs.push_back({name, static_cast<uint32_t>(period), now});
        return 0;
    }
    found->removed = false;
    found->period = static_cast<uint32_t>(period);
    if (!found->running) found->lastRun = now;
    interp.SetExtendedValue(1);
    return 0;
}

// AdlibUnRegister([function]): marks the function, or without one the
// oldest entry, for removal; the number of entries left.
int AdlibUnRegisterBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    std::vector<AdlibEntry>& adlibs = interp.Run().adlibs;
    Text name = arguments.size() > 0 ? AsciiUpper(arguments[0].ToText().view()) : Text();
    auto found = std::find_if(adlibs.begin(), adlibs.end(), [&](const AdlibEntry& entry) {
        return !entry.removed && (arguments.size() == 0 || entry.function == name);
    });
    if (found != adlibs.end()) found->removed = true;
    result.SetInt32(static_cast<int32_t>(
        std::count_if(adlibs.begin(), adlibs.end(), [](const AdlibEntry& entry) { return !entry.removed; })));
    return 0;
}

int BreakBuiltin(Interpreter& interp, ArgumentList& arguments, Variant&) {
    interp.Run().trayMenuEnabled = arguments[0].ToInt32() != 0;
    return 0;
}

constexpr BuiltinRow kEventBuiltins[] = {
    {u"ADLIBREGISTER", 1, 2, AdlibRegisterBuiltin},
    {u"ADLIBUNREGISTER", 0, 1, AdlibUnRegisterBuiltin},
    {u"BREAK", 1, 1, BreakBuiltin},
};

}  // namespace

BuiltinFamily EventBuiltins() { return kEventBuiltins; }

}  // namespace korvex
