// The keyboard built-ins: SEND and BLOCKINPUT.
#include <windows.h>

#include "automation/key_sender.h"
#include "interp/builtin_table.h"
#include "interp/interpreter.h"

namespace korvex {

namespace {

int SendBuiltin(Interpreter& interp, ArgumentList& arguments, Variant&) {
    bool raw = arguments.size() > 1 && arguments[1].ToInt32() != 0;
    KeySender::Of(interp).SendText(interp.Options(), arguments[0].ToText().view(), nullptr, raw);
    return 0;
}

int BlockInputBuiltin(Interpreter&, ArgumentList& arguments, Variant& result) {
    result.SetInt32(BlockInput(arguments[0].ToInt32() != 0) ? 1 : 0);
    return 0;
}

constexpr BuiltinRow kKeyboardBuiltins[] = {
    {u"BLOCKINPUT", 1, 1, BlockInputBuiltin},
    {u"SEND", 1, 2, SendBuiltin},
};

}  // namespace

BuiltinFamily KeyboardBuiltins() { return kKeyboardBuiltins; }

}  // namespace korvex
