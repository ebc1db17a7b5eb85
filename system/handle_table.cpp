/*
 * Stores each open TextFile as an OpenFile entry in the run's file-handle table, numbered
 * alongside searches. FileAt maps a number back to its file only when that slot holds one.
 */
#include "system/handle_table.h"

#include "interp/interpreter.h"
#include "source/message_ids.h"

namespace korvex {

namespace {

struct OpenFile : HandleEntry {
    explicit OpenFile(std::unique_ptr<TextFile> f) : file(std::move(f)) {}
    std::unique_ptr<TextFile> file;
};

}  // namespace

FileHandles& FileHandles::Of(Interpreter& interp) { return interp.Tables().Get<FileHandles>(); }

int32_t FileHandles::AddFile(std::unique_ptr<TextFile> file) {
    return Add(std::make_unique<OpenFile>(std::move(file)));
}

TextFile* FileHandles::FileAt(const Variant& handle) {
    OpenFile* open = At<OpenFile>(handle);
    return open ? open->file.get() : nullptr;
}

int HandOut(Interpreter& interp, int32_t handle, Variant& result) {
    // Zero means the table had no handle left. The handler passes on the 1 returned here, which
    // stops the script.
    if (handle == 0) {
        interp.RaiseError(kMsgTooManyOpenFiles, -1);
        return 1;
    }
    result.SetInt32(handle);
    return 0;
}

}  // namespace korvex
