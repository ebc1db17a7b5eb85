// KeySender: types key text as keyboard input. Send sends it as global input
// (SendInput) to whatever has the focus; a window target gets it as key
// messages posted to that window, without the focus. Around the keys the
// user's own modifiers are let go, Caps Lock is turned off and put back, and
// the input queues may be attached, as the options say.
//
// Modifiers the script holds down ("{CTRLDOWN}") stay down across calls
// until the script lets them go; when the run ends first the table's
// teardown lets them go, so a script that stops between the two never leaves
// a key pressed on the whole desktop.
#pragma once

#include <windows.h>

#include <any>
#include <cstdint>
#include <string_view>

#include "automation/send_syntax.h"
#include "interp/call_level.h"
#include "interp/process_tables.h"

namespace korvex {

class Interpreter;
struct RuntimeOptions;

class KeySender : public ProcessTable, public LevelSlot {
public:
    ~KeySender() override;

    static KeySender& Of(Interpreter& interp);

    // Types `keys`, read as key text unless `raw`. With a `target` the keys
    // are posted to that window (ControlSend); the lock keys and their
    // toggles still go out as global input.
    void SendText(const RuntimeOptions& options, std::u16string_view keys, HWND target, bool raw);

    // The window SendKeepActive names: a global send brings it to the front
    // before every key. Null: none. Event functions save and restore it.
    HWND KeepActive() const { return keepActive_; }
    void SetKeepActive(HWND window) { keepActive_ = window; }
    std::any Save(Interpreter&) override { return keepActive_; }
    void Restore(Interpreter&, std::any saved) override { keepActive_ = std::any_cast<HWND>(saved); }

private:
    // One key to emit: a virtual key with its scan code, or a character no
    // key of the layout types (vk kNoKey), sent as a Unicode character.
    struct Stroke {
        static constexpr uint8_t kNoKey = 0xFF;
        uint8_t vk = kNoKey;
        uint8_t scan = 0;
        char16_t ch = 0;
        bool extended = false;
        uint8_t needs = 0;  // modifiers the layout needs for `ch`
    };

    static Stroke CharacterStroke(char16_t ch);
    static Stroke KeyStroke(uint8_t vk, bool extended = false);

    void Run(const SendEvent& event);
    void SendCharacter(const SendEvent& event);
    void SendKey(const SendEvent& event);
    void Hold(const SendEvent& event);
    void Release(const SendEvent& event);
    void TypeCode(const SendEvent& event);

    void EmitKey(const Stroke& stroke, bool up);
    void PostKey(const Stroke& stroke, bool up);
    void PrepareModifiers();
    uint8_t ModifiersDownNotHeld() const;
    void PressModifiers(uint8_t set, bool up);
    bool SetToggle(uint8_t vk, bool on);
    void ActivateKeepActiveWindow();
    void AttachQueues(bool attachMode);
    void DetachQueues();

    HWND keepActive_ = nullptr;
    HWND target_ = nullptr;
    int32_t keyDelay_ = 0;
    int32_t keyDownDelay_ = 0;
    uint8_t pending_ = 0;      // modifiers for the key being sent
    uint8_t held_ = 0;         // modifiers the script holds down
    uint8_t heldVk_[6] = {};   // the key each held modifier was pressed with
    bool attached_ = false;
    DWORD foregroundThread_ = 0;
    DWORD targetThread_ = 0;
};

}  // namespace korvex
