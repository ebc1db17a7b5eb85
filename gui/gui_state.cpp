/*
 * Implements the process-wide GUI state. The single live instance is published through a
 * file-scope pointer for the window procedure. Windows are looked up by index or through the index
 * stored in a handle's user-data word. Control ids come from the shared id table and are resolved
 * back from handles with a one-entry cache. Solid brushes are shared by colour and carry use
 * counts. FreeControl must run before an id is reused, because it clears the cache and the
 * last-control record.
 */
#include "gui/gui_state.h"

#include "gui/gui_window.h"
#include "interp/interpreter.h"

namespace korvex::gui {

namespace {
// Set by the constructor and cleared by the destructor; a second GuiState would replace it.
GuiState* instance = nullptr;
}

int32_t GuiWindow::ReferenceHeight() const {
    return baseClientHeight - (menuBar ? GetSystemMetrics(SM_CYMENU) : 0);
}

GuiState::GuiState() {
    instance = this;
    wchar_t swapped[8] = {};
    DWORD size = sizeof swapped;
    // The size is in bytes. A failed read, or any value other than "1", keeps the default buttons
    // that SampleMouse polls.
    if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Mouse", L"SwapMouseButtons", RRF_RT_REG_SZ, nullptr, swapped,
                     &size) == ERROR_SUCCESS &&
        wcscmp(swapped, L"1") == 0) {
        primaryButton = VK_RBUTTON;
        secondaryButton = VK_LBUTTON;
    }
}

GuiState::~GuiState() {
    // Each destruction runs the window's clean-up from its destroy message.
    for (size_t i = windows.size(); i-- > 0;) {
        // DestroyWindow runs ForgetWindow, which empties slots and drops trailing empty ones, so
        // the vector can shrink under the loop and the bound is checked again.
        if (i < windows.size() && windows[i]) DestroyWindow(windows[i]->hwnd);
    }
    // Brushes are deleted here whatever their use count.
    for (const CachedBrush& cached : brushes_) DeleteObject(cached.brush);
    if (mouseTimer) KillTimer(nullptr, mouseTimer);
    instance = nullptr;
}

GuiState* GuiState::Instance() { return instance; }

GuiWindow* GuiState::Window(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= windows.size()) return nullptr;
    return windows[static_cast<size_t>(index)].get();
}

int32_t GuiState::FindWindowIndex(HWND hwnd) const {
    if (!hwnd) return -1;
    LONG_PTR index = GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    // Stale or foreign user data is rejected twice: by its range and by requiring the slot's
    // handle to be this very window.
    if (index < 0 || index > INT32_MAX) return -1;
    GuiWindow* window = Window(static_cast<int32_t>(index));
    return window && window->hwnd == hwnd ? static_cast<int32_t>(index) : -1;
}

GuiControl* GuiState::FindControl(int32_t& id) const {
    // The resolved id is written back through the reference for the caller.
    if (id == -1) id = lastControl;
    GuiControl* control = controls.Get(id);
    // A control whose window slot is empty counts as missing.
    return control && Window(control->window) ? control : nullptr;
}

int32_t GuiState::FindControlByHandle(HWND hwnd) {
    if (!hwnd) return -1;
    // The cached hit counts only while its slot still holds a control of
    // that very window.
    if (GuiControl* cached = controls.Get(cachedId_); cached && cachedHandle_ == hwnd && cached->hwnd == hwnd)
        return cachedId_;
    // On a cache miss, a linear scan over every id up to the highest one; the hit is cached.
    for (int32_t id = kFirstControlId; id <= controls.Highest(); ++id) {
        GuiControl* control = controls.Get(id);
        if (control && control->hwnd == hwnd) {
            cachedId_ = id;
            cachedHandle_ = hwnd;
            return id;
        }
    }
    return -1;
}

int32_t GuiState::AllocateControl(int32_t window) {
    int32_t id = controls.Allocate();
    // A negative id means the table is full, and nothing is touched.
    if (id >= 0) controls.Get(id)->window = window;
    return id;
}

void GuiState::FreeControl(int32_t id) {
    GuiControl* control = controls.Get(id);
    if (!control) return;
    if (control->bitmap) DeleteObject(control->bitmap);
    if (control->icon) DestroyIcon(control->icon);
    if (control->font) DeleteObject(control->font);
    if (control->tooltip) DestroyWindow(control->tooltip);
    // Cleared so the cache never names a freed id.
    if (cachedId_ == id) {
        cachedId_ = -1;
        cachedHandle_ = nullptr;
    }
    if (lastControl == id) lastControl = lastControlWindow = -1;
    controls.Free(id);
}

HBRUSH GuiState::BrushFor(COLORREF colour, int32_t uses) {
    for (CachedBrush& cached : brushes_) {
        // A colour already cached reuses its brush; uses 0 only looks it up, and such a brush
        // stays cached until a release or the destructor.
        if (cached.colour == colour) {
            cached.uses += uses;
            return cached.brush;
        }
    }
    HBRUSH brush = CreateSolidBrush(colour);
    if (brush) brushes_.push_back({colour, uses, brush});
    return brush;
}

void GuiState::ReleaseBrush(COLORREF colour) {
    for (size_t i = 0; i < brushes_.size(); ++i) {
        if (brushes_[i].colour != colour) continue;
        // A colour not cached is ignored. At a count of zero or below, the brush is deleted and
        // removed, so a brush only ever fetched with uses 0 goes on its first release.
        if (--brushes_[i].uses <= 0) {
            DeleteObject(brushes_[i].brush);
            brushes_.erase(brushes_.begin() + static_cast<ptrdiff_t>(i));
        }
        return;
    }
}

GuiState& Gui(Interpreter& interp) {
    GuiState& gui = interp.Tables().Get<GuiState>();
    // Refreshed on every fetch, so code reaching the state through Instance can use the
    // interpreter.
    gui.interp = &interp;
    return gui;
}

GuiWindow* WindowArgument(GuiState& gui, const ArgumentList& arguments, size_t index) {
    if (Given(arguments, index))
        gui.currentWindow = gui.FindWindowIndex(reinterpret_cast<HWND>(arguments[index].ToPointer()));
    return gui.Current();
}

}  // namespace korvex::gui
