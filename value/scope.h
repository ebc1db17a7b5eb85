// Scopes of script variables: the global scope, one local scope per active
// user-function call, and the statics table that owns the storage of every
// Static variable (keyed "line.NAME"). Names are upper case without the '$'.
//
// A Scope is a hash map: the same few names are looked up on every line, and
// the order of the variables is never visible to a script. Records never move
// while their scope lives, so a record pointer stays valid until its scope is
// popped.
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
    std::unordered_map<Text, VariableRecord, NameHash, NameEqual> records_;
};

// Where FindVariable looks and where DeclareVariable puts a variable.
enum class LookupMode {
    Any,      // the current local scope, then the global scope; declares in the current scope
    Current,  // the current local scope (the global scope at top level)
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
    // answer is remembered by the name's storage until a lookup could change.
    VariableRecord* FindVariable(const Text& name) noexcept;
    // An existing record in the target scope gets a copy of `value` and keeps
    // its flags; a new one gets the value and the visible bits of `flags`
    // (the statics table adds Static).
    VariableRecord& DeclareVariable(const Text& name, const Variant& value, uint32_t flags, LookupMode mode);
    // Makes `name` in the target scope (Current or Global) refer to storage
    // owned elsewhere; an existing record there is redirected.
    VariableRecord& MakeAlias(const Text& name, ValueRef target, uint32_t flags, LookupMode mode);

    // One local scope per user-function call.
    void PushScope();
    void PopScope();
    bool InCall() const noexcept { return depth_ > 0; }
    // The local scope of the current call; nullptr at top level.
    Scope* CurrentLocal() noexcept { return depth_ > 0 ? locals_[depth_ - 1].get() : nullptr; }
    Scope& GlobalScope() noexcept { return global_; }

    // -1: declared in the current local scope; 1: only in the global scope;
    // 0: not declared. `name` without '$', in any case.
    int IsDeclaredValue(std::u16string_view name);

    // Changes whenever a lookup by name could find a different record than
    // before (a record added or a scope pushed or popped), so a caller may
    // keep a record pointer while this stays the same.
    uint64_t Generation() const noexcept { return generation_; }

    // Forgets every variable, local, global and static.
    void Reset() noexcept;

private:
    Scope& TargetScope(LookupMode mode) noexcept;

    // Recent lookups by the storage of their name. An entry holds a share of
    // the name, so the storage cannot be reused for another name while the
    // entry exists, and it is valid only in the generation that made it.
    struct CachedLookup {
        Text name;
        uint64_t generation = 0;
        VariableRecord* record = nullptr;
    };
    static constexpr size_t kLookupCacheSize = 256;
    std::unique_ptr<CachedLookup[]> lookupCache_ = std::make_unique<CachedLookup[]>(kLookupCacheSize);

    Scope global_;
    Scope statics_;
    // Popped scopes are kept, empty, for the next call.
    std::vector<std::unique_ptr<Scope>> locals_;
    size_t depth_ = 0;
    uint64_t generation_ = 1;  // never 0, the generation of an unused cache entry
};

// $CMDLINERAW (the raw argument text, writable) and $CMDLINE (a Const array:
// the count, then each argument) in the global scope.
void DefineCommandLineVariables(Variables& variables, const std::vector<Text>& arguments, const Text& raw);

}  // namespace korvex
