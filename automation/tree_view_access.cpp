// CONTROLTREEVIEW: finds, reads, selects, expands and checks the items of a
// tree view, which may belong to another program. Items are named by paths
// (tree_view_path.h). Item texts, rectangles and hit tests travel in records
// written into the owning program's memory, in its own layout.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "automation/control_search.h"
#include "automation/remote_memory.h"
#include "automation/tree_view_path.h"
#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "platform/win32/wide_text.h"

namespace korvex {

namespace {

using platform::AsUtf16;
using platform::AsWide;

constexpr int32_t kTextUnits = 1024;

// The tree view, with a record and a text buffer in its process for the
// messages that carry them.
class TreeView {
public:
    explicit TreeView(HWND tree)
        : tree_(tree),
          memory_(tree),
          record_(memory_.Allocate(sizeof(TreeItemRecord<uint64_t>))),
          text_(memory_.Allocate(kTextUnits * sizeof(wchar_t))) {}

    bool Usable() const { return record_ != 0 && text_ != 0; }
    HWND Handle() const { return tree_; }

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) { return SendMessageW(tree_, message, wParam, lParam); }
    LPARAM Next(LPARAM item, WPARAM relation) { return Send(TVM_GETNEXTITEM, relation, item); }

    bool Text(LPARAM item, std::wstring& text) {
        const bool written = WithOwnerPointer(memory_, [&](auto pointer) {
            using P = decltype(pointer);
            TreeItemRecord<P> record{};
            record.mask = TVIF_TEXT | TVIF_HANDLE;
            record.item = static_cast<P>(item);
            record.text = static_cast<P>(text_);
            record.textMax = kTextUnits;
            return memory_.Write(record_, &record, sizeof record);
        });
        if (!written || !Send(TVM_GETITEMW, 0, static_cast<LPARAM>(record_))) return false;
        return memory_.ReadText(text_, kTextUnits, text);
    }

    // The item a path names, or 0.
    LPARAM Find(std::u16string_view path) {
        LPARAM item = Next(0, TVGN_ROOT);
        bool first = true;
        for (const TreePathLevel& level : ParseTreePath(path)) {
            if (!first) item = Next(item, TVGN_CHILD);
            first = false;
            item = level.byIndex ? Sibling(item, level.index) : Sibling(item, level.text);
            if (!item) return 0;
        }
        return item;
    }

    // The whole row of an item, in the tree's client coordinates.
    bool Row(LPARAM item, RECT& row) {
        // The item goes in where the rectangle comes back.
        uint8_t bytes[sizeof(RECT)] = {};
        WithOwnerPointer(memory_, [&](auto pointer) {
            const auto handle = static_cast<decltype(pointer)>(item);
            memcpy(bytes, &handle, sizeof handle);
            return 0;
        });
        return memory_.Write(record_, bytes, sizeof bytes) &&
               Send(TVM_GETITEMRECT, FALSE, static_cast<LPARAM>(record_)) && memory_.Read(record_, &row, sizeof row);
    }

    // The hit-test flags of a point.
    UINT HitTest(POINT point) {
        UINT flags = 0;
        WithOwnerPointer(memory_, [&](auto pointer) {
            TreeHitTestRecord<decltype(pointer)> record{};
            record.point = point;
            if (memory_.Write(record_, &record, sizeof record) && Send(TVM_HITTEST, 0, static_cast<LPARAM>(record_)) &&
                memory_.Read(record_, &record, sizeof record))
                flags = record.flags;
            return 0;
        });
        return flags;
    }

private:
    LPARAM Sibling(LPARAM item, int32_t index) {
        if (index < 0) return 0;
        for (; item && index > 0; --index) item = Next(item, TVGN_NEXT);
        return item;
    }
    LPARAM Sibling(LPARAM item, const std::u16string& wanted) {
        std::wstring text;
        for (; item; item = Next(item, TVGN_NEXT)) {
            if (!Text(item, text)) return 0;
            if (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.data(), static_cast<int>(text.size()),
                               AsWide(wanted.data()), static_cast<int>(wanted.size())) == CSTR_EQUAL)
                return item;
        }
        return 0;
    }

    HWND tree_;
    RemoteMemory memory_;
    uint64_t record_, text_;
};

struct TreeCommand {
    TreeView& tree;
    const Variant& first;
    Variant& result;

    std::u16string_view Path() { return path = first.ToText(), path.view(); }
    Text path;
};

bool GetTotalCount(TreeCommand& c) {
    c.result.SetInt32(static_cast<int32_t>(c.tree.Send(TVM_GETCOUNT, 0, 0)));
    return true;
}

bool Exists(TreeCommand& c) {
    c.result.SetInt32(c.tree.Find(c.Path()) ? 1 : 0);
    return true;
}

bool GetItemCount(TreeCommand& c) {
    const std::u16string_view path = c.Path();
    LPARAM child = path.empty() ? c.tree.Next(0, TVGN_ROOT) : 0;
    if (!path.empty())
        if (LPARAM item = c.tree.Find(path)) child = c.tree.Next(item, TVGN_CHILD);
    int32_t count = 0;
    for (; child; child = c.tree.Next(child, TVGN_NEXT)) ++count;
    c.result.SetInt32(count);
    return true;
}

