// CONTROLCOMMAND: one command on a control, named by its second argument:
// states (ISVISIBLE, ISENABLED, ISCHECKED), buttons (CHECK, UNCHECK), tabs,
// list and combo boxes, edits, and SENDCOMMANDID.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <string_view>

#include "automation/control_search.h"
#include "automation/window_search.h"
#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "platform/win32/wide_text.h"

namespace korvex {

namespace {

using platform::AsUtf16;
using platform::AsWide;
using platform::WideString;

// What a command reads: the control and its option (empty when absent).
struct Command {
    HWND control;
    const Variant& option;
    Variant& result;
};

// A command answers false when it failed.
using CommandHandler = bool (*)(Command& c);

LRESULT Send(HWND control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageW(control, message, wParam, lParam);
}

void SetWide(Variant& result, std::wstring_view text) { result.SetText(AsUtf16(text)); }

// ---- states and buttons -------------------------------------------------------

bool IsVisibleCommand(Command& c) {
    c.result.SetInt32(IsWindowVisible(c.control) ? 1 : 0);
    return true;
}

bool IsEnabledCommand(Command& c) {
    c.result.SetInt32(IsWindowEnabled(c.control) ? 1 : 0);
    return true;
}

bool IsCheckedCommand(Command& c) {
    c.result.SetInt32(Send(c.control, BM_GETCHECK) == BST_CHECKED ? 1 : 0);
    return true;
}

// The button is clicked rather than set, so that it does what a user's click
// does (a radio button clears its group, the owner hears of it).
bool SetChecked(Command& c, bool checked) {
    if ((Send(c.control, BM_GETCHECK) == BST_CHECKED) != checked) {
        const POINT middle = ControlMiddle(c.control);
        PostClicks(c.control, MouseButton::Left, 1, middle.x, middle.y);
    }
    return true;
}

bool CheckCommand(Command& c) { return SetChecked(c, true); }
bool UncheckCommand(Command& c) { return SetChecked(c, false); }

bool SendCommandIdCommand(Command& c) {
    HWND parent = GetWindowLongPtrW(c.control, GWL_STYLE) & WS_POPUP ? nullptr : GetParent(c.control);
    if (parent) Send(parent, WM_COMMAND, static_cast<WPARAM>(c.option.ToInt32()), reinterpret_cast<LPARAM>(c.control));
    return true;
}

// ---- tabs and drop-downs ------------------------------------------------------

bool PressArrow(Command& c, UINT vk) {
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
    AttachedInput input(c.control);
    PostMessageW(c.control, WM_KEYDOWN, vk, scan | 1);
    Sleep(0);
    PostMessageW(c.control, WM_KEYUP, vk, scan | static_cast<LPARAM>(0xC0000001));
    Sleep(0);
    return true;
}

bool TabLeftCommand(Command& c) { return PressArrow(c, VK_LEFT); }
bool TabRightCommand(Command& c) { return PressArrow(c, VK_RIGHT); }

bool CurrentTabCommand(Command& c) {
    const LRESULT index = Send(c.control, TCM_GETCURSEL);
    if (index < 0) return false;
    c.result.SetInt32(static_cast<int32_t>(index + 1));
    return true;
}

bool ShowDropDownCommand(Command& c) { return Send(c.control, CB_SHOWDROPDOWN, TRUE) != 0; }
bool HideDropDownCommand(Command& c) { return Send(c.control, CB_SHOWDROPDOWN, FALSE) != 0; }

// ---- list and combo boxes -----------------------------------------------------

struct ListMessages {
    UINT addString, deleteString, findStringExact, setCurSel, getCurSel, getTextLength, getText, selectString;
    WORD selectionChanged, confirmed;  // the notifications a user's choice sends
};

constexpr ListMessages kComboBox = {CB_ADDSTRING,  CB_DELETESTRING,    CB_FINDSTRINGEXACT, CB_SETCURSEL,
                                    CB_GETCURSEL,  CB_GETLBTEXTLEN,    CB_GETLBTEXT,       CB_SELECTSTRING,
                                    CBN_SELCHANGE, CBN_SELENDOK};
constexpr ListMessages kListBox = {LB_ADDSTRING,  LB_DELETESTRING, LB_FINDSTRINGEXACT, LB_SETCURSEL, LB_GETCURSEL,
                                   LB_GETTEXTLEN, LB_GETTEXT,      LB_SELECTSTRING,    LBN_SELCHANGE, LBN_DBLCLK};

const ListMessages* ListMessagesOf(HWND control) {
    const std::wstring className = ClassNameOf(control);
    if (className.find(L"ComboBox") != std::wstring::npos) return &kComboBox;
    if (className.find(L"ListBox") != std::wstring::npos) return &kListBox;
    return nullptr;
}

// Tells the owner of the choice, as a user's choice would.
void NotifySelection(HWND control, const ListMessages& list) {
    HWND parent = GetParent(control);
    const WPARAM id = static_cast<WORD>(GetDlgCtrlID(control));
    Send(parent, WM_COMMAND, MAKEWPARAM(id, list.selectionChanged), reinterpret_cast<LPARAM>(control));
    Send(parent, WM_COMMAND, MAKEWPARAM(id, list.confirmed), reinterpret_cast<LPARAM>(control));
}

template <bool (*Body)(Command&, const ListMessages&)>
bool ListCommand(Command& c) {
    const ListMessages* list = ListMessagesOf(c.control);
    return list && Body(c, *list);
}

// Lists answer the index of the new item, or the count left after a delete:
// 0 is a success (the first item, or the last one gone); errors are negative.
bool AddString(Command& c, const ListMessages& list) {
    const std::wstring text = WideString(c.option.ToText().view());
    return Send(c.control, list.addString, 0, reinterpret_cast<LPARAM>(text.c_str())) >= 0;
}

bool DeleteString(Command& c, const ListMessages& list) {
    return Send(c.control, list.deleteString, static_cast<WPARAM>(c.option.ToInt32())) >= 0;
}

bool FindString(Command& c, const ListMessages& list) {
    const std::wstring text = WideString(c.option.ToText().view());
    const LRESULT index = Send(c.control, list.findStringExact, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
    if (index < 0) return false;
    c.result.SetInt32(static_cast<int32_t>(index));
    return true;
}

bool SetCurrentSelection(Command& c, const ListMessages& list) {
    if (Send(c.control, list.setCurSel, static_cast<WPARAM>(c.option.ToInt32())) == -1) return false;
    NotifySelection(c.control, list);
    return true;
}

bool SelectString(Command& c, const ListMessages& list) {
    const std::wstring text = WideString(c.option.ToText().view());
    if (Send(c.control, list.selectString, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())) == -1)
        return false;
    NotifySelection(c.control, list);
    return true;
}

bool GetCurrentSelection(Command& c, const ListMessages& list) {
    const LRESULT index = Send(c.control, list.getCurSel);
    if (index < 0) return false;
    const LRESULT length = Send(c.control, list.getTextLength, static_cast<WPARAM>(index));
    if (length < 0) return false;
    std::wstring text(static_cast<size_t>(length) + 257, L'\0');
    if (Send(c.control, list.getText, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data())) < 0) return false;
    SetWide(c.result, std::wstring_view(text.c_str(), wcsnlen(text.c_str(), text.size())));
    return true;
}

// ---- edits --------------------------------------------------------------------

void Selection(HWND control, DWORD& start, DWORD& end) {
    start = end = 0;
    Send(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
}

bool GetSelectedCommand(Command& c) {
    DWORD start, end;
    Selection(c.control, start, end);
    const LRESULT length = Send(c.control, WM_GETTEXTLENGTH);
    if (length <= 0 || start >= end || end > static_cast<DWORD>(length)) return false;
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = Send(c.control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    if (copied < static_cast<LRESULT>(end)) return false;
    SetWide(c.result, std::wstring_view(text).substr(start, end - start));
    return true;
}

bool GetLineCountCommand(Command& c) {
    c.result.SetInt32(static_cast<int32_t>(Send(c.control, EM_GETLINECOUNT)));
    return true;
}

bool GetCurrentLineCommand(Command& c) {
    c.result.SetInt32(static_cast<int32_t>(Send(c.control, EM_LINEFROMCHAR, static_cast<WPARAM>(-1)) + 1));
    return true;
}

// The column of the selection's start, from 1: its distance from the start
// of its line.
bool GetCurrentColumnCommand(Command& c) {
    DWORD start, end;
    Selection(c.control, start, end);
    const LRESULT line = Send(c.control, EM_LINEFROMCHAR, start);
    const LRESULT lineStart = line < 1 ? 0 : Send(c.control, EM_LINEINDEX, static_cast<WPARAM>(line));
    c.result.SetInt32(static_cast<int32_t>(start - (lineStart < 0 ? 0 : lineStart) + 1));
    return true;
}

bool EditPasteCommand(Command& c) {
    const std::wstring text = WideString(c.option.ToText().view());
    Send(c.control, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    return true;
}

bool GetLineCommand(Command& c) {
    const int32_t line = c.option.ToInt32() - 1;
    if (line < 0) return false;
    // The first unit of the buffer tells the control how much it may copy.
    std::wstring text(32767, L'\0');
    text[0] = static_cast<wchar_t>(text.size() - 1);
    const LRESULT copied = Send(c.control, EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text.data()));
    if (copied <= 0) return false;
    SetWide(c.result, std::wstring_view(text).substr(0, static_cast<size_t>(copied)));
    return true;
}

struct CommandRow {
    std::u16string_view name;
    CommandHandler handler;
};

constexpr CommandRow kCommands[] = {
    {u"ISVISIBLE", IsVisibleCommand},
    {u"ISENABLED", IsEnabledCommand},
    {u"TABLEFT", TabLeftCommand},
    {u"TABRIGHT", TabRightCommand},
    {u"CURRENTTAB", CurrentTabCommand},
    {u"SHOWDROPDOWN", ShowDropDownCommand},
    {u"HIDEDROPDOWN", HideDropDownCommand},
    {u"ADDSTRING", ListCommand<AddString>},
    {u"DELSTRING", ListCommand<DeleteString>},
    {u"FINDSTRING", ListCommand<FindString>},
    {u"SETCURRENTSELECTION", ListCommand<SetCurrentSelection>},
    {u"GETCURRENTSELECTION", ListCommand<GetCurrentSelection>},
    {u"SELECTSTRING", ListCommand<SelectString>},
    {u"ISCHECKED", IsCheckedCommand},
    {u"CHECK", CheckCommand},
    {u"UNCHECK", UncheckCommand},
    {u"GETSELECTED", GetSelectedCommand},
    {u"GETLINECOUNT", GetLineCountCommand},
    {u"GETCURRENTLINE", GetCurrentLineCommand},
    {u"GETCURRENTCOL", GetCurrentColumnCommand},
    {u"EDITPASTE", EditPasteCommand},
    {u"GETLINE", GetLineCommand},
    {u"SENDCOMMANDID", SendCommandIdCommand},
};

int ControlCommandBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    result.SetInt32(0);
    const CommandRow* row = FindCommandRow<CommandRow>(kCommands, arguments[3].ToText());
    HWND control = row ? ControlSearch::Of(interp).Resolve(interp, arguments) : nullptr;
    const Variant option = arguments.size() > 4 ? arguments[4] : Variant(Text());
    Command command{control, option, result};
    if (!control || !row->handler(command)) ControlFailed(interp, result, Variant());
    return 0;
}

constexpr BuiltinRow kControlCommandBuiltins[] = {
    {u"CONTROLCOMMAND", 4, 5, ControlCommandBuiltin},
};

}  // namespace

BuiltinFamily ControlCommandBuiltins() { return kControlCommandBuiltins; }

}  // namespace korvex
