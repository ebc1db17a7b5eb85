// The environment variables of the interpreter's process, which the programs
// it starts inherit: ENVGET, ENVSET and ENVUPDATE.
#include <windows.h>

#include <string>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "platform/win32/wide_text.h"

namespace korvex {

namespace {

using platform::AsWide;

// A variable holds at most 32767 units, terminator included.
constexpr size_t kVariableLimit = 32767;

int EnvGetBuiltin(Interpreter&, ArgumentList& arguments, Variant& result) {
    std::wstring value(kVariableLimit, L'\0');
    const wchar_t* name = AsWide(arguments[0].ToText().data());
    DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length >= value.size()) length = 0;
    result.SetText(Text(platform::AsUtf16(value.data()), length));
    return 0;
}

// A name or value that does not fit 32767 units with its terminator is
// refused here (@error 1): the system documents no more, and EnvGet could
// not read it back.
int EnvSetBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    bool fits = arguments[0].ToText().size() < kVariableLimit &&
                (arguments.size() < 2 || arguments[1].ToText().size() < kVariableLimit);
    if (!fits) {
        interp.SetErrorValue(1);
        result.SetInt32(0);
        return 0;
    }
    const wchar_t* value = arguments.size() > 1 ? AsWide(arguments[1].ToText().data()) : nullptr;
    result.SetInt32(SetEnvironmentVariableW(AsWide(arguments[0].ToText().data()), value) ? 1 : 0);
    return 0;
}

// Tells every top-level window that the environment changed, so that a shell
// picks up the values a script wrote to the registry.
int EnvUpdateBuiltin(Interpreter& interp, ArgumentList&, Variant& result) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"), SMTO_BLOCK,
                             15000, &answer)) {
        result.SetInt32(0);
        interp.SetErrorValue(1);
    }
    return 0;
}

}  // namespace

constexpr BuiltinRow kEnvironmentBuiltins[] = {
    {u"ENVGET", 1, 1, EnvGetBuiltin},
    {u"ENVSET", 1, 2, EnvSetBuiltin},
    {u"ENVUPDATE", 0, 0, EnvUpdateBuiltin},
};

BuiltinFamily EnvironmentBuiltins() { return kEnvironmentBuiltins; }

}  // namespace korvex
