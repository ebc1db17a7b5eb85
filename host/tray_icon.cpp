// The tray icon, its tooltip, its flashing and its menu.
#include "host/tray_icon.h"

#include <shellapi.h>

#include <algorithm>
#include <iterator>

#include "host/host_macros.h"
#include "host/main_window.h"
#include "host/message_catalogue.h"
#include "interp/interpreter.h"
#include "platform/win32/wide_text.h"
#include "source/line_store.h"

namespace korvex {

namespace {

constexpr UINT kTrayIconId = 1;
// TrayMenuMode bits read here.
constexpr int32_t kNoDefaultItems = 1;
constexpr int32_t kNoDoubleClickDefault = 4;
// The tooltip shows at most 127 units; a custom one is kept to 128.
constexpr size_t kTooltipUnits = 127;
constexpr size_t kCustomTooltipUnits = 128;

// Copies as much of `text` as `destination` holds with its terminator.
template <size_t N>
void CopyCut(wchar_t (&destination)[N], std::u16string_view text) {
    size_t length = std::min(text.size(), N - 1);
    std::copy_n(platform::AsWide(text).data(), length, destination);
    destination[length] = L'\0';
}

// An icon and whether the tray must destroy it (system and resource icons
// are shared).
struct LoadedIcon {
    HICON icon = nullptr;
    bool owned = false;
};

struct NamedIcon {
    std::u16string_view name;  // upper case
    LPCWSTR systemId;
};
const NamedIcon kSystemIcons[] = {
    {u"INFO", IDI_INFORMATION},
    {u"QUESTION", IDI_QUESTION},
    {u"STOP", IDI_ERROR},
    {u"WARNING", IDI_WARNING},
};

// The icon `source` names: "blank" and the system icons by name, else the
// icon of a file chosen by the script's index: -n the n-th icon, 0 and 1 the
// first, any other n the icon whose resource id is n.
LoadedIcon LoadIconSource(const IconSource& source, HICON blank) {
    Text upper = AsciiUpper(source.file.view());
    if (upper == u"BLANK") return {blank, false};
    for (const NamedIcon& named : kSystemIcons)
        if (upper == named.name) return {LoadIconW(nullptr, named.systemId), false};
    int64_t index = source.index;
    int fileIndex = index < 0 ? static_cast<int>(-index - 1) : index <= 1 ? 0 : static_cast<int>(-index);
    HICON small = nullptr, large = nullptr;
    std::wstring file = platform::WideString(source.file.view());
    if (ExtractIconExW(file.c_str(), fileIndex, &large, &small, 1) == 0) return {};
    // The tray shows the small one; the large one is kept only when the file
    // has no small image.
    if (small && large) DestroyIcon(large);
    return {small ? small : large, true};
}

HICON LoadOwnIcon(int id, int size) {
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_SHARED));
}

struct MouseAction {
    UINT message;
    int32_t event;
    int32_t clickBit;  // TraySetClick's bit for it
};
constexpr MouseAction kMouseActions[] = {
    {WM_MOUSEMOVE, kTrayEventMouseOver, 64},      {WM_LBUTTONDOWN, kTrayEventPrimaryDown, 1},
    {WM_LBUTTONUP, kTrayEventPrimaryUp, 2},       {WM_LBUTTONDBLCLK, kTrayEventPrimaryDouble, 4},
    {WM_RBUTTONDOWN, kTrayEventSecondaryDown, 8}, {WM_RBUTTONUP, kTrayEventSecondaryUp, 16},
    {WM_RBUTTONDBLCLK, kTrayEventSecondaryDouble, 32},
};

bool HasItem(HMENU menu, UINT id) { return GetMenuState(menu, id, MF_BYCOMMAND) != static_cast<UINT>(-1); }

}  // namespace

TrayIcon& TrayIcon::Of(Interpreter& interp) {
    // The facts first: the tray still updates them while it is torn down.
    interp.Tables().Get<TrayIconFacts>();
    return interp.Tables().Get<TrayIcon>();
}

TrayIcon::~TrayIcon() {
    Remove();
    if (menu_) DestroyMenu(menu_);
    if (customOwned_) DestroyIcon(customIcon_);
    if (pauseOwned_) DestroyIcon(pauseIcon_);
}

void TrayIcon::Start(Interpreter& interp, HWND window, const Text& name, bool show) {
    interp_ = &interp;
    window_ = window;
    name_ = name;
    if (!menu_) menu_ = CreatePopupMenu();
    int small = GetSystemMetrics(SM_CXSMICON);
    defaultIcon_ = LoadOwnIcon(kMainIconId, small);
    if (!defaultIcon_) defaultIcon_ = LoadIconW(nullptr, IDI_APPLICATION);
    blankIcon_ = LoadOwnIcon(kBlankIconId, small);
    builtinPauseIcon_ = LoadOwnIcon(kPauseIconId, small);
    pauseIcon_ = builtinPauseIcon_;
    if (show) Add();
}

