// HotKeySet and the hot keys as an event source of the run loop.
#include "host/hot_keys.h"

#include "automation/hot_key_syntax.h"
#include "host/host_macros.h"
#include "host/main_window.h"
#include "interp/builtin_table.h"
#include "interp/functions.h"
#include "interp/interpreter.h"

namespace korvex {

HotKeys& HotKeys::Of(Interpreter& interp) { return interp.Tables().Get<HotKeys>(); }

// Every occupied id is unregistered from the window recorded at the last Add. Empty slots are
// skipped.
HotKeys::~HotKeys() {
    for (size_t id = 0; id < slots_.size(); ++id)
        if (slots_[id]) UnregisterHotKey(window_, static_cast<int>(id));
}

void HotKeys::Pressed(Interpreter& interp, int id) {
    // A press during a pause is dropped rather than queued. Otherwise the id is queued, and
    // RequestTurn asks the run loop to call Serve.
    if (interp.Run().paused) return;
    pending_.push_back(id);
    interp.Run().RequestTurn();
}

bool HotKeys::Serve(Interpreter& interp) {
    if (pending_.empty()) return false;
    int id = pending_.front();
    pending_.pop_front();
    // Returning true means this source used the turn. That holds even when a stale id, whose key
    // was removed after the press, runs nothing.
    if (id < 0 || static_cast<size_t>(id) >= slots_.size() || !slots_[id]) return true;
    // Copied: the function may set or remove this very key.
    Slot slot = *slots_[id];
    // @HOTKEYPRESSED is set before the call, so the function can read which key fired it.
    interp.Tables().Get<HotKeyFacts>().pressed = slot.keyText;
    // The function is looked up by name at press time. If it no longer exists, the press is
    // consumed silently.
    if (const FunctionRecord* function = interp.Functions().FindAnyCase(slot.function.view()))
        CallEventFunction(interp, *function);
    return true;
}

int HotKeys::Find(uint32_t code) const {
    for (size_t id = 0; id < slots_.size(); ++id)
        if (slots_[id] && slots_[id]->code == code) return static_cast<int>(id);
    return -1;
}

bool HotKeys::Add(HWND window, Slot slot, uint32_t& error) {
    size_t id = 0;
    while (id < slots_.size() && slots_[id]) ++id;
    window_ = window;
    // The code is split back into the modifiers from the low word and the virtual key from the
    // high word.
    if (!RegisterHotKey(window, static_cast<int>(id), slot.code & 0xFFFF, slot.code >> 16)) {
        error = GetLastError();
        return false;
    }
    // The table grows only when the new id lies past its end. A reused hole is simply overwritten.
    if (id == slots_.size()) slots_.emplace_back();
    slots_[id] = std::move(slot);
    return true;
}

void HotKeys::Remove(int id) {
    UnregisterHotKey(window_, id);
    slots_[id].reset();
}

void InstallHotKeys(Interpreter& interp) { interp.Run().AddEventSource(EventRank::HotKey, HotKeys::Of(interp)); }

namespace {

// VkKeyScanW maps the character through the current keyboard layout.
int CharacterKeyOfLayout(char16_t c) { return VkKeyScanW(static_cast<WCHAR>(c)); }

uint32_t KeyCode(const HotKey& key) {
    uint32_t modifiers = (key.alt ? MOD_ALT : 0) | (key.ctrl ? MOD_CONTROL : 0) | (key.shift ? MOD_SHIFT : 0) |
                         (key.win ? MOD_WIN : 0);
    // Ctrl turns the Pause key into Break.
    uint32_t vk = key.ctrl && key.vk == VK_PAUSE ? VK_CANCEL : key.vk;
    // Example: Ctrl+Pause becomes VK_CANCEL (0x03) with MOD_CONTROL (0x2), which gives the code
    // 0x00030002.
    return vk << 16 | modifiers;
}

// HotKeySet(key [, function]): sets, replaces the function of, or with the
// key alone removes a hot key.
int HotKeySetBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    bool withFunction = arguments.size() > 1;
    Text function = withFunction ? arguments[1].ToText() : Text();
    // An unknown function sets @error 1 and returns 0, and leaves any existing key unchanged.
    if (withFunction && !interp.Functions().FindAnyCase(function.view())) {
        interp.SetErrorValue(1);
        result.SetInt32(0);
        return 0;
    }
    Text keyText = arguments[0].ToText();
    HotKeyRefusal refusal = HotKeyRefusal::Unusable;
    std::optional<HotKey> key = ParseHotKey(keyText.view(), CharacterKeyOfLayout, &refusal);
    if (!key) {
        // Only a key that cannot be mapped on this layout sets @error. Other refusals just return
        // 0.
        if (refusal == HotKeyRefusal::Unmappable) interp.SetErrorValue(1);
        result.SetInt32(0);
        return 0;
    }
    uint32_t code = KeyCode(*key);
    HotKeys& hotKeys = HotKeys::Of(interp);
    // An already-set key is re-pointed to the new function or removed. Its id and registration are
    // kept for re-pointing.
    if (int id = hotKeys.Find(code); id >= 0) {
        if (withFunction)
            hotKeys.SetFunction(id, function);
        else
            hotKeys.Remove(id);
        return 0;
    }
    // Removing a key that was never set returns 0.
    if (!withFunction) {
        result.SetInt32(0);
        return 0;
    }
    uint32_t error = 0;
    if (!hotKeys.Add(MainWindow::Of(interp).Handle(), {code, function, keyText}, error)) {
        // The system's refusal code is passed to the script through @extended.
        interp.SetExtendedValue(static_cast<int32_t>(error));
        result.SetInt32(0);
    }
    return 0;
}

constexpr BuiltinRow kHotKeyBuiltins[] = {
    {u"HOTKEYSET", 1, 2, HotKeySetBuiltin},
};

}  // namespace

BuiltinFamily HotKeyBuiltins() { return kHotKeyBuiltins; }

}  // namespace korvex
