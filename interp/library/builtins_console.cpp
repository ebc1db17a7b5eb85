// The console output built-ins: CONSOLEWRITE and CONSOLEWRITEERROR.
#include <string>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "platform/platform.h"

namespace korvex {

namespace {

// A Binary goes out as its bytes; anything else as its text in the ANSI code
// page, which is also mirrored to the debugger when that is asked for. The
// result is the number of bytes written (0 when the stream is missing).
int WriteData(Interpreter& interp, const Variant& data, bool (*write)(std::string_view), Variant& result) {
    std::string bytes;
    if (data.Type() == VariantType::Binary) {
        std::span<const uint8_t> binary = data.BinaryBytes();
        bytes.assign(binary.begin(), binary.end());
    } else {
        const Text& text = data.ToText();
        bytes = platform::WideToAnsi(text.view());
        if (auto mirror = interp.Hooks().debugOutput) mirror(text.view());
    }
    bool written = write(bytes);
    result.FromInt64(written ? static_cast<int64_t>(bytes.size()) : 0, 0);
    return 0;
}

int ConsoleWriteBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return WriteData(interp, arguments[0], platform::WriteStdout, result);
}

int ConsoleWriteErrorBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return WriteData(interp, arguments[0], platform::WriteStderr, result);
}

}  // namespace

constexpr BuiltinRow kConsoleBuiltins[] = {
    {u"CONSOLEWRITE", 1, 1, ConsoleWriteBuiltin},
    {u"CONSOLEWRITEERROR", 1, 1, ConsoleWriteErrorBuiltin},
};

BuiltinFamily ConsoleBuiltins() { return kConsoleBuiltins; }

}  // namespace korvex
