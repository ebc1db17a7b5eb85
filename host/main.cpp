// Process entry of korvex.exe.
#include <windows.h>

#include <new>

#include "host/startup.h"
#include "platform/win32/wide_text.h"

namespace {
[[noreturn]] void OutOfMemory() {
    MessageBoxW(nullptr, L"Error allocating memory.", L"Korvex", MB_ICONERROR);
    ExitProcess(1);
}
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR parameters, int) {
    // Every allocation failure, in our code or the C++ runtime, ends here.
    std::set_new_handler(OutOfMemory);
    try {
        return korvex::RunProcess(instance, korvex::platform::AsUtf16(parameters ? parameters : L""));
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
}
