// The file handles of the run: open files and file searches share one
// numbering (a HandleTable of the run's ProcessTables). Whatever is still
// open when the run ends is closed then.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "interp/builtin_table.h"
#include "interp/handle_table.h"
#include "source/text_file.h"
#include "value/variant.h"

namespace korvex {

// A search started by FileFindFirstFile.
struct FileSearch : HandleEntry {
    HANDLE handle = INVALID_HANDLE_VALUE;
    // The first name found, kept until FileFindNextFile returns it.
    Text firstName;
    DWORD firstAttributes = 0;
    bool firstPending = false;

    FileSearch() = default;
    FileSearch(const FileSearch&) = delete;
    FileSearch& operator=(const FileSearch&) = delete;
    ~FileSearch() override {
        if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
    }
};

class FileHandles : public HandleTable {
public:
    static FileHandles& Of(Interpreter& interp);

    int32_t AddFile(std::unique_ptr<TextFile> file);
    int32_t AddSearch(std::unique_ptr<FileSearch> search) { return Add(std::move(search)); }
    // nullptr when `handle` is not a number naming a slot of that kind.
    TextFile* FileAt(const Variant& handle);
    FileSearch* SearchAt(const Variant& handle) { return At<FileSearch>(handle); }
};

// Gives `result` a handle just added to the table. A table with no handle
// left stops the script (message 142); the handler returns what this returns.
int HandOut(Interpreter& interp, int32_t handle, Variant& result);

}  // namespace korvex
