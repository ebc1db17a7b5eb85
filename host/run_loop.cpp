// The Windows run-loop host, PreciseDelay and the clean-up after the run.
#include "host/run_loop.h"

#include <mmsystem.h>

#include "host/main_window.h"
#include "interp/interpreter.h"

namespace korvex {

// Returns false only when WM_QUIT is taken; any messages queued behind it stay unread.
bool WindowsRunLoopHost::PumpMessages(Interpreter& interp) {
    uint32_t tick = GetTickCount();
    // Skips the queue while the tick count has not moved since the last read and no wait has asked
    // for one. For example, many lines run within one tick value cost a single look at the queue.
    if (!pumpDue_ && tick == lastPumpTick_) return true;
    lastPumpTick_ = tick;
    pumpDue_ = false;
    MessageFilters& filters = interp.Tables().Get<MessageFilters>();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) return false;
        // A message a filter takes is neither translated nor dispatched.
        if (filters.Take(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

bool MessageFilters::Take(MSG& message) {
    for (MessageFilter* filter : filters_) {
        if (filter->Take(message)) return true;
    }
    return false;
}

void WindowsRunLoopHost::Sleep(uint32_t milliseconds) {
    ::Sleep(milliseconds);
    // Marks the queue due, so the next pump reads it even within the same tick.
    pumpDue_ = true;
}

uint32_t WindowsRunLoopHost::Now() { return timeGetTime(); }

void WindowsRunLoopHost::StopTransfers(Interpreter& interp) { interp.Tables().Get<TransferStops>().StopAll(interp); }

void WindowsRunLoopHost::EndRun(Interpreter& interp) {
    // Releases any window left locked by LockWindowUpdate before the main window goes.
    LockWindowUpdate(nullptr);
    MainWindow::Of(interp).Destroy();
}

void PreciseDelay(int32_t milliseconds) {
    if (milliseconds < 0) return;
    if (milliseconds >= 15) {
        ::Sleep(static_cast<DWORD>(milliseconds));
        return;
    }
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    // For example, a frequency of 10,000,000 and 5 ms give 50,000 counter ticks. At 0 ms the loop
    // still runs once, yielding with Sleep(0).
    const int64_t ticks = frequency.QuadPart * milliseconds / 1000;
    do {
        ::Sleep(0);
        QueryPerformanceCounter(&now);
    } while (now.QuadPart - start.QuadPart < ticks);
}

void TearDownRun(Interpreter& interp) {
    interp.ReleaseScriptValues();
    interp.Tables().TearDown();
    // Closes every MCI device the process still has open, after the tables are gone.
    mciSendStringW(L"close all", nullptr, 0, nullptr);
}

}  // namespace korvex
