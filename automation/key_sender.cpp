#include "automation/key_sender.h"

#include <algorithm>
#include <bit>

#include "automation/window_search.h"
#include "host/run_loop.h"
#include "interp/interpreter.h"

namespace korvex {

namespace {

// The modifiers a key may be typed with, in the order of ModifierBit, and
// the key each is pressed and released with.
constexpr uint8_t kModifierVk[] = {VK_LSHIFT, VK_RSHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_RWIN};
constexpr uint8_t kTypingModifiers = kModLShift | kModRShift | kModCtrl | kModAlt | kModLWin;

int ModifierIndex(uint8_t bit) { return std::countr_zero(bit); }

uint8_t ScanCode(uint8_t vk) { return static_cast<uint8_t>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)); }

bool IsExtendedKey(uint8_t vk) {
    return (vk >= 33 && vk <= 40) || vk == 45 || vk == 46 || (vk >= 91 && vk <= 93) || vk == 95 || vk == 111 ||
           vk == 163 || (vk >= 165 && vk <= 183);
}

bool IsLockKey(uint8_t vk) { return vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL; }

bool IsDown(uint8_t vk) { return GetAsyncKeyState(vk) < 0 || GetKeyState(vk) < 0; }

void SendGlobal(WORD vk, WORD scan, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = scan;
    input.ki.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

void SendGlobalKey(uint8_t vk, uint8_t scan, bool up, bool extended) {
    SendGlobal(vk, scan, (extended ? KEYEVENTF_EXTENDEDKEY : 0) | (up ? KEYEVENTF_KEYUP : 0));
}

// The down bit of `vk` in this thread's keyboard state, which an attached
// target's thread shares.
void SetKeyDown(uint8_t vk, bool down) {
    BYTE state[256];
    if (!GetKeyboardState(state)) return;
    state[vk] = down ? (state[vk] | 0x80) : (state[vk] & ~0x80);
    SetKeyboardState(state);
}

}  // namespace

KeySender& KeySender::Of(Interpreter& interp) { return interp.Tables().Get<KeySender>(); }

// Registered before the first line, so that event functions save and
// restore the keep-active window from the start.
void InstallKeySender(Interpreter& interp) { interp.AddLevelSlot(KeySender::Of(interp)); }

KeySender::~KeySender() {
    for (uint8_t bit = 1; bit <= kModRWin; bit <<= 1)
        if (held_ & bit) {
            uint8_t vk = heldVk_[ModifierIndex(bit)];
            SendGlobalKey(vk, ScanCode(vk), true, IsExtendedKey(vk));
        }
}

KeySender::Stroke KeySender::CharacterStroke(char16_t ch) {
    Stroke stroke;
    stroke.ch = ch;
    SHORT code = VkKeyScanW(static_cast<WCHAR>(ch));
    if (code == -1) return stroke;
    stroke.vk = static_cast<uint8_t>(code & 0xFF);
    stroke.scan = ScanCode(stroke.vk);
    stroke.extended = IsExtendedKey(stroke.vk);
    stroke.needs = (code & 0x100 ? kModLShift : 0) | (code & 0x200 ? kModCtrl : 0) | (code & 0x400 ? kModAlt : 0);
    return stroke;
}

KeySender::Stroke KeySender::KeyStroke(uint8_t vk, bool extended) {
    Stroke stroke;
    stroke.vk = vk;
    stroke.scan = ScanCode(vk);
    stroke.extended = extended || IsExtendedKey(vk);
    return stroke;
}

void KeySender::SendText(const RuntimeOptions& options, std::u16string_view keys, HWND target, bool raw) {
    target_ = target;
    keyDelay_ = options.sendKeyDelay;
    keyDownDelay_ = options.sendKeyDownDelay;
    AttachQueues(options.sendAttachMode);
    bool capsWasOn = false;
    uint8_t userModifiers = 0;
    if (options.sendCapsLockMode) {
        capsWasOn = SetToggle(VK_CAPITAL, false);
        userModifiers = ModifiersDownNotHeld();
    }
    ReadSendText(keys, raw, [this](const SendEvent& event) {
        ActivateKeepActiveWindow();
        Run(event);
    });
    if (options.sendCapsLockMode) {
        PressModifiers(userModifiers, false);
        SetToggle(VK_CAPITAL, capsWasOn);
    }
    DetachQueues();
}

void KeySender::Run(const SendEvent& event) {
    switch (event.kind) {
        case SendEvent::Kind::Character: SendCharacter(event); break;
        case SendEvent::Kind::Key: SendKey(event); break;
        case SendEvent::Kind::Toggle: SetToggle(event.vk, event.on); break;
        case SendEvent::Kind::Hold: Hold(event); break;
        case SendEvent::Kind::Release: Release(event); break;
        case SendEvent::Kind::Asc: TypeCode(event); break;
    }
}

