// HandleTable: numbered slots for what scripts hold by handle (open files and
// searches, later sockets, libraries and callbacks). A handle is the slot
// index plus 1; a new entry takes the first empty slot or appends one, so a
// closed handle's number is handed out again. Each kind of handle that has a
// numbering of its own is a table type of its own, owned by the run's
// ProcessTables; entries are closed when the table is torn down.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "interp/process_tables.h"
#include "value/variant.h"

namespace korvex {

// What a slot holds; its destructor closes it.
class HandleEntry {
public:
    virtual ~HandleEntry() = default;
};

class HandleTable : public ProcessTable {
public:
    ~HandleTable() override { CloseAll(); }

    // The new handle; 0 when no handle is left that a script could hold.
    int32_t Add(std::unique_ptr<HandleEntry> entry);
    // The entry of kind T that `handle` names; nullptr when `handle` is not a
    // number naming a slot, the slot is empty or holds another kind.
    template <class T>
    T* At(const Variant& handle) {
        return dynamic_cast<T*>(EntryAt(handle));
    }
    // Closes the entry and frees the slot. False for an invalid handle.
    bool Close(const Variant& handle);
    void CloseAll() { slots_.clear(); }

private:
    HandleEntry* EntryAt(const Variant& handle);

    std::vector<std::unique_ptr<HandleEntry>> slots_;
};

}  // namespace korvex
