// The handle table: process-wide slots for what scripts hold as file
// handles, open files and file searches. A handle is the slot index plus 1;
// an open takes the first empty slot or appends one. Whatever is still open
// when the process ends is closed then.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "interp/builtin_table.h"
#include "source/text_file.h"
#include "value/variant.h"

namespace korvex {

// A search started by FileFindFirstFile.
struct FileSearch {
    HANDLE handle = INVALID_HANDLE_VALUE;
    // The first name found, kept until FileFindNextFile returns it.
    Text firstName;
    DWORD firstAttributes = 0;
    bool firstPending = false;

    FileSearch() = default;
    FileSearch(const FileSearch&) = delete;
    FileSearch& operator=(const FileSearch&) = delete;
    ~FileSearch() {
        if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
    }
};

class HandleTable {
public:
    static HandleTable& Instance();

    ~HandleTable() { CloseAll(); }

    // The new handle; 0 when no handle is left that a script could hold.
    int32_t AddFile(std::unique_ptr<TextFile> file);
    int32_t AddSearch(std::unique_ptr<FileSearch> search);
    // nullptr when `handle` is not a number naming a slot of that kind.
    TextFile* FileAt(const Variant& handle);
    FileSearch* SearchAt(const Variant& handle);
    // Closes a file or a search and frees the slot. False for an invalid handle.
    bool Close(const Variant& handle);
    void CloseAll();

private:
    struct Slot {
        std::unique_ptr<TextFile> file;
        std::unique_ptr<FileSearch> search;
        bool Empty() const { return !file && !search; }
    };
    int32_t Store(Slot slot);
    Slot* SlotAt(const Variant& handle);

    std::vector<Slot> slots_;
};

// Gives `result` a handle just added to the table. A table with no handle
// left stops the script (message 142); the handler returns what this returns.
int HandOut(Interpreter& interp, int32_t handle, Variant& result);

}  // namespace korvex
