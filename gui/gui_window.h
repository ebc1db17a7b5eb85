// The "Korvex v3 GUI" window class and what its window procedure shares
// with the built-ins: re-layout, reference rectangles, mouse sampling, the
// production of events and the clean-up of a destroyed window.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdint>

#include "gui/gui_state.h"

namespace korvex::gui {

inline constexpr wchar_t kGuiClassName[] = L"Korvex v3 GUI";

// Registers the class and initialises the common controls, once.
bool RegisterGuiClass();

// Records the control's reference rectangle after it was placed.
void RecordReference(const GuiWindow& window, GuiControl& control);

// Reads the cursor and the button states into the window's sampling state.
// mode > 0 queues the mouse events of what changed; mode 0 stores only the
// position; mode -1 stores everything and queues nothing.
void SampleMouse(GuiState& gui, GuiWindow& window, int mode);
// The 40 ms timer that samples the foreground GUI window, while GUI windows exist.
void StartMouseTimer(GuiState& gui);

// Queues a window event (CloseRequest, Minimize ...) with the window's own
// function for it.
void QueueWindowEvent(GuiState& gui, const GuiWindow& window, int32_t id, int32_t x = 0, int32_t y = 0);
// The decision on a control notification: true when an event was queued.
bool Notify(GuiState& gui, int32_t id, int32_t code);
// Queues the event of the edit whose change is still due, if any.
void FlushPendingChange(GuiState& gui, GuiWindow& window);
// A file drop on `window`: true when a control of it took the files.
bool DeliverFileDrop(GuiState& gui, GuiWindow& window, HDROP drop);

// The script's handler of this message, when one is registered and may run;
// true when it finished the message with `result`.
bool RunRegisteredHandler(GuiState& gui, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

}  // namespace korvex::gui
