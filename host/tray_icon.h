// The tray icon of the main window: its icons (normal, custom, pause,
// blank), whether it shows and flashes, its tooltip, and its menu with the
// two items of our own, pause and exit. The script's own menu items are
// added to Menu() by the GUI's tray items, which receive the clicks on the
// icon and the commands of their items through a TrayItemHandler.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdint>

#include "interp/process_tables.h"
#include "value/text.h"

namespace korvex {

class Interpreter;

// The icon's notifications come to the main window as this message.
inline constexpr UINT kTrayNotifyMessage = WM_USER + 1;
// The timer that flashes the icon and keeps the tooltip current.
inline constexpr UINT_PTR kTrayTimerId = 1;

// Command ids of the tray menu. The script's items take ids from
// kFirstScriptItemId upward.
enum TrayCommand : UINT {
    kTrayExitItem = 3,
    kTrayPauseItem = 4,
    kTraySeparatorBeforePause = 5,
    kTraySeparatorBeforeExit = 6,
    kFirstScriptItemId = 7,
};

// Tray event ids handed to the script's tray events.
enum TrayEventId : int32_t {
    kTrayEventShown = -3,
    kTrayEventHidden = -4,
    kTrayEventFlashing = -5,
    kTrayEventFlashingStopped = -6,
    kTrayEventPrimaryDown = -7,
    kTrayEventPrimaryUp = -8,
    kTrayEventSecondaryDown = -9,
    kTrayEventSecondaryUp = -10,
    kTrayEventMouseOver = -11,
    kTrayEventPrimaryDouble = -13,
    kTrayEventSecondaryDouble = -14,
};

// The script's tray items (the GUI's part).
class TrayItemHandler {
public:
    virtual ~TrayItemHandler() = default;
    // The icon changed state, or the mouse did something on it.
    virtual void Event(Interpreter& interp, int32_t trayEventId) = 0;
    // The script's item `id` was chosen (not while the script is paused).
    virtual void ItemChosen(Interpreter& interp, UINT id) = 0;
};

// Where an icon comes from: a file and its index as scripts give them, or
// nothing (the default).
struct IconSource {
    Text file;  // empty: the default
    int32_t index = 0;
};

class TrayIcon : public ProcessTable {
public:
    static TrayIcon& Of(Interpreter& interp);
    ~TrayIcon() override;

    // Ties the icon to the main window (made just before) and shows it
    // unless `show` is false. `name` is what the tooltip shows by default.
    void Start(Interpreter& interp, HWND window, const Text& name, bool show);
    HMENU Menu() const { return menu_; }
    void SetItemHandler(TrayItemHandler* handler) { handler_ = handler; }

    bool Shown() const;
    bool Flashing() const;
    // Adds the icon, or sets it again when it is shown.
    void Add();
    void Remove();
    void RefreshTooltip();
    void SetCustomIcon(const IconSource& source);
    void SetPauseIcon(const IconSource& source);
    void SetFlashing(bool on);
    // False when the icon is not shown or the tooltip is the debug one.
    bool SetCustomTooltip(std::u16string_view text);
    void ClearCustomTooltip();
    void SetClickMask(int32_t mask) { clickMask_ = mask; }
    void ShowBalloon(std::u16string_view title, std::u16string_view text, uint32_t milliseconds, uint32_t flags);
    void QueueEvent(int32_t trayEventId);

    // What the main window hands over.
    void TimerStep();
    void Notification(LPARAM mouseMessage);
    // True when `id` was a command of the tray menu.
    bool Command(UINT id);
    void ShellRestarted();
    void WindowDestroyed();

private:
    // The record naming our icon to the shell, with `flags` to fill in.
    NOTIFYICONDATAW IconData(UINT flags) const;
    void SetIcon(HICON icon);
    HICON CurrentIcon() const;
    void OpenMenu();
    bool PrepareMenu();
    void ChooseDefaultItem();

    Interpreter* interp_ = nullptr;
    HWND window_ = nullptr;
    HMENU menu_ = nullptr;
    TrayItemHandler* handler_ = nullptr;
    Text name_;
    Text customTooltip_;
    HICON defaultIcon_ = nullptr;  // the executable's: shared, never destroyed
    HICON blankIcon_ = nullptr;
    HICON builtinPauseIcon_ = nullptr;
    HICON customIcon_ = nullptr;   // ours when customOwned_
    bool customOwned_ = false;
    HICON pauseIcon_ = nullptr;    // ours when pauseOwned_
    bool pauseOwned_ = false;
    bool alternateShowing_ = false;  // the pause or blank icon is what shows
    int32_t clickMask_ = 9;
};

// The tray's part of the run before its first line: Opt("TrayIconHide").
void InstallTrayIcon(Interpreter& interp);

}  // namespace korvex
