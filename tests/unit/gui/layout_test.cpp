// The geometry of GUI controls: placement by coordinate mode, re-layout of
// docked controls on resize and the reference rectangle it starts from.
#include <gtest/gtest.h>

#include <cstdint>

#include "gui/gui_layout.h"

using namespace korvex::gui;

namespace {

struct PlaceCase {
    int32_t mode;
    Rect given;
    Rect expected;
};

TEST(GuiLayout, PlacesByCoordinateMode) {
    const Rect last{10, 10, 100, 20};
    const PlaceCase cases[] = {
        {1, {30, 40, -1, -1}, {30, 40, 100, 20}},  // absolute; the size stays the last control's
        {1, {-1, -1, 50, 0}, {10, 10, 50, 20}},    // -1 keeps a coordinate, 0 a size
        {0, {5, -1, 30, 10}, {15, 10, 30, 10}},    // relative
        {2, {0, -1, -1, -1}, {110, 10, 100, 20}},  // cells: from the far corner
        {2, {5, 5, 60, 30}, {115, 35, 60, 30}},
    };
    for (const PlaceCase& c : cases) {
        Rect next = last;
        PlaceNext(next, c.mode, c.given);
        EXPECT_EQ(next, c.expected) << "mode " << c.mode << " left " << c.given.left;
    }
}

struct DockCase {
    uint32_t docking;
    Rect expected;  // of the control at (120, 60, 40, 20) when 200 x 100 becomes 400 x 200
};

TEST(GuiLayout, DocksOnResize) {
    const Rect ref{120, 60, 40, 20};
    const DockCase cases[] = {
        {0, {240, 120, 80, 40}},
        {kDockAuto, {240, 120, 80, 40}},
        {kFixedWidth | kKeepLeft, {120, 120, 40, 40}},
        {kKeepLeft | kKeepRight, {120, 120, 240, 40}},     // both edges keep their distance
        {kKeepRight, {280, 120, 80, 40}},                  // the right edge keeps its distance
        {kFixedWidth | kCenterH, {220, 120, 40, 40}},      // keeps its offset from the centre
        {kFixedWidth, {280, 120, 40, 40}},                 // in the right half: from the right edge
        {kFixedHeight | kKeepBottom, {240, 160, 80, 20}},
        {kKeepTop | kKeepBottom, {240, 60, 80, 120}},
        {kFixedHeight | kCenterV, {240, 110, 80, 20}},
    };
    for (const DockCase& c : cases)
        EXPECT_EQ(LayoutFromReference(ref, 400, 200, 200, 100, c.docking), c.expected) << "docking " << c.docking;
}

// The reference recorded from a control's rectangle in a resized window is
// the one that lays it out there again.
TEST(GuiLayout, ReferenceIsTheInverseOfTheLayout) {
    const uint32_t dockings[] = {
        0, kDockAuto, kFixedWidth | kKeepLeft, kKeepLeft | kKeepRight, kKeepRight, kFixedWidth | kCenterH,
        kFixedWidth, kFixedWidth | kKeepRight, kFixedHeight | kKeepBottom, kKeepTop | kKeepBottom,
        kFixedHeight | kCenterV, kFixedHeight, kFixedWidth | kFixedHeight | kCenterH | kCenterV,
    };
    const Rect refs[] = {{120, 60, 40, 20}, {20, 10, 60, 30}, {150, 70, 30, 10}};
    for (uint32_t docking : dockings) {
        for (const Rect& ref : refs) {
            Rect actual = LayoutFromReference(ref, 400, 200, 200, 100, docking);
            EXPECT_EQ(ReferenceFromActual(actual, 400, 200, 200, 100, docking), ref)
                << "docking " << docking << " at " << ref.left << "," << ref.top;
        }
    }
}

TEST(GuiLayout, ReferenceOfAnEmptyClientArea) {
    // A client area of 0 counts as the reference size.
    EXPECT_EQ(ReferenceFromActual({10, 20, 30, 40}, 0, 0, 200, 100, 0), (Rect{10, 20, 30, 40}));
    EXPECT_EQ(ReferenceFromActual({10, 20, 30, 40}, 0, 0, 0, 0, 0), (Rect{0, 0, 0, 0}));
}

TEST(GuiLayout, SwapsColourBytes) {
    EXPECT_EQ(SystemColour(0x00FF00), 0x00FF00);
    EXPECT_EQ(SystemColour(0xFF0000), 0x0000FF);
    EXPECT_EQ(SystemColour(0x123456), 0x563412);
    EXPECT_EQ(SystemColour(0), 0);
    EXPECT_EQ(SystemColour(-1), -1);
}

}  // namespace
