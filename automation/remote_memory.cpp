/*
 * Opens the process that owns a window so this process can allocate, write and read memory there;
 * every block it hands out is released when the object is destroyed. The static_asserts check that
 * the record templates, instantiated with uint64_t, place their fields at the same offsets as this
 * process's own common-control structures.
 */
#include "automation/remote_memory.h"

#include <commctrl.h>

#include <cstddef>

namespace korvex {

// This process's own records must be laid out as the templates say.
static_assert(offsetof(ListItemRecord<uint64_t>, text) == offsetof(LVITEMW, pszText));
static_assert(offsetof(ListItemRecord<uint64_t>, indent) == offsetof(LVITEMW, iIndent));
static_assert(offsetof(TreeItemRecord<uint64_t>, text) == offsetof(TVITEMW, pszText));
static_assert(offsetof(TreeItemRecord<uint64_t>, param) == offsetof(TVITEMW, lParam));
static_assert(offsetof(TreeHitTestRecord<uint64_t>, item) == offsetof(TVHITTESTINFO, hItem));

RemoteMemory::RemoteMemory(HWND window) {
    DWORD id = 0;
    // Without a process id, process_ is never opened, so Allocate returns 0 and Write and Read
    // return false.
    if (!GetWindowThreadProcessId(window, &id) || id == 0) return;
    process_ = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_WRITE | PROCESS_VM_READ | PROCESS_VM_OPERATION, FALSE, id);
    BOOL wow64 = FALSE;
    // is32Bit_ is set only when the WOW64 query succeeds; true marks a 32-bit process.
    if (process_ && IsWow64Process(process_, &wow64)) is32Bit_ = wow64 != FALSE;
}

RemoteMemory::~RemoteMemory() {
    // Size 0 with MEM_RELEASE frees each whole region that VirtualAllocEx reserved.
    for (void* buffer : buffers_) VirtualFreeEx(process_, buffer, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
}

uint64_t RemoteMemory::Allocate(size_t size) {
    if (!process_) return 0;
    void* buffer = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!buffer) return 0;
    buffers_.push_back(buffer);
    return reinterpret_cast<uintptr_t>(buffer);
}

bool RemoteMemory::Write(uint64_t remote, const void* local, size_t size) {
    SIZE_T done = 0;
    // A partial transfer, where done differs from size, counts as a failure.
    return process_ && WriteProcessMemory(process_, reinterpret_cast<void*>(remote), local, size, &done) && done == size;
}

bool RemoteMemory::Read(uint64_t remote, void* local, size_t size) {
    SIZE_T done = 0;
    return process_ && ReadProcessMemory(process_, reinterpret_cast<const void*>(remote), local, size, &done) &&
           done == size;
}

bool RemoteMemory::ReadText(uint64_t remote, size_t units, std::wstring& text) {
    text.assign(units, L'\0');
    if (!Read(remote, text.data(), units * sizeof(wchar_t))) return false;
    // The text is cut at its first null, or keeps all `units` units when there is none.
    text.resize(wcsnlen(text.c_str(), units));
    return true;
}

}  // namespace korvex