void KeySender::SendCharacter(const SendEvent& event) {
    Stroke stroke = CharacterStroke(event.ch);
    if (event.half != KeyHalf::Both) {
        EmitKey(stroke, event.half == KeyHalf::Up);
        return;
    }
    bool typed = stroke.vk != Stroke::kNoKey;
    pending_ = event.modifiers;
    if (typed) {
        pending_ |= stroke.needs;
        PrepareModifiers();
        PressModifiers(pending_, false);
    }
    for (uint32_t i = 0; i < event.count; ++i) {
        EmitKey(stroke, false);
        EmitKey(stroke, true);
    }
    if (typed) PressModifiers(pending_, true);
    pending_ = 0;
}

void KeySender::SendKey(const SendEvent& event) {
    Stroke stroke = KeyStroke(event.vk, event.extended);
    if (event.half != KeyHalf::Both) {
        EmitKey(stroke, event.half == KeyHalf::Up);
        return;
    }
    pending_ = event.modifiers;
    PrepareModifiers();
    PressModifiers(pending_, false);
    for (uint32_t i = 0; i < event.count; ++i) {
        EmitKey(stroke, false);
        EmitKey(stroke, true);
    }
    PressModifiers(pending_, true);
    pending_ = 0;
}

void KeySender::Hold(const SendEvent& event) {
    if (held_ & event.modifier) return;
    EmitKey(KeyStroke(event.vk), false);
    held_ |= event.modifier;
    heldVk_[ModifierIndex(event.modifier)] = event.vk;
}

void KeySender::Release(const SendEvent& event) {
    if (!(held_ & event.modifier)) return;
    EmitKey(KeyStroke(event.vk), true);
    held_ &= static_cast<uint8_t>(~event.modifier);
}

// A character code: to a window, the character itself; as global input,
// Alt held while the digits are typed on the numeric keypad.
void KeySender::TypeCode(const SendEvent& event) {
    if (target_) {
        SendEvent character;
        if (event.count > 0xFFFF) return;
        character.ch = static_cast<char16_t>(event.count);
        SendCharacter(character);
        return;
    }
    bool altHeld = held_ & kModAlt;
    Stroke alt = KeyStroke(VK_MENU);
    if (!altHeld) EmitKey(alt, false);
    for (char16_t digit : event.digits) {
        Stroke key = KeyStroke(static_cast<uint8_t>(VK_NUMPAD0 + (digit - u'0')));
        EmitKey(key, false);
        EmitKey(key, true);
    }
    if (!altHeld) EmitKey(alt, true);
}

void KeySender::EmitKey(const Stroke& stroke, bool up) {
    if (target_ && !IsLockKey(stroke.vk)) {
        PostKey(stroke, up);
    } else if (stroke.vk == Stroke::kNoKey) {
        SendGlobal(0, stroke.ch, KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0));
    } else {
        SendGlobalKey(stroke.vk, stroke.scan, up, stroke.extended);
    }
    // A target's own thread reads the posted messages: give it a moment
    // even when the delays are 0.
    int32_t least = target_ ? 2 : 0;
    PreciseDelay(std::max(up ? keyDelay_ : keyDownDelay_, least));
}

void KeySender::PostKey(const Stroke& stroke, bool up) {
    if (stroke.vk == Stroke::kNoKey) {
        if (!up) PostMessageW(target_, WM_CHAR, stroke.ch, 1);
        return;
    }
    SetKeyDown(stroke.vk, !up);
    uint8_t modifiers = pending_ | held_;
    bool system = (stroke.vk == VK_MENU || (modifiers & kModAlt)) && !(modifiers & kModCtrl);
    LPARAM lParam = (static_cast<LPARAM>(stroke.scan) << 16) | (up ? 0xC0000001 : 1);
    if (stroke.extended) lParam |= 0x1000000;
    if (system) lParam |= 0x20000000;
    UINT message = system ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
    PostMessageW(target_, message, stroke.vk, lParam);
}

// The script's own modifiers are not pressed again, and those the user
// holds are let go, so that they do not combine with the typed keys.
void KeySender::PrepareModifiers() {
    pending_ &= static_cast<uint8_t>(~held_);
    if (!target_) {
        for (uint8_t bit = 1; bit < kModRWin; bit <<= 1) {
            uint8_t vk = kModifierVk[ModifierIndex(bit)];
            if (!(held_ & bit) && IsDown(vk)) EmitKey(KeyStroke(vk), true);
        }
        return;
    }
    BYTE state[256];
    if (!GetKeyboardState(state)) return;
    for (uint8_t bit = 1; bit < kModRWin; bit <<= 1)
        if (!(held_ & bit)) state[kModifierVk[ModifierIndex(bit)]] &= ~0x80;
    if (!(held_ & (kModLShift | kModRShift))) state[VK_SHIFT] &= ~0x80;
    SetKeyboardState(state);
}

