// ProcessTables: what a run holds outside the script's values — open files
// and searches, the pipes of children, the pattern cache, the random
// generator and, as their subsystems arrive, COM objects, callbacks,
// libraries and sockets. A table is made and registered the first time it is
// asked for; the run tears them all down in the reverse order of their
// registration, after the script's values and before COM is uninitialised,
// so a table may rely on every table registered before it while it closes.
// The order is not left to the C++ run-time's destruction of statics.
#pragma once

#include <memory>
#include <vector>

namespace korvex {

// One table of the run. Its destructor releases what it holds.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;
};

class ProcessTables {
public:
    ProcessTables() = default;
    ~ProcessTables() { TearDown(); }
    ProcessTables(const ProcessTables&) = delete;
    ProcessTables& operator=(const ProcessTables&) = delete;

    // The table of type T (default-constructible, derived from
    // ProcessTable), made and registered on first use.
    template <class T>
    T& Get() {
        for (const Entry& entry : tables_)
            if (entry.key == Key<T>()) return static_cast<T&>(*entry.table);
        auto table = std::make_unique<T>();
        T& made = *table;
        tables_.push_back({Key<T>(), std::move(table)});
        return made;
    }

    // Destroys every table, the last registered first. A table asked for
    // afterwards is made afresh.
    void TearDown();

private:
    // One address per table type: the type's identity without RTTI names.
    template <class T>
    static const void* Key() {
        static const char key = 0;
        return &key;
    }

    struct Entry {
        const void* key;
        std::unique_ptr<ProcessTable> table;
    };
    std::vector<Entry> tables_;
};

}  // namespace korvex
