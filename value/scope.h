// Scopes of script variables: the global scope, one local frame per active
// user-function call, and the statics table that owns the storage of every
// Static variable (keyed "line.NAME"). Names are upper case without the '$'.
//
// The global scope and the statics table are hash maps: their records never
// move while the run lasts. A call's local variables live in a Frame, an
// array of slots laid out by its function's FrameLayout (the parameters
// first, then every name the function has declared so far, in order of first
// appearance), so that a call allocates nothing once the slot stack has grown.
// A slot is a variable only once its declaration has run in that call.
// Records never move while their frame lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "value/array.h"
#include "value/text.h"
#include "value/variant.h"

namespace korvex {

namespace VariableFlag {
enum : uint32_t {
    Alias = 0x1,        // the value lives elsewhere (ByRef parameter, Static variable)
    Const = 0x100,      // read-only
    Parameter = 0x200,  // a parameter of the current user-function call
    Static = 0x400,
};
// The flags a declaration may set and a lookup reports.
inline constexpr uint32_t kVisible = Const | Parameter | Static;
}  // namespace VariableFlag

struct VariableRecord {
    Variant value;     // the variable's own storage (unused by an alias)
    ValueRef alias;    // where an alias's value lives
    uint32_t flags = 0;

    Variant& Value() noexcept { return alias ? *alias : value; }
    bool Is(uint32_t flag) const noexcept { return (flags & flag) != 0; }
};

// FNV-1a over the units: names are short, and this costs less than hashing
// their bytes through std::hash.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view name) const noexcept;
    size_t operator()(const Text& name) const noexcept { return (*this)(name.view()); }
};
struct NameEqual {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const noexcept { return a == b; }
    bool operator()(const Text& a, const Text& b) const noexcept { return a.view() == b.view(); }
    bool operator()(const Text& a, std::u16string_view b) const noexcept { return a.view() == b; }
    bool operator()(std::u16string_view a, const Text& b) const noexcept { return a == b.view(); }
};

class Scope {
public:
    VariableRecord* Find(std::u16string_view name) noexcept;
    // The record of `name`, inserted (empty String, no flags) when absent;
    // `inserted` tells which.
    VariableRecord& FindOrInsert(const Text& name, bool& inserted);
    size_t Size() const noexcept { return records_.size(); }

private:
    friend class Variables;
    // Destroys every record; alias records leave their storage alone.
    void Clear() noexcept { records_.clear(); }

    std::unordered_map<Text, VariableRecord, NameHash, NameEqual> records_;
};

// The slot of each local name of one function. It only grows: a name once
// given a slot keeps it for the rest of the run, in every call.
class FrameLayout {
public:
    static constexpr uint32_t kNoSlot = UINT32_MAX;

    FrameLayout();
    FrameLayout(const FrameLayout&) = delete;
    FrameLayout& operator=(const FrameLayout&) = delete;

    uint32_t SlotOf(std::u16string_view name) const noexcept;
    // The slot of `name`, added at the end when absent; `added` tells which.
    uint32_t Add(const Text& name, bool& added);
    size_t Size() const noexcept { return names_.size(); }
    // Never reused, not even by a layout made later at the same address: the
    // lookup cache tells layouts apart by it.
    uint64_t Serial() const noexcept { return serial_; }

private:
    uint64_t serial_;
    std::vector<Text> names_;
    std::unordered_map<std::u16string_view, uint32_t, NameHash, NameEqual> slots_;  // views into names_
};

struct FrameSlot {
    VariableRecord record;
    bool declared = false;  // a variable of this call (its declaration ran)
};

// The slots of every active frame, in chunks of a fixed power-of-two size:
// a slot never moves, and is found by a shift and a mask. It only grows.
class SlotStack {
public:
    size_t size() const noexcept { return size_; }
    void emplace_back() {
        if (size_ == chunks_.size() * kChunk) chunks_.push_back(std::make_unique<FrameSlot[]>(kChunk));
        ++size_;
    }
    FrameSlot& operator[](size_t index) noexcept { return chunks_[index >> kShift][index & (kChunk - 1)]; }

private:
    static constexpr size_t kShift = 6, kChunk = size_t{1} << kShift;
    std::vector<std::unique_ptr<FrameSlot[]>> chunks_;
    size_t size_ = 0;
};

// The local variables of one call: slots [base, base + count) of the slot
// stack. `count` is the layout's size when the call began, grown as the call
// declares names its layout had not met before.
class Frame {
public:
    // The declared variable `name`; nullptr when it is none of this call's.
    VariableRecord* Find(std::u16string_view name) noexcept;
    // How many variables the call has declared.
    size_t Size() const noexcept;
    FrameLayout& Layout() const noexcept { return *layout_; }

private:
    friend class Variables;
    VariableRecord* At(uint32_t slot) noexcept {
        if (slot >= count_) return nullptr;
        FrameSlot& entry = (*slots_)[base_ + slot];
        return entry.declared ? &entry.record : nullptr;
    }

    FrameLayout* layout_ = nullptr;
    SlotStack* slots_ = nullptr;
    size_t base_ = 0;
    size_t count_ = 0;
};

// Where FindVariable looks and where DeclareVariable puts a variable.
enum class LookupMode {
    Any,      // the current local frame, then the global scope; declares in the current scope
    Current,  // the current local frame (the global scope at top level)
    Global,   // the global scope only
    Statics,  // the statics table
};

