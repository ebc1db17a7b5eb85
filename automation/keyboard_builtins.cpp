// The keyboard built-ins: SEND, SENDKEEPACTIVE and BLOCKINPUT.
#include <windows.h>

#include "automation/key_sender.h"
#include "automation/window_search.h"
#include "interp/builtin_table.h"
#include "interp/interpreter.h"

namespace korvex {

namespace {

int SendBuiltin(Interpreter& interp, ArgumentList& arguments, Variant&) {
    bool raw = arguments.size() > 1 && arguments[1].ToInt32() != 0;
    KeySender::Of(interp).SendText(interp.Options(), arguments[0].ToText().view(), nullptr, raw);
    return 0;
}

// SendKeepActive(title[, text]): the window found becomes the one Send
// brings to the front before each key; a false title clears it.
int SendKeepActiveBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    KeySender& sender = KeySender::Of(interp);
    sender.SetKeepActive(nullptr);
    if (!arguments[0].IsTrue()) return 0;
    HWND window = FindTargetWindow(interp, arguments);
    sender.SetKeepActive(window);
    if (!window) result.SetInt32(0);
    return 0;
}

int BlockInputBuiltin(Interpreter&, ArgumentList& arguments, Variant& result) {
    result.SetInt32(BlockInput(arguments[0].ToInt32() != 0) ? 1 : 0);
    return 0;
}

constexpr BuiltinRow kKeyboardBuiltins[] = {
    {u"BLOCKINPUT", 1, 1, BlockInputBuiltin},
    {u"SEND", 1, 2, SendBuiltin},
    {u"SENDKEEPACTIVE", 1, 2, SendKeepActiveBuiltin},
};

}  // namespace

BuiltinFamily KeyboardBuiltins() { return kKeyboardBuiltins; }

}  // namespace korvex
