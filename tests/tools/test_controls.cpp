// Test controls: a GUI program the control tests start, find and drive. It
// shows one window of class KvxControls, titled by its command line ("Kvx
// Controls" without one: cases that run side by side each give their own),
// holding (in this order, which is also the order a search meets them):
//
//   Edit 1001        multi-line, "first line" / "second line" / "third"
//   Edit 1002        single line, empty; answers WM_GETCONTROLNAME "nameEdit"
//   ListBox 1003     apple, banana, cherry
//   ComboBox 1004    drop-down list: red, green, blue
//   Button 1 "OK", Button 2 "Cancel"
//   Button 1005      check box "Check me"
//   Button 1006/7    radio buttons "Radio A" and "Radio B"
//   Static 1100      the log: every WM_COMMAND the window receives from a
//                    control but an edit appends "<id>:<notification> "
//   SysListView32 1200    report view, columns Name/Size/Kind, five items
//                         with sub-items and check boxes
//   SysTreeView32 1300    check boxes; Fruit (Apple, Banana (Yellow)),
//                         Veg (Carrot, "Pea|Pod", "#hash"), Empty (no check
//                         box)
//   SysTabControl32 1400  tabs One, Two, Three
//   msctls_statusbar32 1500  parts "Ready", "Part two", and 3000 "L"s
//                            followed by "END"
//
// It exits when the window is closed.
#include <windows.h>
#include <commctrl.h>

#include <string>

namespace {

HWND logLabel = nullptr;
UINT controlNameMessage = 0;
WNDPROC editProc = nullptr;

LRESULT CALLBACK NamedEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == controlNameMessage && lParam) {
        lstrcpynW(reinterpret_cast<wchar_t*>(lParam), L"nameEdit", static_cast<int>(wParam));
        return 1;
    }
    return CallWindowProcW(editProc, window, message, wParam, lParam);
}

// The edits' change notifications would drown the log.
bool IsEdit(HWND control) {
    wchar_t className[16] = {};
    GetClassNameW(control, className, 16);
    return lstrcmpiW(className, L"Edit") == 0;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (lParam && logLabel && reinterpret_cast<HWND>(lParam) != logLabel && !IsEdit(reinterpret_cast<HWND>(lParam))) {
                wchar_t text[4096];
                GetWindowTextW(logLabel, text, 4096);
                std::wstring log = text;
                log += std::to_wstring(LOWORD(wParam)) + L":" + std::to_wstring(HIWORD(wParam)) + L" ";
                SetWindowTextW(logLabel, log.c_str());
            }
            return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND Child(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int id, int x, int y, int w, int h) {
    return CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

void AddListView(HWND parent) {
    HWND list = Child(parent, WC_LISTVIEWW, L"", LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER, 1200, 10, 200, 300, 130);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    const wchar_t* columns[] = {L"Name", L"Size", L"Kind"};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = 90;
        column.pszText = const_cast<wchar_t*>(columns[i]);
        SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    const wchar_t* rows[][3] = {{L"alpha", L"10", L"file"},
                                {L"beta", L"20", L"folder"},
                                {L"Gamma", L"30", L"file"},
                                {L"delta", L"40", L"link"},
                                {L"epsilon", L"50", L"file"}};
    for (int i = 0; i < 5; ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<wchar_t*>(rows[i][0]);
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        for (int sub = 1; sub < 3; ++sub) {
            item.iSubItem = sub;
            item.pszText = const_cast<wchar_t*>(rows[i][sub]);
            SendMessageW(list, LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
        }
    }
}

HTREEITEM AddItem(HWND tree, HTREEITEM parent, const wchar_t* text) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<wchar_t*>(text);
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void AddTreeView(HWND parent) {
    HWND tree = Child(parent, WC_TREEVIEWW, L"", TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS |
                                                 WS_BORDER, 1300, 320, 200, 200, 200);
    // Check boxes are turned on after the tree is made, before it is filled.
    SetWindowLongPtrW(tree, GWL_STYLE, GetWindowLongPtrW(tree, GWL_STYLE) | TVS_CHECKBOXES);
    HTREEITEM fruit = AddItem(tree, TVI_ROOT, L"Fruit");
    AddItem(tree, fruit, L"Apple");
    AddItem(tree, AddItem(tree, fruit, L"Banana"), L"Yellow");
    HTREEITEM veg = AddItem(tree, TVI_ROOT, L"Veg");
    AddItem(tree, veg, L"Carrot");
    AddItem(tree, veg, L"Pea|Pod");
    AddItem(tree, veg, L"#hash");
    HTREEITEM empty = AddItem(tree, TVI_ROOT, L"Empty");
    TVITEMW state{};
    state.mask = TVIF_STATE | TVIF_HANDLE;
    state.hItem = empty;
    state.stateMask = TVIS_STATEIMAGEMASK;
    state.state = INDEXTOSTATEIMAGEMASK(0);
    SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&state));
}

void AddTabs(HWND parent) {
    HWND tabs = Child(parent, WC_TABCONTROLW, L"", 0, 1400, 10, 340, 300, 40);
    const wchar_t* names[] = {L"One", L"Two", L"Three"};
    for (int i = 0; i < 3; ++i) {
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = const_cast<wchar_t*>(names[i]);
        SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&tab));
    }
}

