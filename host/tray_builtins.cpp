// The tray icon's built-ins: TraySetIcon, TraySetPauseIcon, TraySetState,
// TraySetToolTip, TraySetClick and TrayTip.
#include <algorithm>

#include "host/tray_icon.h"
#include "interp/builtin_table.h"
#include "interp/interpreter.h"

namespace korvex {

namespace {

IconSource IconArguments(ArgumentList& arguments) {
    IconSource source;
    if (arguments.size() > 0) source.file = arguments[0].ToText();
    if (arguments.size() > 1) source.index = arguments[1].ToInt32();
    return source;
}

int TraySetIconBuiltin(Interpreter& interp, ArgumentList& arguments, Variant&) {
    TrayIcon::Of(interp).SetCustomIcon(IconArguments(arguments));
    return 0;
}

int TraySetPauseIconBuiltin(Interpreter& interp, ArgumentList& arguments, Variant&) {
    TrayIcon::Of(interp).SetPauseIcon(IconArguments(arguments));
    return 0;
}

// TraySetState([flags]): 1 show, else 2 hide; 4 flash, else 8 stop
// flashing; 16 stop flashing and drop the custom tooltip.
int TraySetStateBuiltin(Interpreter& interp, ArgumentList& arguments, Variant&) {
    int32_t flags = arguments.size() > 0 ? arguments[0].ToInt32() : 1;
    TrayIcon& tray = TrayIcon::Of(interp);
    if (flags & 1) {
        tray.Add();
        tray.QueueEvent(kTrayEventShown);
    } else if (flags & 2) {
        tray.Remove();
        tray.QueueEvent(kTrayEventHidden);
    }
    if (flags & 4) {
        tray.SetFlashing(true);
        tray.QueueEvent(kTrayEventFlashing);
    } else if (flags & 8) {
        tray.SetFlashing(false);
        // The blank icon may be the one showing.
        if (tray.Shown()) tray.Add();
        tray.QueueEvent(kTrayEventFlashingStopped);
    }
    if (flags & 16) {
        tray.SetFlashing(false);
        tray.ClearCustomTooltip();
    }
    return 0;
}

int TraySetToolTipBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    Text text = arguments.size() > 0 ? arguments[0].ToText() : Text();
    if (!TrayIcon::Of(interp).SetCustomTooltip(text.view())) {
        interp.SetErrorValue(1);
        result.SetInt32(0);
    }
    return 0;
}

// TraySetClick([mask]): which mouse actions open the menu; 9 (either
// button pressed) when omitted or out of range.
int TraySetClickBuiltin(Interpreter& interp, ArgumentList& arguments, Variant&) {
    constexpr int32_t kDefaultMask = 9;
    int32_t mask = arguments.size() > 0 ? arguments[0].ToInt32() : kDefaultMask;
    TrayIcon::Of(interp).SetClickMask(mask >= 0 && mask <= 127 ? mask : kDefaultMask);
    return 0;
}

// TrayTip(title, text, seconds [, flags]): a balloon on the icon.
int TrayTipBuiltin(Interpreter& interp, ArgumentList& arguments, Variant&) {
    int64_t milliseconds = std::max<int64_t>(0, static_cast<int64_t>(arguments[2].ToInt32()) * 1000);
    uint32_t flags = arguments.size() > 3 ? static_cast<uint32_t>(arguments[3].ToInt32()) : 0;
    TrayIcon::Of(interp).ShowBalloon(arguments[0].ToText().view(), arguments[1].ToText().view(),
                                     static_cast<uint32_t>(milliseconds), flags);
    return 0;
}

constexpr BuiltinRow kTrayBuiltins[] = {
    {u"TRAYSETCLICK", 0, 1, TraySetClickBuiltin},
    {u"TRAYSETICON", 0, 2, TraySetIconBuiltin},
    {u"TRAYSETPAUSEICON", 0, 2, TraySetPauseIconBuiltin},
    {u"TRAYSETSTATE", 0, 1, TraySetStateBuiltin},
    {u"TRAYSETTOOLTIP", 0, 1, TraySetToolTipBuiltin},
    {u"TRAYTIP", 3, 4, TrayTipBuiltin},
};

}  // namespace

BuiltinFamily TrayBuiltins() { return kTrayBuiltins; }

}  // namespace korvex