bool TrayIcon::Shown() const { return interp_ && interp_->Tables().Get<TrayIconFacts>().visible; }

bool TrayIcon::Flashing() const { return interp_ && interp_->Tables().Get<TrayIconFacts>().flashing; }

NOTIFYICONDATAW TrayIcon::IconData(UINT flags) const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = kTrayIconId;
    data.uFlags = flags;
    return data;
}

HICON TrayIcon::CurrentIcon() const { return customIcon_ ? customIcon_ : defaultIcon_; }

void TrayIcon::Add() {
    if (!interp_ || !window_) return;
    NOTIFYICONDATAW data = IconData(NIF_MESSAGE | NIF_ICON);
    data.uCallbackMessage = kTrayNotifyMessage;
    data.hIcon = CurrentIcon();
    // Without a notification area the calls fail; the script cannot tell,
    // and the icon counts as shown.
    Shell_NotifyIconW(Shown() ? NIM_MODIFY : NIM_ADD, &data);
    interp_->Tables().Get<TrayIconFacts>().visible = true;
    alternateShowing_ = false;
    RefreshTooltip();
}

void TrayIcon::Remove() {
    if (!Shown()) return;
    NOTIFYICONDATAW data = IconData(0);
    Shell_NotifyIconW(NIM_DELETE, &data);
    interp_->Tables().Get<TrayIconFacts>().visible = false;
}

