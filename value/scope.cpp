// Scopes, the lookup modes and the predefined command-line variables.
#include "value/scope.h"

#include <utility>

namespace korvex {

size_t Scope::NameHash::operator()(std::u16string_view name) const noexcept {
    // FNV-1a over the units: names are short, and this costs less than
    // hashing their bytes through std::hash.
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
    record.value.SetText(Text());
    return record;
}

Scope& Variables::TargetScope(LookupMode mode) noexcept {
    switch (mode) {
        case LookupMode::Global: return global_;
        case LookupMode::Statics: return statics_;
        case LookupMode::Any:
        case LookupMode::Current: break;
    }
    Scope* local = CurrentLocal();
    return local ? *local : global_;
}

VariableRecord* Variables::FindVariable(std::u16string_view name, LookupMode mode) noexcept {
    if (mode == LookupMode::Any) {
        if (Scope* local = CurrentLocal()) {
            if (VariableRecord* record = local->Find(name)) return record;
        }
        return global_.Find(name);
    }
    return TargetScope(mode).Find(name);
}

VariableRecord* Variables::FindVariable(const Text& name) noexcept {
    const char16_t* storage = name.data();
    size_t slot = (reinterpret_cast<uintptr_t>(storage) >> 4) % kLookupCacheSize;
    CachedLookup& entry = lookupCache_[slot];
    if (entry.generation == generation_ && entry.name.data() == storage) return entry.record;
    VariableRecord* record = FindVariable(name.view(), LookupMode::Any);
    if (record) {
        entry.name = name;
        entry.generation = generation_;
        entry.record = record;
    }
    return record;
}

VariableRecord& Variables::DeclareVariable(const Text& name, const Variant& value, uint32_t flags, LookupMode mode) {
    Variant copy(value);  // `value` may live in the record being replaced
    bool inserted = false;
    VariableRecord& record = TargetScope(mode).FindOrInsert(name, inserted);
    if (inserted) {
        ++generation_;
        record.flags = flags & VariableFlag::kVisible;
        if (mode == LookupMode::Statics) record.flags |= VariableFlag::Static;
    }
    record.Value() = std::move(copy);
    return record;
}

VariableRecord& Variables::MakeAlias(const Text& name, ValueRef target, uint32_t flags, LookupMode mode) {
    bool inserted = false;
    VariableRecord& record = TargetScope(mode).FindOrInsert(name, inserted);
    if (inserted) ++generation_;
    record.value.Clear();
    record.alias = std::move(target);
    record.flags = (flags & VariableFlag::kVisible) | VariableFlag::Alias;
    return record;
}

void Variables::PushScope() {
    if (depth_ == locals_.size()) locals_.push_back(std::make_unique<Scope>());
    ++depth_;
    ++generation_;
}

void Variables::PopScope() {
    if (depth_ == 0) return;
    --depth_;
    ++generation_;
    locals_[depth_]->Clear();
}

void Variables::Reset() noexcept {
    global_.Clear();
    statics_.Clear();
    while (depth_ > 0) PopScope();
    ++generation_;
}

int Variables::IsDeclaredValue(std::u16string_view name) {
    Text upper = AsciiUpper(name);
    if (Scope* local = CurrentLocal(); local && local->Find(upper.view())) return -1;
    return global_.Find(upper.view()) ? 1 : 0;
}

void DefineCommandLineVariables(Variables& variables, const std::vector<Text>& arguments, const Text& raw) {
    variables.DeclareVariable(Text(u"CMDLINERAW"), Variant(raw), 0, LookupMode::Global);

    Variant list;
    const int32_t size = static_cast<int32_t>(arguments.size() + 1);
    if (!CreateArray(list, std::span<const int32_t>(&size, 1))) return;  // a command line is far shorter
    std::span<Variant> elements = list.AsArray()->MutableElements();
    elements[0].SetInt32(size - 1);
    for (size_t i = 0; i < arguments.size(); ++i) elements[i + 1].SetText(arguments[i]);
    variables.DeclareVariable(Text(u"CMDLINE"), list, VariableFlag::Const, LookupMode::Global);
}

}  // namespace korvex
