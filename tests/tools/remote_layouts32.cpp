// The records sent to list and tree views of 32-bit (WOW64) programs, checked
// against the 32-bit headers: compiled, syntax only, by the 32-bit MinGW
// compiler when the build finds one (CMakeLists.txt), since no 32-bit
// program runs under the Wine of these machines.
#include <windows.h>
#include <commctrl.h>
#include <cstddef>
#include "automation/remote_memory.h"
using namespace korvex;

static_assert(sizeof(void*) == 4, "only a 32-bit compile checks the 32-bit layouts");
static_assert(offsetof(ListItemRecord<uint32_t>, text) == offsetof(LVITEMW, pszText));
static_assert(offsetof(ListItemRecord<uint32_t>, textMax) == offsetof(LVITEMW, cchTextMax));
static_assert(offsetof(ListItemRecord<uint32_t>, indent) == offsetof(LVITEMW, iIndent));
static_assert(offsetof(ListItemRecord<uint32_t>, stateMask) == offsetof(LVITEMW, stateMask));
static_assert(offsetof(TreeItemRecord<uint32_t>, item) == offsetof(TVITEMW, hItem));
static_assert(offsetof(TreeItemRecord<uint32_t>, text) == offsetof(TVITEMW, pszText));
static_assert(offsetof(TreeItemRecord<uint32_t>, textMax) == offsetof(TVITEMW, cchTextMax));
static_assert(offsetof(TreeItemRecord<uint32_t>, param) == offsetof(TVITEMW, lParam));
static_assert(sizeof(TreeItemRecord<uint32_t>) == sizeof(TVITEMW));
static_assert(offsetof(TreeHitTestRecord<uint32_t>, item) == offsetof(TVHITTESTINFO, hItem));
static_assert(offsetof(TreeHitTestRecord<uint32_t>, flags) == offsetof(TVHITTESTINFO, flags));