void TrayIcon::SetIcon(HICON icon) {
    NOTIFYICONDATAW data = IconData(NIF_ICON);
    data.hIcon = icon;
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIcon::RefreshTooltip() {
    if (!Shown()) return;
    Text tip;
    if (interp_->Run().paused) tip.Append(CatalogueMessage(kMsgPausedPrefix));
    if (interp_->Options().trayIconDebug) {
        tip.Append(name_);
        const LineStore* lines = interp_->Host().lines;
        size_t line = interp_->CurrentLine();
        if (lines && lines->HasLine(static_cast<int64_t>(line))) {
            tip.Append(u"\nLine: ");
            tip.Append(lines->LineText(line));
        }
    } else {
        tip.Append(customTooltip_.empty() ? name_ : customTooltip_);
    }
    NOTIFYICONDATAW data = IconData(NIF_TIP);
    CopyCut(data.szTip, tip.view().substr(0, kTooltipUnits));
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIcon::SetCustomIcon(const IconSource& source) {
    LoadedIcon loaded = source.file.empty() ? LoadedIcon{} : LoadIconSource(source, blankIcon_);
    // The icon showing now may be the one replaced: it goes only after the
    // tray shows the new one.
    HICON previous = customOwned_ ? customIcon_ : nullptr;
    customIcon_ = loaded.icon;
    customOwned_ = loaded.owned;
    Add();
    if (previous) DestroyIcon(previous);
}

void TrayIcon::SetPauseIcon(const IconSource& source) {
    LoadedIcon loaded = source.file.empty() ? LoadedIcon{} : LoadIconSource(source, blankIcon_);
    HICON previous = pauseOwned_ ? pauseIcon_ : nullptr;
    pauseIcon_ = loaded.icon ? loaded.icon : builtinPauseIcon_;
    pauseOwned_ = loaded.icon && loaded.owned;
    if (previous) {
        // Not left on show while it is destroyed.
        if (alternateShowing_ && Shown()) SetIcon(CurrentIcon());
        alternateShowing_ = false;
        DestroyIcon(previous);
    }
}

void TrayIcon::SetFlashing(bool on) {
    if (interp_) interp_->Tables().Get<TrayIconFacts>().flashing = on;
}

bool TrayIcon::SetCustomTooltip(std::u16string_view text) {
    if (!Shown() || interp_->Options().trayIconDebug) return false;
    customTooltip_ = Text(text.substr(0, kCustomTooltipUnits));
    RefreshTooltip();
    return true;
}

void TrayIcon::ClearCustomTooltip() {
    customTooltip_.Clear();
    RefreshTooltip();
}

void TrayIcon::ShowBalloon(std::u16string_view title, std::u16string_view text, uint32_t milliseconds,
                           uint32_t flags) {
    NOTIFYICONDATAW data = IconData(NIF_INFO);
    CopyCut(data.szInfoTitle, title);
    CopyCut(data.szInfo, text);
    data.uTimeout = milliseconds;
    data.dwInfoFlags = flags;
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIcon::QueueEvent(int32_t trayEventId) {
    if (handler_) handler_->Event(*interp_, trayEventId);
}

void TrayIcon::TimerStep() {
    if (!interp_) return;
    RefreshTooltip();
    if (!Shown()) return;
    // While paused the pause icon blinks, while flashing the blank one;
    // otherwise the current icon is put back if the other one was showing.
    HICON alternate = interp_->Run().paused ? pauseIcon_ : Flashing() ? blankIcon_ : nullptr;
    if (alternate) {
        alternateShowing_ = !alternateShowing_;
        SetIcon(alternateShowing_ ? alternate : CurrentIcon());
    } else if (alternateShowing_) {
        alternateShowing_ = false;
        SetIcon(CurrentIcon());
    }
}

void TrayIcon::ChooseDefaultItem() {
    int count = GetMenuItemCount(menu_);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_ID | MIIM_STATE | MIIM_SUBMENU;
        if (!GetMenuItemInfoW(menu_, static_cast<UINT>(i), TRUE, &item)) continue;
        if (item.wID >= kFirstScriptItemId && !item.hSubMenu && (item.fState & MFS_DEFAULT)) {
            if (handler_) handler_->ItemChosen(*interp_, item.wID);
            return;
        }
    }
}

void TrayIcon::Notification(LPARAM mouseMessage) {
    if (!interp_) return;
    const auto* action = std::find_if(std::begin(kMouseActions), std::end(kMouseActions),
                                      [&](const MouseAction& a) { return a.message == static_cast<UINT>(mouseMessage); });
    if (action == std::end(kMouseActions)) return;
    if (action->message == WM_LBUTTONDBLCLK && !(interp_->Options().trayMenuMode & kNoDoubleClickDefault))
        ChooseDefaultItem();
    QueueEvent(action->event);
    if ((clickMask_ & action->clickBit) && interp_->Run().trayMenuEnabled) OpenMenu();
}

// Puts our own items at the end of the menu, or takes them out; false when
// the menu is then empty.
bool TrayIcon::PrepareMenu() {
    if (!menu_) return false;
    bool defaults = !(interp_->Options().trayMenuMode & kNoDefaultItems);
    if (!defaults) {
        for (UINT id : {kTraySeparatorBeforePause, kTrayPauseItem, kTraySeparatorBeforeExit, kTrayExitItem})
            DeleteMenu(menu_, id, MF_BYCOMMAND);
    } else if (!HasItem(menu_, kTrayPauseItem)) {
        if (GetMenuItemCount(menu_) > 0) AppendMenuW(menu_, MF_SEPARATOR, kTraySeparatorBeforePause, nullptr);
        AppendMenuW(menu_, MF_STRING, kTrayPauseItem, L"脚本暂停中[&P]");
        AppendMenuW(menu_, MF_SEPARATOR, kTraySeparatorBeforeExit, nullptr);
        AppendMenuW(menu_, MF_STRING, kTrayExitItem, L"退出脚本");
    }
    return GetMenuItemCount(menu_) > 0;
}

void TrayIcon::OpenMenu() {
    if (!PrepareMenu()) return;
    RuntimeOptions& options = interp_->Options();
    if (options.trayMenuMode & kNoDefaultItems) {
        // Nothing in the menu could end the pause.
        options.trayAutoPause = false;
    } else if (options.trayAutoPause) {
        interp_->Run().paused = true;
        CheckMenuItem(menu_, kTrayPauseItem, MF_BYCOMMAND | MF_CHECKED);
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    // Without the foreground the menu would not close when the user clicks
    // elsewhere; the WM_NULL afterwards makes it close at once.
    SetForegroundWindow(window_);
    TrackPopupMenuEx(menu_, TPM_LEFTBUTTON, cursor.x, cursor.y, window_, nullptr);
    PostMessageW(window_, WM_NULL, 0, 0);
    RefreshTooltip();
}

bool TrayIcon::Command(UINT id) {
    if (!interp_ || !menu_) return false;
    RunState& run = interp_->Run();
    if (id == kTrayExitItem) {
        RequestExit(*interp_, kExitByTray);
        return true;
    }
    if (id == kTrayPauseItem) {
        bool checked = !(GetMenuState(menu_, id, MF_BYCOMMAND) & MF_CHECKED);
        CheckMenuItem(menu_, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
        run.paused = checked;
        run.RequestTurn();
        RefreshTooltip();
        // A short rest, so that the click that chose the item is over
        // before the script goes on.
        ::Sleep(500);
        return true;
    }
    if (id < kFirstScriptItemId || !HasItem(menu_, id)) return false;
    if (!run.paused && handler_) handler_->ItemChosen(*interp_, id);
    return true;
}

void TrayIcon::ShellRestarted() {
    if (!Shown()) return;
    Remove();
    Add();
}

void TrayIcon::WindowDestroyed() {
    Remove();
    if (menu_) DestroyMenu(menu_);
    menu_ = nullptr;
}

void InstallTrayIcon(Interpreter& interp) {
    InterpreterHooks& hooks = interp.Hooks();
    hooks.trayIconVisible = [](Interpreter& i) { return TrayIcon::Of(i).Shown(); };
    hooks.showTrayIcon = [](Interpreter& i, bool show) {
        TrayIcon& tray = TrayIcon::Of(i);
        if (show)
            tray.Add();
        else
            tray.Remove();
    };
}

}  // namespace korvex
