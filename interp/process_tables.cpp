#include "interp/process_tables.h"

namespace korvex {

void ProcessTables::TearDown() {
    // One at a time from the back: a table's destructor may still ask for
    // the tables registered before it.
    while (!tables_.empty()) {
        std::unique_ptr<ProcessTable> last = std::move(tables_.back().table);
        tables_.pop_back();
        last.reset();
    }
}

}  // namespace korvex
