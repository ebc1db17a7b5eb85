// The main window: one hidden top-level window per run, of the class
// "Korvex v3", with a read-only edit child. It receives the hot keys, the
// tray icon's notifications and menu commands, the tray's timer, the close
// request and the end of the session, and owns the error boxes. It is made
// before the first line and destroyed when the outermost run loop ends.
#pragma once

#include <windows.h>

#include "interp/process_tables.h"

namespace korvex {

class Interpreter;

// The icon resources of the executable.
inline constexpr int kMainIconId = 99;
inline constexpr int kBlankIconId = 162;
inline constexpr int kPauseIconId = 164;

class MainWindow : public ProcessTable {
public:
    static MainWindow& Of(Interpreter& interp);
    ~MainWindow() override;

    // Registers the class and creates the hidden window; false when the
    // system refused (the run goes on without it).
    bool Create(Interpreter& interp);
    HWND Handle() const { return window_; }
    // Destroys the window and takes the messages left until the WM_QUIT its
    // destruction posts.
    void Destroy();

private:
    HWND window_ = nullptr;
};

}  // namespace korvex
