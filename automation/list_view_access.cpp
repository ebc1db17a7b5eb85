// CONTROLLISTVIEW: reads and selects the items of a list view, which may
// belong to another program. Counts and states come back as message
// replies; item texts and state changes travel in records that are written
// into the owning program's memory, in its own layout.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>

#include "automation/control_search.h"
#include "automation/remote_memory.h"
#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "platform/win32/wide_text.h"

namespace korvex {

namespace {

using platform::AsUtf16;

// Capacity of the remote text buffer in UTF-16 units; the control is told this limit as textMax
// and ReadText reads back at most this many units, so longer item texts arrive cut short.
constexpr int32_t kTextUnits = 1024;

// An item record and a text buffer in the list view's process, for the
// messages that carry them.
class ListViewItems {
public:
    // Both blocks are allocated in the list view's own process and are owned by memory_, whose
    // destructor releases them. memory_ is declared before record_ and text_, so it is ready when
    // they are initialised from it.
    explicit ListViewItems(HWND list)
        : list_(list),
          memory_(list),
          record_(memory_.Allocate(sizeof(ListItemRecord<uint64_t>))),
          text_(memory_.Allocate(kTextUnits * sizeof(wchar_t))) {}

    // Allocate returns 0 when the owning process could not be opened or the allocation failed, so
    // a zero in either address means no record may be sent.
    bool Usable() const { return record_ != 0 && text_ != 0; }

    // Writes a record to record_ that points at text_, asks the control to copy the sub-item's
    // text there, and reads it back. The message's reply is not checked, so success rests only on
    // the write and the read.
    bool Text(int32_t item, int32_t subItem, std::wstring& text) {
        // The type of `pointer` selects the ListItemRecord layout, so the record is written in the
        // owner's pointer width.
        const bool written = WithOwnerPointer(memory_, [&](auto pointer) {
            ListItemRecord<decltype(pointer)> record{};
            record.subItem = subItem;
            // The text field must hold the remote buffer's address; an address in this process
            // would mean nothing to the control.
            record.text = static_cast<decltype(pointer)>(text_);
            record.textMax = kTextUnits;
            return memory_.Write(record_, &record, sizeof record);
        });
        if (!written) return false;
        // LVM_GETITEMTEXTW takes the item index in wParam and reads subItem, pszText and
        // cchTextMax from the record; the other fields stay zeroed by the {} above.
        SendMessageW(list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), static_cast<LPARAM>(record_));
        return memory_.ReadText(text_, kTextUnits, text);
    }

    // Item -1 is every item.
    bool Select(int32_t item, bool selected) {
        const bool written = WithOwnerPointer(memory_, [&](auto pointer) {
            ListItemRecord<decltype(pointer)> record{};
            // With stateMask limited to LVIS_SELECTED, only the selection bit changes and the
            // item's other state bits are kept.
            record.state = selected ? LVIS_SELECTED : 0;
            record.stateMask = LVIS_SELECTED;
            return memory_.Write(record_, &record, sizeof record);
        });
        return written && SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(item), static_cast<LPARAM>(record_));
    }

private:
    HWND list_;
    RemoteMemory memory_;
    // Remote addresses are kept as 64-bit integers whatever the owner's width; 0 means the
    // allocation failed.
    uint64_t record_, text_;
};

// Holds references only, so it must not outlive the arguments, the `none` value and the result it
// was built from.
struct ListCommand {
    HWND list;
    const Variant& first;
    const Variant& second;
    Variant& result;
};

// Used for any zero-argument query whose reply is a count: items, selected items, header columns.
int32_t Count(HWND list, UINT message) { return static_cast<int32_t>(SendMessageW(list, message, 0, 0)); }

// With LVIS_SELECTED as the mask, the reply holds only that bit, so any nonzero reply means
// selected; nothing travels through remote memory.
bool IsSelected(HWND list, int32_t item) {
    return SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_SELECTED) != 0;
}

