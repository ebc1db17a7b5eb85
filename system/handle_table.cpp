#include "system/handle_table.h"

#include <limits>

#include "interp/interpreter.h"

namespace korvex {

HandleTable& HandleTable::Instance() {
    // Destroyed at process exit, which closes every file a script left open.
    static HandleTable table;
    return table;
}

int32_t HandleTable::Store(Slot slot) {
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].Empty()) {
            slots_[i] = std::move(slot);
            return static_cast<int32_t>(i + 1);
        }
    }
    if (slots_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) return 0;
    slots_.push_back(std::move(slot));
    return static_cast<int32_t>(slots_.size());
}

int32_t HandleTable::AddFile(std::unique_ptr<TextFile> file) { return Store({std::move(file), nullptr}); }

int32_t HandleTable::AddSearch(std::unique_ptr<FileSearch> search) { return Store({nullptr, std::move(search)}); }

// A handle is a number; one outside the Int32 range names no slot (rather
// than the slot its low 32 bits would give).
HandleTable::Slot* HandleTable::SlotAt(const Variant& handle) {
    VariantType type = handle.Type();
    if (type != VariantType::Int32 && type != VariantType::Int64 && type != VariantType::Double) return nullptr;
    double value = handle.ToDouble();
    if (!(value >= 1 && value < static_cast<double>(slots_.size()) + 1)) return nullptr;
    Slot& slot = slots_[static_cast<size_t>(handle.ToInt32()) - 1];
    return slot.Empty() ? nullptr : &slot;
}

TextFile* HandleTable::FileAt(const Variant& handle) {
    Slot* slot = SlotAt(handle);
    return slot ? slot->file.get() : nullptr;
}

FileSearch* HandleTable::SearchAt(const Variant& handle) {
    Slot* slot = SlotAt(handle);
    return slot ? slot->search.get() : nullptr;
}

bool HandleTable::Close(const Variant& handle) {
    Slot* slot = SlotAt(handle);
    if (!slot) return false;
    *slot = Slot{};
    return true;
}

void HandleTable::CloseAll() { slots_.clear(); }

int HandOut(Interpreter& interp, int32_t handle, Variant& result) {
    if (handle == 0) {
        interp.RaiseError(kMsgTooManyOpenFiles, -1);
        return 1;
    }
    result.SetInt32(handle);
    return 0;
}

}  // namespace korvex
