// GUIREGISTERMSG and the calls of the script's handlers of raw window
// messages: one function per message id for all GUI windows, called from
// inside the window procedure with the window, the message and its two
// parameters.
#include <algorithm>
#include <array>

#include "gui/gui_window.h"
#include "interp/functions.h"
#include "interp/interpreter.h"
#include "source/message_ids.h"

namespace korvex::gui {

namespace {

// Handlers receive at most four values: the window handle, the message id, wParam and lParam. A
// function that declares more parameters than this is never called (see RunRegisteredHandler).
constexpr int32_t kMaxHandlerParameters = 4;

// Linear search by message id. GuiRegisterMsgBuiltin replaces an existing entry instead of adding
// a second one, so the first match is the only one.
std::vector<GuiState::RegisteredMessage>::iterator FindEntry(GuiState& gui, UINT message) {
    return std::find_if(gui.registeredMessages.begin(), gui.registeredMessages.end(),
                        [message](const GuiState::RegisteredMessage& entry) { return entry.message == message; });
}

// True only for a string that equals GUI_RUNDEFMSG ignoring case. Each character of the value is
// uppercased and compared with the constant, so "gui_RunDefMsg" matches. The handler uses this to
// hand the message back to default processing.
bool RunsDefault(const Variant& value) {
    if (value.Type() != VariantType::String) return false;
    std::u16string_view text = value.ToText().view();
    constexpr std::u16string_view kRunDefault = u"GUI_RUNDEFMSG";
    return text.size() == kRunDefault.size() &&
           std::equal(text.begin(), text.end(), kRunDefault.begin(),
                      [](char16_t a, char16_t b) { return AsciiUpper(a) == b; });
}

// Calls the handler with its arguments; whether it set a return value with
// Return, and that value.
bool CallHandler(Interpreter& interp, const FunctionRecord& function, std::span<const Variant> values, Variant& value) {
    // At the nesting limit the body is not run, and the call reports that no return value was set.
    if (NestingLimitReached(interp, -1)) return false;
    // Values beyond the declared parameters are dropped. Parameters beyond the supplied values get
    // their default value when they have one; otherwise no slot is declared for them.
    const size_t count = std::min(values.size(), function.parameters.size());
    interp.EnterLevel(CallKind::Event, static_cast<int32_t>(count), function.layout.get());
    for (size_t i = 0; i < function.parameters.size(); ++i) {
        const FunctionParameter& parameter = function.parameters[i];
        if (i < count)
            interp.Vars().DeclareSlot(static_cast<uint32_t>(i), Variant(values[i]), parameter.Flags());
        else if (parameter.hasDefault)
            interp.Vars().DeclareSlot(static_cast<uint32_t>(i), Variant(parameter.defaultValue), parameter.Flags());
    }
    // The body starts on the line after the function's declaration line.
    RunLoop(interp, function.funcLine + 1);
    // The return value is read before LeaveLevel, which removes this frame.
    CallFrame& frame = interp.TopFrame();
    const bool returnSet = frame.returnSet;
    if (returnSet) value = std::move(frame.returnValue);
    interp.LeaveLevel();
    return returnSet;
}

// GUIRegisterMsg(messageId, function)
int GuiRegisterMsgBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    GuiState& gui = Gui(interp);
    const UINT message = static_cast<UINT>(arguments[0].ToInt32());
    // The function is stored by name and looked up again on each dispatch. A later redefinition or
    // removal of the function is therefore seen when the message arrives.
    const Text name = arguments[1].ToText();
    auto entry = FindEntry(gui, message);
    // An empty name unregisters the message. The result is set to 0 only when nothing was
    // registered for it.
    if (name.empty()) {
        if (entry == gui.registeredMessages.end())
            result.SetInt32(0);
        else
            gui.registeredMessages.erase(entry);
        return 0;
    }
    // The name must match a known function, ignoring case. Otherwise an error is raised and 1 is
    // returned.
    if (!interp.Functions().FindAnyCase(name.view())) {
        interp.RaiseError(kMsgUnknownFunction, -1);
        return 1;
    }
    // Registering the same message again replaces its function.
    if (entry != gui.registeredMessages.end())
        entry->function = name;
    else
        gui.registeredMessages.push_back({message, name});
    return 0;
}

constexpr BuiltinRow kRegisteredMessageBuiltins[] = {
    {u"GUIREGISTERMSG", 2, 2, GuiRegisterMsgBuiltin},
};

}  // namespace

bool RunRegisteredHandler(GuiState& gui, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // A message already being handled is not dispatched to its handler again until that call
    // returns. It goes to default processing instead.
    if (gui.registeredMessages.empty() || gui.runningMessage == static_cast<int64_t>(message)) return false;
    auto entry = FindEntry(gui, message);
    if (entry == gui.registeredMessages.end()) return false;
    Interpreter& interp = *gui.interp;
    RunState& run = interp.Run();
    const FunctionRecord* function = interp.Functions().FindAnyCase(entry->function.view());
    // A paused or stopping script, a missing function, or one with too many parameters leaves the
    // message to the window procedure.
    if (run.paused || interp.Stopping() || !function || function->parameterCount > kMaxHandlerParameters) return false;

    std::array<Variant, kMaxHandlerParameters> arguments;
    // The handle, wParam and lParam are passed as pointer values, and the message id as a 32-bit
    // integer.
    arguments[0].SetPtr(reinterpret_cast<uintptr_t>(hwnd));
    arguments[1].SetInt32(static_cast<int32_t>(message));
    arguments[2].SetPtr(static_cast<uint64_t>(wParam));
    arguments[3].SetPtr(static_cast<uint64_t>(lParam));
    // A handler may run inside another one (for another message): each call
    // puts back the guard it found.
    const int64_t outerMessage = gui.runningMessage;
    const bool outerInHandler = gui.inHandler;
    const bool outerRunFlag = run.inMessageHandler;
    gui.runningMessage = message;
    gui.inHandler = true;
    run.inMessageHandler = true;
    Variant value;
    const bool returnSet = CallHandler(interp, *function, arguments, value);
    gui.runningMessage = outerMessage;
    gui.inHandler = outerInHandler;
    run.inMessageHandler = outerRunFlag;

    // If the handler destroyed the window, the message counts as finished with 0 and the default
    // processing is skipped.
    if (gui.FindWindowIndex(hwnd) < 0) {
        result = 0;
        return true;
    }
    // Without Return, or with the GUI_RUNDEFMSG string, default processing runs. Any other
    // returned value becomes the message's LRESULT.
    if (!returnSet || RunsDefault(value)) return false;
    result = static_cast<LRESULT>(value.ToInt64());
    return true;
}

}  // namespace korvex::gui

namespace korvex {
BuiltinFamily RegisteredMessageBuiltins() { return gui::kRegisteredMessageBuiltins; }
}  // namespace korvex