bool GetItemCount(ListCommand& c) {
    c.result.SetInt32(Count(c.list, LVM_GETITEMCOUNT));
    return true;
}

bool GetSubItemCount(ListCommand& c) {
    // Columns are counted on the header control; a list view that returns no header reports 0.
    HWND header = reinterpret_cast<HWND>(SendMessageW(c.list, LVM_GETHEADER, 0, 0));
    c.result.SetInt32(header ? Count(header, HDM_GETITEMCOUNT) : 0);
    return true;
}

bool GetSelectedCount(ListCommand& c) {
    c.result.SetInt32(Count(c.list, LVM_GETSELECTEDCOUNT));
    return true;
}

bool GetText(ListCommand& c) {
    ListViewItems items(c.list);
    std::wstring text;
    // Any failure to allocate, write or read leaves an empty text and returns false, which the
    // builtin turns into CommandFailed.
    if (!items.Usable() || !items.Text(c.first.ToInt32(), c.second.ToInt32(), text)) {
        c.result.SetText(Text());
        return false;
    }
    c.result.SetText(AsUtf16(std::wstring_view(text)));
    return true;
}

bool IsSelectedCommand(ListCommand& c) {
    c.result.SetInt32(IsSelected(c.list, c.first.ToInt32()) ? 1 : 0);
    return true;
}

// Items from..to (to 0 or absent: from alone; from -1: every item).
bool SetSelection(ListCommand& c, bool selected) {
    ListViewItems items(c.list);
    if (!items.Usable()) return false;
    const int32_t from = c.first.ToInt32();
    int32_t to = c.second.ToInt32();
    // From -1 ignores `to` and clears or sets every item with one message.
    if (from == -1) return items.Select(-1, selected);
    if (to == 0) to = from;
    // Items past the last are none to select: a range is not walked beyond it.
    to = std::min(to, Count(c.list, LVM_GETITEMCOUNT) - 1);
    for (int64_t item = from; item <= to; ++item) items.Select(static_cast<int32_t>(item), selected);
    return true;
}

bool SelectCommand(ListCommand& c) { return SetSelection(c, true); }
bool DeselectCommand(ListCommand& c) { return SetSelection(c, false); }

bool SelectAll(ListCommand& c, bool selected) {
    ListViewItems items(c.list);
    // Sends one LVM_SETITEMSTATE for item -1 instead of walking the items.
    return items.Usable() && items.Select(-1, selected);
}

bool SelectAllCommand(ListCommand& c) { return SelectAll(c, true); }
bool SelectClearCommand(ListCommand& c) { return SelectAll(c, false); }

bool SelectInvertCommand(ListCommand& c) {
    ListViewItems items(c.list);
    if (!items.Usable()) return false;
    const int32_t count = Count(c.list, LVM_GETITEMCOUNT);
    // Each item costs a state query and a state change; the count is taken once before the loop,
    // and per-item failures are ignored.
    for (int32_t item = 0; item < count; ++item) items.Select(item, !IsSelected(c.list, item));
    return true;
}

bool GetSelectedCommand(ListCommand& c) {
    // Nonzero lists every selected index joined by '|', e.g. items 1, 4 and 7 give "1|4|7"; zero
    // stops after the first, giving "1". With nothing selected the text is empty.
    const bool all = c.first.ToInt32() != 0;
    std::u16string indexes;
    const int32_t count = Count(c.list, LVM_GETITEMCOUNT);
    for (int32_t item = 0; item < count; ++item) {
        if (!IsSelected(c.list, item)) continue;
        if (!indexes.empty()) indexes += u'|';
        const std::string digits = std::to_string(item);
        // Decimal digits are ASCII, so widening each char to char16_t keeps the text exact.
        indexes.append(digits.begin(), digits.end());
        if (!all) break;
    }
    c.result.SetText(std::u16string_view(indexes));
    return true;
}

