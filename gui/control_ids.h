// The ids of GUI controls: one table for all GUI windows, where a control's
// id is its slot. Ids 0, 1 and 2 are never given (they are the dialog
// commands), ids are reused lowest first, and none exceeds 65535.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace korvex::gui {

inline constexpr int32_t kFirstControlId = 3;
inline constexpr int32_t kLastControlId = 65535;

template <class Control>
class ControlIds {
public:
    // The id of a new, default-made control; -1 when every id is taken.
    int32_t Allocate() {
        int32_t id;
        if (static_cast<int32_t>(slots_.size()) == count_) {
            if (highest_ == kLastControlId) return -1;
            slots_.emplace_back();
            id = ++highest_;
        } else {
            id = kFirstControlId;
            while (slots_[static_cast<size_t>(id)]) ++id;
            if (id > highest_) highest_ = id;
        }
        slots_[static_cast<size_t>(id)] = std::make_unique<Control>();
        ++count_;
        return id;
    }

    void Free(int32_t id) {
        if (!Get(id)) return;
        slots_[static_cast<size_t>(id)].reset();
        --count_;
        while (slots_.size() > static_cast<size_t>(kFirstControlId) && !slots_.back()) slots_.pop_back();
        if (id == highest_) highest_ = static_cast<int32_t>(slots_.size()) - 1;
    }

    // The control with this id; nullptr for an id no control has.
    Control* Get(int32_t id) const {
        if (id < kFirstControlId || id > highest_) return nullptr;
        return slots_[static_cast<size_t>(id)].get();
    }

    int32_t Highest() const noexcept { return highest_; }  // 2 when there is no control

private:
    std::vector<std::unique_ptr<Control>> slots_ = std::vector<std::unique_ptr<Control>>(kFirstControlId);
    int32_t count_ = kFirstControlId;  // live controls plus the reserved slots
    int32_t highest_ = kFirstControlId - 1;
};

}  // namespace korvex::gui