bool GetText(TreeCommand& c) {
    c.result.SetText(Text());
    LPARAM item = c.tree.Find(c.Path());
    std::wstring text;
    if (!item || !c.tree.Text(item, text)) return false;
    c.result.SetText(AsUtf16(std::wstring_view(text)));
    return true;
}

// The path of the selected item, by texts or by "#n" indexes; texts are
// written so that the path finds the item again.
bool GetSelected(TreeCommand& c) {
    c.result.SetText(Text());
    const bool byIndex = c.first.ToInt32() != 0;
    std::vector<std::u16string> levels;
    for (LPARAM item = c.tree.Next(0, TVGN_CARET); item; item = c.tree.Next(item, TVGN_PARENT)) {
        if (byIndex) {
            int32_t index = 0;
            for (LPARAM before = c.tree.Next(item, TVGN_PREVIOUS); before; before = c.tree.Next(before, TVGN_PREVIOUS))
                ++index;
            std::u16string level = u"#";
            for (char digit : std::to_string(index)) level += static_cast<char16_t>(digit);
            levels.push_back(std::move(level));
        } else {
            std::wstring text;
            if (!c.tree.Text(item, text)) return false;
            levels.push_back(TreePathLevelText(AsUtf16(std::wstring_view(text))));
        }
    }
    if (levels.empty()) return false;
    std::u16string path;
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        if (!path.empty()) path += u'|';
        path += *level;
    }
    c.result.SetText(std::u16string_view(path));
    return true;
}

bool Select(TreeCommand& c) {
    LPARAM item = c.tree.Find(c.Path());
    if (!item) return false;
    c.tree.Send(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, item);
    return c.tree.Send(TVM_SELECTITEM, TVGN_CARET, item) != 0;
}

bool Expand(TreeCommand& c, WPARAM how) {
    LPARAM item = c.tree.Find(c.Path());
    return item && c.tree.Send(TVM_EXPAND, how, item) != 0;
}

bool ExpandCommand(TreeCommand& c) { return Expand(c, TVE_EXPAND); }
bool CollapseCommand(TreeCommand& c) { return Expand(c, TVE_COLLAPSE); }

// The state image: 0 none, 1 unchecked, 2 checked.
int32_t StateImage(TreeView& tree, LPARAM item) {
    return static_cast<int32_t>((tree.Send(TVM_GETITEMSTATE, static_cast<WPARAM>(item), TVIS_STATEIMAGEMASK) &
                                 TVIS_STATEIMAGEMASK) >>
                                12);
}

bool IsChecked(TreeCommand& c) {
    LPARAM item = c.tree.Find(c.Path());
    c.result.SetInt32(item ? StateImage(c.tree, item) - 1 : 0);
    return true;
}

// The check box is clicked where the tree says it is, as a user would: the
// tree then tells its owner of the change.
bool SetChecked(TreeCommand& c, bool checked) {
    LPARAM item = c.tree.Find(c.Path());
    if (!item) return false;
    const int32_t state = StateImage(c.tree, item);
    if (state == 0 || (state == 2) == checked) return false;
    RECT row{};
    if (!c.tree.Row(item, row)) return false;
    const LONG y = (row.top + row.bottom) / 2;
    LONG start = -1, end = -1;
    for (LONG x = row.left; x < row.right; ++x) {
        const bool onIcon = (c.tree.HitTest({x, y}) & TVHT_ONITEMSTATEICON) != 0;
        if (start < 0 && onIcon) start = x;
        if (start >= 0 && !onIcon) {
            end = x;
            break;
        }
    }
    if (start < 0 || end < 0) return false;
    PostClicks(c.tree.Handle(), MouseButton::Left, 1, (start + end) / 2, y);
    return true;
}

bool CheckCommand(TreeCommand& c) { return SetChecked(c, true); }
bool UncheckCommand(TreeCommand& c) { return SetChecked(c, false); }

struct TreeRow {
    std::u16string_view name;
    bool (*handler)(TreeCommand&);
};

constexpr TreeRow kTreeCommands[] = {
    {u"GETTOTALCOUNT", GetTotalCount}, {u"EXISTS", Exists},     {u"GETITEMCOUNT", GetItemCount},
    {u"GETTEXT", GetText},             {u"GETSELECTED", GetSelected}, {u"SELECT", Select},
    {u"EXPAND", ExpandCommand},        {u"COLLAPSE", CollapseCommand}, {u"ISCHECKED", IsChecked},
    {u"CHECK", CheckCommand},          {u"UNCHECK", UncheckCommand},
};

int ControlTreeViewBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    const TreeRow* row = FindCommandRow<TreeRow>(kTreeCommands, arguments[3].ToText());
    HWND control = row ? ControlSearch::Of(interp).Resolve(interp, arguments) : nullptr;
    if (!control) {
        ControlFailed(interp, result, Variant());
        return 0;
    }
    TreeView tree(control);
    const Variant none{Text()};
    TreeCommand command{tree, arguments.size() > 4 ? arguments[4] : none, result, Text()};
    // Without its buffers in the tree's process no item can be read.
    if (!tree.Usable() || !row->handler(command)) CommandFailed(interp, result);
    return 0;
}

constexpr BuiltinRow kTreeViewBuiltins[] = {
    {u"CONTROLTREEVIEW", 4, 6, ControlTreeViewBuiltin},
};

}  // namespace

BuiltinFamily TreeViewBuiltins() { return kTreeViewBuiltins; }

}  // namespace korvex
