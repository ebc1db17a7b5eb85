#include "interp/handle_table.h"

#include <limits>

namespace korvex {

int32_t HandleTable::Add(std::unique_ptr<HandleEntry> entry) {
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i]) {
            slots_[i] = std::move(entry);
            return static_cast<int32_t>(i + 1);
        }
    }
    if (slots_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) return 0;
    slots_.push_back(std::move(entry));
    return static_cast<int32_t>(slots_.size());
}

// A handle is a number; one outside the Int32 range names no slot (rather
// than the slot its low 32 bits would give).
HandleEntry* HandleTable::EntryAt(const Variant& handle) {
    VariantType type = handle.Type();
    if (type != VariantType::Int32 && type != VariantType::Int64 && type != VariantType::Double) return nullptr;
    double value = handle.ToDouble();
    if (!(value >= 1 && value < static_cast<double>(slots_.size()) + 1)) return nullptr;
    return slots_[static_cast<size_t>(handle.ToInt32()) - 1].get();
}

bool HandleTable::Close(const Variant& handle) {
    if (!EntryAt(handle)) return false;
    slots_[static_cast<size_t>(handle.ToInt32()) - 1].reset();
    return true;
}

}  // namespace korvex
