// The queue of GUI events: one first-in first-out list for all GUI windows.
// Events are appended at the tail and taken from the head; nothing is merged,
// replaced or dropped once queued. The queue also counts the polls in a row
// that found it empty, which decide how long an empty poll sleeps.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "value/text.h"

namespace korvex::gui {

// Window event ids: negative, so they never meet a control id.
enum WindowEvent : int32_t {
    kEventCloseRequest = -3,
    kEventMinimize = -4,
    kEventRestore = -5,
    kEventMaximize = -6,
    kEventPrimaryDown = -7,
    kEventPrimaryUp = -8,
    kEventSecondaryDown = -9,
    kEventSecondaryUp = -10,
    kEventMouseMove = -11,
    kEventResized = -12,
    kEventDropped = -13,
};
inline constexpr int32_t kFirstWindowEvent = kEventDropped;

struct GuiEvent {
    int32_t id = 0;        // a control id or a window event id
    Text functionName;     // the OnEvent function when it was queued; may be empty
    uintptr_t window = 0;  // the GUI window
    uintptr_t control = 0; // the control's own window; 0 for window events and windowless controls
    int32_t x = 0;         // client coordinates of the mouse
    int32_t y = 0;
};

class EventQueue {
public:
    void Push(GuiEvent event) { events_.push_back(std::move(event)); }
    bool Empty() const noexcept { return events_.empty(); }
    size_t Size() const noexcept { return events_.size(); }
    // The head event, which leaves the queue; nullopt when it is empty.
    std::optional<GuiEvent> Take();

    // A poll that found the queue empty: the milliseconds it should sleep.
    // The first 100 polls in a row do not sleep, so a busy message loop adds
    // no delay; later ones sleep 10 ms, as do all while tray events wait.
    uint32_t EmptyPollSleep(bool trayEventsWaiting);
    void ResetEmptyPolls() noexcept { emptyPolls_ = 0; }

private:
    std::deque<GuiEvent> events_;
    int32_t emptyPolls_ = 0;
};

}  // namespace korvex::gui