// All variables of a run.
class Variables {
public:
    Variables() = default;
    Variables(const Variables&) = delete;
    Variables& operator=(const Variables&) = delete;

    // nullptr when not found.
    VariableRecord* FindVariable(std::u16string_view name, LookupMode mode) noexcept;
    // FindVariable(name, Any) for a name that stays around (a token's): the
    // resolution (a slot of the current frame's layout, a global record) is
    // remembered by the name's storage and stays good across calls and
    // returns, until a layout gains a name or the variables are reset.
    VariableRecord* FindVariable(const Text& name) noexcept {
        const char16_t* storage = name.data();
        const CachedLookup& entry = lookupCache_[(reinterpret_cast<uintptr_t>(storage) >> 4) % kLookupCacheSize];
        Frame* frame = CurrentLocal();
        if (entry.epoch == epoch_ && entry.name.data() == storage &&
            entry.layout == (frame ? frame->layout_->Serial() : 0)) {
            if (entry.slot != FrameLayout::kNoSlot) {
                if (VariableRecord* local = frame->At(entry.slot)) return local;
            }
            // Global records stay until a reset; one not found then may exist now.
            if (entry.global) return entry.global;
        }
        return ResolveVariable(name);
    }
    // An existing record in the target scope gets a copy of `value` and keeps
    // its flags; a new one gets the value and the visible bits of `flags`
    // (the statics table adds Static).
    VariableRecord& DeclareVariable(const Text& name, const Variant& value, uint32_t flags, LookupMode mode);
    // Makes `name` in the target scope (Current or Global) refer to storage
    // owned elsewhere; an existing record there is redirected.
    VariableRecord& MakeAlias(const Text& name, ValueRef target, uint32_t flags, LookupMode mode);

    // One local frame per user-function call, laid out by the function's
    // layout; PushScope uses a layout shared by the frames that belong to no
    // function (Call's argument variables).
    void PushFrame(FrameLayout& layout);
    void PushScope() { PushFrame(anonymous_); }
    void PopScope();
    // Slot `slot` of the current frame made a variable holding `value`, or an
    // alias of `target`: binding the parameters of a call, which are the
    // first slots of its layout.
    void DeclareSlot(uint32_t slot, Variant&& value, uint32_t flags);
    void AliasSlot(uint32_t slot, ValueRef&& target, uint32_t flags);

    bool InCall() const noexcept { return !frames_.empty(); }
    // The frame of the current call; nullptr at top level. Valid until the
    // next push or pop.
    Frame* CurrentLocal() noexcept { return frames_.empty() ? nullptr : &frames_.back(); }
    Scope& GlobalScope() noexcept { return global_; }

    // -1: declared in the current local frame; 1: only in the global scope;
    // 0: not declared. `name` without '$', in any case.
    int IsDeclaredValue(std::u16string_view name);

    // Changes whenever a lookup by name could find a different record than
    // before (a variable added or a frame pushed or popped), so a caller may
    // keep a record pointer while this stays the same.
    uint64_t Generation() const noexcept { return generation_; }

    // Forgets every variable, local, global and static.
    void Reset() noexcept;

private:
    Scope& TargetScope(LookupMode mode) noexcept;
    // FindVariable(name) without the cache, remembering the answer there.
    VariableRecord* ResolveVariable(const Text& name) noexcept;
    // The record of `name` in the current frame, its slot made a variable
    // (empty String, no flags) when it was not one; `inserted` tells which.
    VariableRecord& LocalRecord(const Text& name, bool& inserted);
    VariableRecord& SlotRecord(uint32_t slot, bool& inserted);
    VariableRecord& FindOrInsert(const Text& name, LookupMode mode, bool& inserted);

    // Recent token lookups by the storage of their name. An entry holds a
    // share of the name, so the storage cannot be reused for another name
    // while the entry exists. It answers for frames of the layout that made
    // it (serial 0: top level) while the epoch stays: the local slot when
    // this call has declared it, else the global record, else nothing known.
    struct CachedLookup {
        Text name;
        uint64_t layout = 0;
        uint64_t epoch = 0;
        uint32_t slot = FrameLayout::kNoSlot;
        VariableRecord* global = nullptr;
    };
    static constexpr size_t kLookupCacheSize = 256;
    std::unique_ptr<CachedLookup[]> lookupCache_ = std::make_unique<CachedLookup[]>(kLookupCacheSize);

    Scope global_;
    Scope statics_;
    FrameLayout anonymous_;
    std::vector<Frame> frames_;
    // The slots of every active frame, bottom first. Slots past the top are
    // kept, undeclared and empty, for the next calls.
    SlotStack slots_;
    size_t slotsInUse_ = 0;
    uint64_t generation_ = 1;
    // Changes when a cached resolution may be wrong: a layout gained a name,
    // or the variables were reset. Never 0, the epoch of an unused entry.
    uint64_t epoch_ = 1;
};

// $CMDLINERAW (the raw argument text, writable) and $CMDLINE (a Const array:
// the count, then each argument) in the global scope.
void DefineCommandLineVariables(Variables& variables, const std::vector<Text>& arguments, const Text& raw);

}  // namespace korvex