void AddStatusBar(HWND parent) {
    HWND bar = Child(parent, STATUSCLASSNAMEW, L"", 0, 1500, 0, 0, 0, 0);
    int edges[] = {100, 250, -1};
    SendMessageW(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
    SendMessageW(bar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"Ready"));
    SendMessageW(bar, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L"Part two"));
    const std::wstring longText = std::wstring(3000, L'L') + L"END";
    SendMessageW(bar, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(longText.c_str()));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&init);
    controlNameMessage = RegisterWindowMessageW(L"WM_GETCONTROLNAME");

    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"KvxControls";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, L"KvxControls", *commandLine ? commandLine : L"Kvx Controls", WS_OVERLAPPEDWINDOW, 50, 50, 660, 600, nullptr,
                                  nullptr, instance, nullptr);

    Child(window, L"Edit", L"first line\r\nsecond line\r\nthird", ES_MULTILINE | ES_AUTOVSCROLL | WS_BORDER, 1001, 10,
          10, 200, 60);
    HWND named = Child(window, L"Edit", L"", ES_AUTOHSCROLL | WS_BORDER, 1002, 10, 80, 200, 24);
    editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(named, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NamedEditProc)));
    HWND list = Child(window, L"ListBox", L"", LBS_NOTIFY | WS_BORDER | WS_VSCROLL, 1003, 220, 10, 120, 80);
    for (const wchar_t* item : {L"apple", L"banana", L"cherry"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    HWND combo = Child(window, L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL, 1004, 350, 10, 120, 120);
    for (const wchar_t* item : {L"red", L"green", L"blue"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    Child(window, L"Button", L"OK", BS_PUSHBUTTON, IDOK, 480, 10, 80, 26);
    Child(window, L"Button", L"Cancel", BS_PUSHBUTTON, IDCANCEL, 480, 40, 80, 26);
    Child(window, L"Button", L"Check me", BS_AUTOCHECKBOX, 1005, 10, 110, 120, 24);
    Child(window, L"Button", L"Radio A", BS_AUTORADIOBUTTON | WS_GROUP, 1006, 140, 110, 90, 24);
    Child(window, L"Button", L"Radio B", BS_AUTORADIOBUTTON, 1007, 240, 110, 90, 24);
    logLabel = Child(window, L"Static", L"", SS_LEFT, 1100, 10, 140, 600, 50);
    AddListView(window);
    AddTreeView(window);
    AddTabs(window);
    AddStatusBar(window);
    ShowWindow(window, SW_SHOWNOACTIVATE);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
