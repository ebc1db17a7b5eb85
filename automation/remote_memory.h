// RemoteMemory: buffers inside the process that owns a window, for the
// messages whose records the system does not carry across processes (list
// view items, tree view items, status bar texts). One object serves one
// operation: whatever it allocated is released when it goes, so nothing is
// ever left behind in the other program.
//
// A 32-bit (WOW64) owner reads records in the 32-bit layout; Is32Bit tells
// which layout to write.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

class RemoteMemory {
public:
    explicit RemoteMemory(HWND window);
    ~RemoteMemory();
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;

    // Whether the owner could be opened; nothing else works without it.
    bool Opened() const { return process_ != nullptr; }
    bool Is32Bit() const { return is32Bit_; }

    // A zero-filled buffer of `size` bytes in the owner's memory, as the
    // owner addresses it; 0 when none could be had.
    uint64_t Allocate(size_t size);
    bool Write(uint64_t remote, const void* local, size_t size);
    bool Read(uint64_t remote, void* local, size_t size);
    // The text in a buffer of `units` wide characters, up to its first NUL.
    bool ReadText(uint64_t remote, size_t units, std::wstring& text);

private:
    HANDLE process_ = nullptr;
    bool is32Bit_ = false;
    std::vector<void*> buffers_;
};

// The layouts of the records sent to another process, for a pointer of the
// owner's size (uint64_t, or uint32_t for a WOW64 owner). Only the leading
// fields that these messages read are declared: the controls take the
// records as their first versions were.
template <class Pointer>
struct ListItemRecord {
    uint32_t mask;
    int32_t item;
    int32_t subItem;
    uint32_t state;
    uint32_t stateMask;
    Pointer text;
    int32_t textMax;
    int32_t image;
    Pointer param;
    int32_t indent;
};

template <class Pointer>
struct TreeItemRecord {
    uint32_t mask;
    Pointer item;
    uint32_t state;
    uint32_t stateMask;
    Pointer text;
    int32_t textMax;
    int32_t image;
    int32_t selectedImage;
    int32_t children;
    Pointer param;
};

template <class Pointer>
struct TreeHitTestRecord {
    POINT point;
    uint32_t flags;
    Pointer item;
};

static_assert(sizeof(ListItemRecord<uint64_t>) == 56 && sizeof(ListItemRecord<uint32_t>) == 40);
static_assert(sizeof(TreeItemRecord<uint64_t>) == 56 && sizeof(TreeItemRecord<uint32_t>) == 40);
static_assert(sizeof(TreeHitTestRecord<uint64_t>) == 24 && sizeof(TreeHitTestRecord<uint32_t>) == 16);

// Calls `f` with a value of the owner's pointer type, so that one generic
// body writes either layout.
template <class F>
decltype(auto) WithOwnerPointer(const RemoteMemory& memory, F&& f) {
    return memory.Is32Bit() ? f(uint32_t{}) : f(uint64_t{});
}

}  // namespace korvex
