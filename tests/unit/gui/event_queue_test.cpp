// The GUI event queue: first in, first out, and the sleep of empty polls.
#include <gtest/gtest.h>

#include "gui/event_queue.h"

using namespace korvex::gui;

namespace {

TEST(EventQueue, TakesEventsInOrder) {
    EventQueue queue;
    EXPECT_FALSE(queue.Take());
    queue.Push({3});
    queue.Push({kEventCloseRequest});
    queue.Push({3});
    EXPECT_EQ(queue.Take()->id, 3);
    EXPECT_EQ(queue.Take()->id, kEventCloseRequest);
    EXPECT_EQ(queue.Take()->id, 3);
    EXPECT_TRUE(queue.Empty());
}

TEST(EventQueue, EmptyPollsSleepAfterAHundred) {
    EventQueue queue;
    for (int i = 0; i < 100; ++i) ASSERT_EQ(queue.EmptyPollSleep(false), 0u) << i;
    EXPECT_EQ(queue.EmptyPollSleep(false), 10u);
    EXPECT_EQ(queue.EmptyPollSleep(false), 10u);
    queue.ResetEmptyPolls();
    EXPECT_EQ(queue.EmptyPollSleep(false), 0u);
    EXPECT_EQ(queue.EmptyPollSleep(true), 10u);  // tray events are waiting
}

}  // namespace