// The modifiers down now that the script does not hold: for a target, those
// its keyboard state shows down and not toggled.
uint8_t KeySender::ModifiersDownNotHeld() const {
    uint8_t down = 0;
    BYTE state[256] = {};
    if (target_) GetKeyboardState(state);
    for (uint8_t bit = 1; bit < kModRWin; bit <<= 1) {
        uint8_t vk = kModifierVk[ModifierIndex(bit)];
        bool isDown = target_ ? state[vk] == 0x80 || (bit == kModLShift && state[VK_SHIFT] == 0x80) : IsDown(vk);
        if (isDown && !(held_ & bit)) down |= bit;
    }
    return down;
}

// Presses (or with `up` releases) a set of modifiers. A child window gets
// them as messages; a top-level target takes global ones like Send.
void KeySender::PressModifiers(uint8_t set, bool up) {
    set &= kTypingModifiers;
    if (!set) return;
    bool posted = target_ && GetParent(target_);
    for (uint8_t bit = 1; bit < kModRWin; bit <<= 1) {
        if (!(set & bit)) continue;
        uint8_t vk = kModifierVk[ModifierIndex(bit)];
        if (!posted) {
            SendGlobalKey(vk, ScanCode(vk), up, IsExtendedKey(vk));
            continue;
        }
        uint8_t messageVk = bit & (kModLShift | kModRShift) ? VK_SHIFT : vk;
        SetKeyDown(vk, !up);
        if (messageVk == VK_SHIFT) SetKeyDown(VK_SHIFT, !up);
        bool system = bit == kModAlt && !((set | held_) & kModCtrl);
        LPARAM lParam = (static_cast<LPARAM>(ScanCode(messageVk)) << 16) | (up ? (system ? 0xE0000001 : 0xC0000001) : 1);
        if (system && !up) lParam |= 0x20000000;
        UINT message = system ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
        PostMessageW(target_, message, messageVk, lParam);
    }
    PreciseDelay(up ? keyDelay_ : keyDownDelay_);
}

// Lock keys change state by a press, which always goes out as global input.
// Returns whether the toggle was on.
bool KeySender::SetToggle(uint8_t vk, bool on) {
    bool wasOn = GetKeyState(vk) & 1;
    if (wasOn == on) return wasOn;
    Stroke stroke = KeyStroke(vk);
    SendGlobalKey(vk, stroke.scan, false, stroke.extended);
    PreciseDelay(keyDownDelay_);
    SendGlobalKey(vk, stroke.scan, true, stroke.extended);
    PreciseDelay(keyDelay_);
    return wasOn;
}

void KeySender::ActivateKeepActiveWindow() {
    if (!keepActive_ || target_) return;
    if (!IsWindow(keepActive_)) {
        keepActive_ = nullptr;
        return;
    }
    for (int attempt = 0; attempt < 3 && GetForegroundWindow() != keepActive_; ++attempt) {
        ActivateWindow(keepActive_);
        PreciseDelay(15);
    }
}

// Attached to the foreground window's thread (and the target's), this
// thread's keyboard state is theirs, so the state set for posted keys is
// the one the target reads.
void KeySender::AttachQueues(bool attachMode) {
    attached_ = target_ || attachMode;
    if (!attached_) return;
    DWORD self = GetCurrentThreadId();
    foregroundThread_ = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    targetThread_ = target_ ? GetWindowThreadProcessId(target_, nullptr) : 0;
    bool any = AttachThreadInput(self, foregroundThread_, TRUE);
    if (target_) {
        if (foregroundThread_ != targetThread_) any |= AttachThreadInput(foregroundThread_, targetThread_, TRUE) != FALSE;
        any |= AttachThreadInput(self, targetThread_, TRUE) != FALSE;
        // The target is this thread's own and in front: there is no queue
        // to attach, and global input reaches it.
        if (!any && self == foregroundThread_ && self == targetThread_) target_ = nullptr;
    }
}

void KeySender::DetachQueues() {
    if (!attached_) return;
    DWORD self = GetCurrentThreadId();
    if (targetThread_) {
        AttachThreadInput(self, targetThread_, FALSE);
        if (foregroundThread_ != targetThread_) AttachThreadInput(foregroundThread_, targetThread_, FALSE);
    }
    AttachThreadInput(self, foregroundThread_, FALSE);
    attached_ = false;
}

}  // namespace korvex
