// The process-wide state of script-built GUIs: the table of GUI windows,
// the table of controls whose slots are their ids (shared by all windows),
// the current window that the GUI built-ins work on by default, the event
// queue, the registered message handlers and the shared brushes.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gui/control_ids.h"
#include "gui/event_queue.h"
#include "gui/gui_layout.h"
#include "interp/builtin_table.h"
#include "interp/process_tables.h"
#include "value/text.h"
#include "value/variant.h"

namespace korvex {
class Interpreter;
}

namespace korvex::gui {

// The kinds of control, in the order used internally.
enum class ControlType : uint8_t {
    Combo, List, Edit, Input, Group, Date, Pic, Icon, Progress, Avi, Tab, TabItem, ContextMenu, Unused,
    Menu, MenuItem, TreeView, TreeViewItem, Slider, ListView, ListViewItem, Dummy, UpDown, Label, Button,
    Checkbox, Radio, Graphic, MonthCal, Obj,
};

// How a kind's creation treats the window font, placement and size.
enum CreationFlag : uint8_t {
    kIgnoresFont = 1,  // no window font, and GUICtrlSetFont refuses it
    kNotPlaced = 2,    // not placed by coordinates; no docking
    kNoAutoSize = 4,   // no size from its text
};

// The state bits scripts see.
enum ControlState : uint8_t {
    kStateChecked = 1,
    kStateIndeterminate = 2,
    kStateUnchecked = 4,
    kStateDropAccepted = 8,
    kStateShown = 16,
    kStateHidden = 32,
    kStateEnabled = 64,
    kStateDisabled = 128,
};

inline constexpr uint8_t kNoTabPage = 255;

struct GuiControl {
    HWND hwnd = nullptr;  // items and menus: the owning control
    int32_t window = -1;  // index of the owning window
    HMENU menu = nullptr; // a menu's own; a context menu attached to the control
    Text eventFunction;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;
    HICON icon = nullptr;
    HWND tooltip = nullptr;
    Variant data;
    int32_t bkColour = -1;  // -1 default, -2 transparent
    int32_t textColour = -1;
    int16_t cursorId = -1;  // -1: the window's
    uint16_t resizing = 0;  // Docking bits
    Rect ref;               // the rectangle in the window's reference client size
    ControlType type = ControlType::Dummy;
    uint8_t creationFlags = 0;
    uint8_t tabPage = kNoTabPage;
    uint8_t state = kStateShown | kStateEnabled;
};

struct GuiWindow {
    HWND hwnd = nullptr;
    int32_t index = -1;
    HWND parent = nullptr;
    uint32_t mdiMark = 0;  // 0x40 on an MDI child, 0x80000000 on its parent
    int32_t cursorId = 2;
    bool cursorOverride = false;
    bool controlCursors = false;  // a control has been given a cursor of its own
    HACCEL accelerators = nullptr;
    int32_t focusedControl = -1;
    Text helpCommand;
    bool visible = false;
    bool locked = false;
    bool firstShowPending = true;
    int32_t originX = 0, originY = 0;
    int32_t baseClientWidth = 0, baseClientHeight = 0;
    int32_t layoutWidth = 0, layoutHeight = 0;  // the client size the controls were last laid out for
    int32_t bkColour = -1;  // system colour, -1: button face
    int32_t defCtrlColour = -1, defCtrlBkColour = -1;
    Rect next;  // the last control placed
    bool groupStarted = false;
    bool radioTabStopGiven = false;
    Text fontName;
    int32_t fontSize10 = 85, fontWeight = 400, fontAttributes = 0, fontQuality = 2;
    std::array<Text, 14> eventFunctions;  // window events -13 .. 0
    HICON smallIcon = nullptr, bigIcon = nullptr;
    POINT cursorScreen{}, cursorClient{};
    bool primaryDown = false, secondaryDown = false;
    bool resized = false;
    bool notInMenuLoop = true;
    bool menuBar = false;
    int32_t editSelStart = -1, editSelEnd = -1;
    int32_t pendingChange = 0;  // an edit whose change event is still due
    HWND tab = nullptr;         // the window's one tab control
    int32_t shownTabPage = -1;

    Text& EventFunction(int32_t windowEvent) { return eventFunctions[static_cast<size_t>(windowEvent + 13)]; }
    // The reference client height: the menu bar does not count.
    int32_t ReferenceHeight() const;
};

class GuiState : public ProcessTable {
public:
    GuiState();
    ~GuiState() override;

    // The run's state for the window procedure; nullptr outside a run.
    static GuiState* Instance();

    Interpreter* interp = nullptr;

    std::vector<std::unique_ptr<GuiWindow>> windows;  // a window's index is its slot
    int32_t windowCount = 0;
    int32_t currentWindow = -1;
    ControlIds<GuiControl> controls;
    int32_t lastControl = -1, lastControlWindow = -1;
    int32_t accelWindow = -1;
    UINT_PTR mouseTimer = 0;
    int32_t primaryButton = VK_LBUTTON, secondaryButton = VK_RBUTTON;
    EventQueue events;
    bool eventFunctionRunning = false;

    // GUIRegisterMsg: one function per message id, with the running guard.
    struct RegisteredMessage {
        UINT message;
        Text function;
    };
    std::vector<RegisteredMessage> registeredMessages;
    int64_t runningMessage = -1;
    bool inHandler = false;

    GuiWindow* Window(int32_t index) const;
    GuiWindow* Current() const { return Window(currentWindow); }
    // The index of a GUI window, from its user-data word, checked; -1 otherwise.
    int32_t FindWindowIndex(HWND hwnd) const;
    // The control with this id (-1: the last created one) whose window is live;
    // `id` becomes the real id.
    GuiControl* FindControl(int32_t& id) const;
    // The id of the control whose window this is; -1 when none.
    int32_t FindControlByHandle(HWND hwnd);
    // A new control of `window`; -1 when every id is taken.
    int32_t AllocateControl(int32_t window);
    // Deletes what the control owns and frees its id.
    void FreeControl(int32_t id);

    // A shared solid brush of `colour`, its use count raised by `uses`.
    HBRUSH BrushFor(COLORREF colour, int32_t uses);
    void ReleaseBrush(COLORREF colour);

private:
    struct CachedBrush {
        COLORREF colour;
        int32_t uses;
        HBRUSH brush;
    };
    std::vector<CachedBrush> brushes_;
    int32_t cachedId_ = -1;  // FindControlByHandle's last hit
    HWND cachedHandle_ = nullptr;
};

// The run's GUI state, made on first use.
GuiState& Gui(Interpreter& interp);

// The common prologue of the window built-ins: with a handle given at
// `index`, the window it names becomes current (none when it names no GUI
// window); without one, the current window. nullptr when there is none.
GuiWindow* WindowArgument(GuiState& gui, const ArgumentList& arguments, size_t index);

}  // namespace korvex::gui
