#include "automation/control_search.h"

#include <algorithm>
#include <string>

#include "automation/control_criteria.h"
#include "automation/remote_memory.h"
#include "automation/window_search.h"
#include "interp/interpreter.h"
#include "platform/win32/wide_text.h"

namespace korvex {

namespace {

using platform::AsUtf16;

// One enumerated control, its facts read when the test first asks for them.
class ControlHandleFacts : public ControlFacts {
public:
    ControlHandleFacts(HWND control, UINT nameMessage) : control_(control), nameMessage_(nameMessage) {}

    std::u16string_view ClassName() override {
        if (!classRead_) className_ = ClassNameOf(control_), classRead_ = true;
        return AsUtf16(className_);
    }
    std::u16string_view Text() override {
        if (!textRead_) {
            wchar_t buffer[1024];
            const int length = GetWindowTextW(control_, buffer, 1024);
            text_.assign(buffer, length > 0 ? length : 0);
            textRead_ = true;
        }
        return AsUtf16(text_);
    }
    int32_t Id() override { return GetDlgCtrlID(control_); }
    Rect Bounds() override {
        RECT r{};
        GetWindowRect(control_, &r);
        POINT corner{r.left, r.top};
        ScreenToClient(GetParent(control_), &corner);
        return {corner.x, corner.y, r.right - r.left, r.bottom - r.top};
    }
    // Control frameworks answer the registered message with the name into a
    // buffer of the caller's, which must live in the control's process.
    std::u16string_view Name() override {
        if (nameRead_) return AsUtf16(name_);
        nameRead_ = true;
        constexpr size_t kUnits = 257;
        RemoteMemory memory(control_);
        const uint64_t buffer = memory.Allocate(kUnits * sizeof(wchar_t));
        DWORD_PTR answer = 0;
        if (!buffer || !SendMessageTimeoutW(control_, nameMessage_, kUnits, static_cast<LPARAM>(buffer),
                                            SMTO_ABORTIFHUNG, 5000, &answer) ||
            answer == 0)
            return {};
        if (!memory.ReadText(buffer, kUnits, name_)) name_.clear();
        name_.resize(std::min<size_t>(name_.size(), kUnits - 1));
        return AsUtf16(name_);
    }

private:
    HWND control_;
    UINT nameMessage_;
    bool classRead_ = false, textRead_ = false, nameRead_ = false;
    std::wstring className_, text_, name_;
};

}  // namespace

ControlSearch::ControlSearch() : controlNameMessage_(RegisterWindowMessageW(L"WM_GETCONTROLNAME")) {}

ControlSearch& ControlSearch::Of(Interpreter& interp) { return interp.Tables().Get<ControlSearch>(); }

HWND ControlSearch::Resolve(Interpreter& interp, const ArgumentList& arguments) {
    HWND window = FindTargetWindow(interp, arguments);
    if (!window) return nullptr;
    return Resolve(interp, window, arguments.size() > 2 ? arguments[2] : Variant(Text()));
}

HWND ControlSearch::Resolve(Interpreter& interp, HWND window, const Variant& control) {
    switch (control.Type()) {
        case VariantType::Ptr: {
            // A handle the script kept may name a window that is gone.
            HWND handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(control.ToPointer()));
            return IsWindow(handle) ? handle : nullptr;
        }
        case VariantType::String:
        case VariantType::Int32:
        case VariantType::Int64:
        case VariantType::Double: break;
        default: return nullptr;
    }
    if (!control.IsTrue()) {
        HWND focused = FocusedControl(window);
        return focused ? focused : window;
    }
    if (control.Type() != VariantType::String) {
        const int32_t id = control.ToInt32();
        HWND found = nullptr;
        ForEachDescendant(window, [&](HWND child) {
            if (GetDlgCtrlID(child) == id) found = child;
            return found == nullptr;
        });
        return found;
    }
    return FindByText(interp, window, control.ToText());
}

HWND ControlSearch::FindByText(Interpreter& interp, HWND window, const Text& control) {
    ControlCriteria criteria;
    if (!BuildControlCriteria(control, interp.Tables(), criteria)) return nullptr;
    auto scan = [&] {
        ControlTest test(criteria);
        HWND found = nullptr;
        ForEachDescendant(window, [&](HWND child) {
            ControlHandleFacts facts(child, controlNameMessage_);
            if (test.Matches(facts)) found = child;
            return found == nullptr;
        });
        return found;
    };
    HWND found = scan();
    if (!found && criteria.bits == kControlByClassNN) {
        UseClassNNAsText(criteria);
        found = scan();
    }
    return found;
}

void ControlFailed(Interpreter& interp, Variant& result, const Variant& failed) {
    result = failed;
    if (interp.TopFrame().error == 0) interp.SetErrorValue(1);
}

void CommandFailed(Interpreter& interp, Variant& result) {
    if (result.Type() != VariantType::String) result.SetInt32(0);
    interp.SetErrorValue(1);
}

HWND FocusedControl(HWND window) {
    HWND focused;
    {
        AttachedInput input(window);
        focused = GetFocus();
    }
    for (HWND up = focused; up; up = GetParent(up))
        if (GetParent(up) == window) return focused;
    return nullptr;
}

std::wstring ClassNNOfControl(HWND window, HWND control) {
    const std::wstring className = ClassNameOf(control);
    int32_t number = 0;
    ForEachDescendant(window, [&](HWND child) {
        if (ClassNameOf(child) == className) ++number;
        return child != control;
    });
    const Text classNN = ClassNNOf(AsUtf16(className), number);
    return std::wstring(platform::AsWide(classNN.view()));
}

AttachedInput::AttachedInput(HWND window) {
    self_ = GetCurrentThreadId();
    other_ = GetWindowThreadProcessId(window, nullptr);
    attached_ = other_ != 0 && other_ != self_ && !IsHungWindow(window) && AttachThreadInput(self_, other_, TRUE);
}

AttachedInput::~AttachedInput() {
    if (attached_) AttachThreadInput(self_, other_, FALSE);
}

void PostClicks(HWND control, MouseButton button, int32_t clicks, int32_t x, int32_t y) {
    struct Messages {
        UINT down, doubleClick, up;
        WPARAM flag;
    };
    static constexpr Messages kMessages[] = {
        {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP, MK_LBUTTON},
        {WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_RBUTTONUP, MK_RBUTTON},
        {WM_MBUTTONDOWN, WM_MBUTTONDBLCLK, WM_MBUTTONUP, MK_MBUTTON},
    };
    const Messages& m = kMessages[static_cast<int>(button)];
    const LPARAM at = static_cast<LPARAM>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
    for (int32_t i = 1; i <= clicks; ++i) {
        // A full queue, or a control that went away, takes no more clicks.
        if (!PostMessageW(control, i % 2 == 1 ? m.down : m.doubleClick, m.flag, at)) break;
        Sleep(0);
        PostMessageW(control, m.up, 0, at);
        Sleep(0);
    }
}

POINT ControlMiddle(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    return {(r.right - r.left) / 2, (r.bottom - r.top) / 2};
}

}  // namespace korvex
