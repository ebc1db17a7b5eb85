// The hot-key table: the keys HotKeySet registered with the main window, by
// id, and the queue of those pressed. The run loop serves the queue, one key
// per turn, before anything else; while the script is paused presses are
// dropped, but keys already queued still run.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "interp/process_tables.h"
#include "interp/run_loop.h"
#include "value/text.h"

namespace korvex {

class Interpreter;

class HotKeys : public ProcessTable, public EventSource {
public:
    static HotKeys& Of(Interpreter& interp);
    ~HotKeys() override;

    // The main window received WM_HOTKEY for `id`.
    void Pressed(Interpreter& interp, int id);
    bool Serve(Interpreter& interp) override;

    struct Slot {
        uint32_t code;  // virtual key in the high word, MOD_ bits in the low
        Text function;  // as given
        Text keyText;   // as given, for @HOTKEYPRESSED
    };
    // The slot of `code`, or -1.
    int Find(uint32_t code) const;
    // Registers the key with `window` under the first free id; false (and
    // the system's error code in `error`) when the system refused.
    bool Add(HWND window, Slot slot, uint32_t& error);
    void Remove(int id);
    void SetFunction(int id, const Text& function) { slots_[id]->function = function; }

private:
    std::vector<std::optional<Slot>> slots_;  // the index is the hot-key id
    std::deque<int> pending_;
    HWND window_ = nullptr;  // where the keys were registered
};

// The hot keys' place among the event sources, before the first line.
void InstallHotKeys(Interpreter& interp);

}  // namespace korvex
