// Scopes, frames and their layouts, the lookup modes and the predefined
// command-line variables.
#include "value/scope.h"

#include <atomic>
#include <memory>
#include <utility>

namespace korvex {

// Keeps the variables of a run in three places: hash-map scopes for globals and statics, and
// per-call frames whose slots live in one shared slot stack, placed by each function's
// FrameLayout. A lookup tries the current frame, then the global scope. Inside a call,
// FindOrInsert sends Any and Current to LocalRecord, which may add a name to the layout and then
// marks the slot as declared. Each PushFrame claims slots above those in use, and PopScope empties
// them and lowers that mark again. Two counters tell callers what went stale: generation_ moves
// when a lookup could find another record, and epoch_ when cached resolutions may be wrong.
size_t NameHash::operator()(std::u16string_view name) const noexcept {
    uint64_t hash = 14695981039346656037ull;
    for (char16_t unit : name) {
        hash ^= unit;
        hash *= 1099511628211ull;
    }
    return static_cast<size_t>(hash);
}

VariableRecord* Scope::Find(std::u16string_view name) noexcept {
    auto found = records_.find(name);
    return found == records_.end() ? nullptr : &found->second;
}

VariableRecord& Scope::FindOrInsert(const Text& name, bool& inserted) {
    if (VariableRecord* record = Find(name.view())) {
        inserted = false;
        return *record;
    }
    inserted = true;
    VariableRecord& record = records_[name];
    // A new record starts as an empty String, not as the Variant's default value.
    record.value.SetText(Text());
    return record;
}

namespace {

uint64_t NextLayoutSerial() {
    static std::atomic<uint64_t> next{1};  // 0 stands for "no frame"
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

FrameLayout::FrameLayout() : serial_(NextLayoutSerial()) {}

uint32_t FrameLayout::SlotOf(std::u16string_view name) const noexcept {
    auto found = slots_.find(name);
    return found == slots_.end() ? kNoSlot : found->second;
}

uint32_t FrameLayout::Add(const Text& name, bool& added) {
    uint32_t slot = SlotOf(name.view());
    added = slot == kNoSlot;
    if (!added) return slot;
    // The new slot is the next index: a layout with three names gives the fourth name slot 3.
    slot = static_cast<uint32_t>(names_.size());
    names_.push_back(name);
    // The view stays valid: a Text keeps its units where they are when the vector moves it.
    slots_.emplace(names_.back().view(), slot);
    return slot;
}

VariableRecord* Frame::Find(std::u16string_view name) noexcept {
    uint32_t slot = layout_->SlotOf(name);
    return slot == FrameLayout::kNoSlot ? nullptr : At(slot);
}

size_t Frame::Size() const noexcept {
    size_t declared = 0;
    // This counts only the slots whose declaration has run in this call, not count_. A layout name
    // that this call has not declared yet does not count.
    for (size_t i = 0; i < count_; ++i) declared += (*slots_)[base_ + i].declared;
    return declared;
}

Scope& Variables::TargetScope(LookupMode mode) noexcept {
    return mode == LookupMode::Statics ? statics_ : global_;
}

VariableRecord* Variables::FindVariable(std::u16string_view name, LookupMode mode) noexcept {
    Frame* frame = CurrentLocal();
    switch (mode) {
        case LookupMode::Any:
            if (frame) {
                if (VariableRecord* record = frame->Find(name)) return record;
            }
            return global_.Find(name);
        case LookupMode::Current: return frame ? frame->Find(name) : global_.Find(name);
        case LookupMode::Global: return global_.Find(name);
        case LookupMode::Statics: return statics_.Find(name);
    }
    return nullptr;
}

VariableRecord* Variables::ResolveVariable(const Text& name) noexcept {
    const char16_t* storage = name.data();
    // The address is shifted by 4 and taken modulo 256 to pick one entry. Two names that land on
    // the same entry simply overwrite each other.
    CachedLookup& entry = lookupCache_[(reinterpret_cast<uintptr_t>(storage) >> 4) % kLookupCacheSize];
    Frame* frame = CurrentLocal();
    uint64_t layout = frame ? frame->layout_->Serial() : 0;
    uint32_t slot = frame ? frame->layout_->SlotOf(name.view()) : FrameLayout::kNoSlot;
    VariableRecord* local = slot != FrameLayout::kNoSlot ? frame->At(slot) : nullptr;
    VariableRecord* global = global_.Find(name.view());
    // A miss is not stored, so a variable declared later is found when the name is resolved again.
    if (local || global) {
        entry.name = name;
        entry.layout = layout;
        entry.epoch = epoch_;
        entry.slot = slot;
        entry.global = global;
    }
    return local ? local : global;
}

VariableRecord& Variables::SlotRecord(uint32_t slot, bool& inserted) {
    Frame& frame = frames_.back();
    // The slot lies past count_ only when the layout gained a name after this call began. For
    // example, with base 10, count 3 and slot 3, the stack grows to 14 slots and count becomes 4.
    if (slot >= frame.count_) {
        // Only the top frame grows, so its slots are the last ones in use.
        size_t end = frame.base_ + slot + 1;
        while (slots_.size() < end) slots_.emplace_back();
        frame.count_ = slot + 1;
        slotsInUse_ = end;
    }
    FrameSlot& entry = slots_[frame.base_ + slot];
    // Once a slot is declared, lookups find it, so the generation moves.
    inserted = !entry.declared;
    if (inserted) {
        entry.declared = true;  // an undeclared slot holds Int32 0 and no flags
        ++generation_;
    }
    return entry.record;
}

VariableRecord& Variables::LocalRecord(const Text& name, bool& inserted) {
    bool added = false;
    uint32_t slot = frames_.back().layout_->Add(name, added);
    // A cache entry for this layout may hold kNoSlot for this name and fall back to a global.
    // Raising the epoch makes that entry be resolved again.
    if (added) ++epoch_;
    VariableRecord& record = SlotRecord(slot, inserted);
    if (inserted) record.value.SetText(Text());
    return record;
}

VariableRecord& Variables::FindOrInsert(const Text& name, LookupMode mode, bool& inserted) {
    // Inside a call, Any and Current both declare in the frame. At top level, TargetScope sends
    // them to the global scope.
    if ((mode == LookupMode::Any || mode == LookupMode::Current) && InCall()) return LocalRecord(name, inserted);
    VariableRecord& record = TargetScope(mode).FindOrInsert(name, inserted);
    if (inserted) ++generation_;
    return record;
}

VariableRecord& Variables::DeclareVariable(const Text& name, const Variant& value, uint32_t flags, LookupMode mode) {
    Variant copy(value);  // `value` may live in the record being replaced
    bool inserted = false;
    VariableRecord& record = FindOrInsert(name, mode, inserted);
    if (inserted) {
        // Flags are set only on insert, so an existing record keeps its Const or Parameter bits.
        record.flags = flags & VariableFlag::kVisible;
        if (mode == LookupMode::Statics) record.flags |= VariableFlag::Static;
    }
    // If the existing record is an alias, the value is written through it to the storage it refers
    // to.
    record.Value() = std::move(copy);
    return record;
}

VariableRecord& Variables::MakeAlias(const Text& name, ValueRef target, uint32_t flags, LookupMode mode) {
    bool inserted = false;
    VariableRecord& record = FindOrInsert(name, mode, inserted);
    // The record's own value is emptied because an alias does not use it. Its flags are replaced
    // even when the record already existed.
    record.value.Clear();
    record.alias = std::move(target);
    record.flags = (flags & VariableFlag::kVisible) | VariableFlag::Alias;
    return record;
}

void Variables::DeclareSlot(uint32_t slot, Variant&& value, uint32_t flags) {
    bool inserted = false;
    VariableRecord& record = SlotRecord(slot, inserted);
    // Unlike DeclareVariable, this always replaces the flags, because binding a parameter
    // redefines the slot.
    record.flags = flags & VariableFlag::kVisible;
    if (inserted) {
        // The slot holds Int32 0, which owns nothing: building the value in
        // its place costs less than an assignment.
        std::destroy_at(&record.value);
        std::construct_at(&record.value, std::move(value));
        return;
    }
    // Clearing the alias makes the record hold its own value again.
    record.alias = ValueRef();
    record.value = std::move(value);
}

void Variables::AliasSlot(uint32_t slot, ValueRef&& target, uint32_t flags) {
    bool inserted = false;
    VariableRecord& record = SlotRecord(slot, inserted);
    // A newly declared slot already holds Int32 0, so there is nothing to clear.
    if (!inserted) record.value.Clear();
    record.alias = std::move(target);
    record.flags = (flags & VariableFlag::kVisible) | VariableFlag::Alias;
}

void Variables::PushFrame(FrameLayout& layout) {
    Frame& frame = frames_.emplace_back();
    frame.layout_ = &layout;
    frame.slots_ = &slots_;
    frame.base_ = slotsInUse_;
    // The frame starts with the size the layout has now. Names added during the call grow count_
    // in SlotRecord.
    frame.count_ = layout.Size();
    slotsInUse_ += frame.count_;
    while (slots_.size() < slotsInUse_) slots_.emplace_back();
    ++generation_;
}

void Variables::PopScope() {
    if (frames_.empty()) return;
    size_t base = frames_.back().base_;
    size_t end = base + frames_.back().count_;
    frames_.pop_back();
    ++generation_;
    // The slots stay in use until they are empty: destroying a value may run
    // code, and a frame pushed meanwhile must go above them.
    for (size_t i = base; i < end; ++i) {
        FrameSlot& entry = slots_[i];
        if (!entry.declared) continue;
        entry.declared = false;
        entry.record.flags = 0;
        if (entry.record.alias) entry.record.alias = ValueRef();
        entry.record.value.Clear();
    }
    // The in-use mark is lowered only after every value has been cleared.
    slotsInUse_ = base;
}

void Variables::Reset() noexcept {
    global_.Clear();
    statics_.Clear();
    while (!frames_.empty()) PopScope();
    ++generation_;
    // Cached entries may point at global records that Clear has just destroyed, so the epoch
    // moves.
    ++epoch_;
}

int Variables::IsDeclaredValue(std::u16string_view name) {
    // Names are stored in upper case, so the query is made upper case before the lookup.
    Text upper = AsciiUpper(name);
    if (Frame* local = CurrentLocal(); local && local->Find(upper.view())) return -1;
    return global_.Find(upper.view()) ? 1 : 0;
}

void DefineCommandLineVariables(Variables& variables, const std::vector<Text>& arguments, const Text& raw) {
    variables.DeclareVariable(Text(u"CMDLINERAW"), Variant(raw), 0, LookupMode::Global);

    Variant list;
    // The array has one element more than there are arguments. With two arguments it holds 3
    // elements, and element 0 is 2.
    const int32_t size = static_cast<int32_t>(arguments.size() + 1);
    if (!CreateArray(list, std::span<const int32_t>(&size, 1))) return;  // a command line is far shorter
    std::span<Variant> elements = list.AsArray()->MutableElements();
    elements[0].SetInt32(size - 1);
    for (size_t i = 0; i < arguments.size(); ++i) elements[i + 1].SetText(arguments[i]);
    variables.DeclareVariable(Text(u"CMDLINE"), list, VariableFlag::Const, LookupMode::Global);
}

}  // namespace korvex