bool FindItemCommand(ListCommand& c) {
    ListViewItems items(c.list);
    if (!items.Usable()) return false;
    const std::wstring wanted = platform::WideString(c.first.ToText().view());
    const int32_t subItem = c.second.ToInt32();
    const int32_t count = Count(c.list, LVM_GETITEMCOUNT);
    c.result.SetInt32(-1);
    std::wstring text;
    // Compares whole texts ignoring case, item by item; the first match wins and the result stays
    // -1 when nothing matches. A failed read aborts with false, and texts longer than kTextUnits
    // are compared in their cut-short form.
    for (int32_t item = 0; item < count; ++item) {
        if (!items.Text(item, subItem, text)) return false;
        if (_wcsicmp(text.c_str(), wanted.c_str()) == 0) {
            c.result.SetInt32(item);
            break;
        }
    }
    return true;
}

// Only the shell's folder views change their view on these commands.
bool ViewChangeCommand(ListCommand& c) {
    HWND parent = GetParent(c.list);
    wchar_t className[64] = {};
    // Any other list view returns true with nothing sent, so this command never reports a failure
    // for it.
    if (!parent || !GetClassNameW(parent, className, 64) || wcscmp(className, L"SHELLDLL_DefView") != 0) return true;
    struct View {
        std::u16string_view name;
        WPARAM command;
    };
    // Each name maps to the WM_COMMAND id sent to the folder view window. Names compare ignoring
    // case, and an unknown name sends nothing.
    static constexpr View kViews[] = {
        {u"largeicons", 28713}, {u"smallicons", 28714}, {u"list", 28715}, {u"details", 28716}};
    const Text view = c.first.ToText();
    for (const View& v : kViews)
        if (EqualsIgnoringAsciiCase(view.view(), v.name)) SendMessageW(parent, WM_COMMAND, v.command, 0);
    return true;
}

struct ListRow {
    std::u16string_view name;
    bool (*handler)(ListCommand&);
};

constexpr ListRow kListCommands[] = {
    {u"GETITEMCOUNT", GetItemCount},       {u"GETSUBITEMCOUNT", GetSubItemCount},
    {u"GETSELECTEDCOUNT", GetSelectedCount}, {u"GETTEXT", GetText},
    {u"ISSELECTED", IsSelectedCommand},     {u"SELECT", SelectCommand},
    {u"DESELECT", DeselectCommand},         {u"SELECTALL", SelectAllCommand},
    {u"SELECTCLEAR", SelectClearCommand},   {u"SELECTINVERT", SelectInvertCommand},
    {u"GETSELECTED", GetSelectedCommand},   {u"FINDITEM", FindItemCommand},
    {u"VIEWCHANGE", ViewChangeCommand},
};

int ControlListViewBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    // arguments[3] is the command name. The control is resolved only for a known command; an
    // unknown command or a control that cannot be found both end in ControlFailed.
    const ListRow* row = FindCommandRow<ListRow>(kListCommands, arguments[3].ToText());
    HWND list = row ? ControlSearch::Of(interp).Resolve(interp, arguments) : nullptr;
    if (!list) {
        ControlFailed(interp, result, Variant());
        return 0;
    }
    // Missing arguments 4 and 5 are taken as empty text. `none` stays in scope through the handler
    // call that refers to it.
    const Variant none{Text()};
    ListCommand command{list, arguments.size() > 4 ? arguments[4] : none, arguments.size() > 5 ? arguments[5] : none,
                        result};
    // The handler may already have set result before it returns false; CommandFailed then reports
    // the failure.
    if (!row->handler(command)) CommandFailed(interp, result);
    return 0;
}

constexpr BuiltinRow kListViewBuiltins[] = {
    {u"CONTROLLISTVIEW", 4, 6, ControlListViewBuiltin},
};

}  // namespace

BuiltinFamily ListViewBuiltins() { return kListViewBuiltins; }

}  // namespace korvex
