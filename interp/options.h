// The run-time options: RuntimeOptions holds the current value of each (the
// code that uses an option reads its field directly), and the OptionTable
// in options.cpp gives each option's name, field, kind, default and allowed
// values, which OPT / KORVEXSETOPTION work through.
#pragma once

#include <cstdint>

namespace korvex {

struct RuntimeOptions {
    RuntimeOptions();  // every option at its default

    int32_t caretCoordMode = 0;
    bool expandEnvStrings = false;
    bool expandVarStrings = false;
    bool guiCloseOnEsc = false;
    int32_t guiCoordMode = 0;
    char16_t guiDataSeparatorChar = 0;
    int32_t guiEventOptions = 0;
    bool guiOnEventMode = false;
    int32_t guiResizeMode = 0;
    int32_t mouseClickDelay = 0;
    int32_t mouseClickDownDelay = 0;
    int32_t mouseClickDragDelay = 0;
    int32_t mouseCoordMode = 0;
    bool mustDeclareVars = false;
    int32_t pixelCoordMode = 0;
    bool sendAttachMode = false;
    bool sendCapsLockMode = false;
    int32_t sendKeyDelay = 0;
    int32_t sendKeyDownDelay = 0;
    bool setExitCode = false;  // runtime errors exit with Interpreter::kErrorExitCodeBase + id
    int32_t tcpTimeout = 0;
    bool trayAutoPause = false;
    bool trayIconDebug = false;
    // Bit 1: no default tray items; 2: no automatic check of clicked items;
    // 4: double click does not run the default item; 8: no automatic check
    // of radio items. Whether the icon is hidden is the host's to know.
    int32_t trayMenuMode = 0;
    bool trayOnEventMode = false;
    bool winDetectHiddenText = false;
    bool winSearchChildren = false;
    int32_t winTextMatchMode = 0;
    int32_t winTitleMatchMode = 0;  // 1 to 4, or -1 to -4
    int32_t winWaitDelay = 0;
};

}  // namespace korvex
