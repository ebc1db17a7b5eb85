/*
 * Taking moves the head event out of the deque. An empty poll counts up to 100 polls in a row,
 * then always sleeps 10 ms.
 */
#include "gui/event_queue.h"

namespace korvex::gui {

std::optional<GuiEvent> EventQueue::Take() {
    if (events_.empty()) return std::nullopt;
    GuiEvent head = std::move(events_.front());
    events_.pop_front();
    return head;
}

uint32_t EventQueue::EmptyPollSleep(bool trayEventsWaiting) {
    if (trayEventsWaiting || emptyPolls_ > 99) return 10;
    ++emptyPolls_;
    return 0;
}

}  // namespace korvex::gui
