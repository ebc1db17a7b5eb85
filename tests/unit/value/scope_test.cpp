// Scopes: lookup modes, declaration, aliases, the statics table, lifetimes.
#include "value/scope.h"

#include <gtest/gtest.h>

#include "tests/unit/value/variant_fixtures.h"

using namespace korvex;
using namespace korvex::test;

namespace {

// Prints the found value as Type:text, or "none" when FindVariable returns null, so one string per
// row checks both the lookup and the value.
std::string Lookup(Variables& variables, std::u16string_view name, LookupMode mode) {
    VariableRecord* record = variables.FindVariable(name, mode);
    return record ? Show(record->Value()) : "none";
}

}  // namespace

// At top level Any declares into the global scope; after PushScope, Any and Current declare into
// the local one. Lookup with Any finds the local BOTH (3) before the global one (2), Global skips
// the local scope, Current sees only the local one and Statics only its own table. Names match
// exactly here, so "l" finds nothing.
TEST(Scope, LookupModes) {
    Variables v;
    v.DeclareVariable(Text(u"G"), I32(1), 0, LookupMode::Any);  // top level: the global scope
    v.DeclareVariable(Text(u"BOTH"), I32(2), 0, LookupMode::Global);
    v.PushScope();
    v.DeclareVariable(Text(u"BOTH"), I32(3), 0, LookupMode::Current);
    v.DeclareVariable(Text(u"L"), I32(4), 0, LookupMode::Any);  // in a call: the local scope

    struct Case {
        std::u16string_view name;
        LookupMode mode;
        std::string expected;
    };
    const Case cases[] = {
        {u"G", LookupMode::Any, "Int32:1"},      {u"G", LookupMode::Current, "none"},
        {u"G", LookupMode::Global, "Int32:1"},   {u"BOTH", LookupMode::Any, "Int32:3"},
        {u"BOTH", LookupMode::Global, "Int32:2"}, {u"L", LookupMode::Current, "Int32:4"},
        {u"L", LookupMode::Global, "none"},      {u"l", LookupMode::Any, "none"},  // names arrive upper case
        {u"G", LookupMode::Statics, "none"},
    };
    for (const Case& c : cases) EXPECT_EQ(Lookup(v, c.name, c.mode), c.expected) << Utf8(c.name);
    // IsDeclaredValue ignores ASCII case and gives -1 when the local scope has the name, 1 when
    // only the global one does, 0 otherwise.
    EXPECT_EQ(v.IsDeclaredValue(u"both"), -1);
    EXPECT_EQ(v.IsDeclaredValue(u"g"), 1);
    EXPECT_EQ(v.IsDeclaredValue(u"nosuch"), 0);

    // Popping drops the local records, and at top level Current means the global scope.
    v.PopScope();
    EXPECT_EQ(Lookup(v, u"L", LookupMode::Any), "none");
    EXPECT_EQ(Lookup(v, u"BOTH", LookupMode::Any), "Int32:2");
    EXPECT_EQ(Lookup(v, u"G", LookupMode::Current), "Int32:1");  // top level: current is global
    EXPECT_EQ(v.IsDeclaredValue(u"G"), 1);
}

// Redeclaring reuses the record and assigns the new value but keeps the first flags; bits outside
// the visible set, such as 0x8000, are dropped.
TEST(Scope, DeclareKeepsTheFlagsOfAnExistingRecord) {
    Variables v;
    VariableRecord& first = v.DeclareVariable(Text(u"C"), I32(1), VariableFlag::Const | 0x8000, LookupMode::Global);
    EXPECT_EQ(first.flags, uint32_t{VariableFlag::Const});  // only the visible bits
    VariableRecord& again = v.DeclareVariable(Text(u"C"), I32(2), VariableFlag::Parameter, LookupMode::Global);
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(again.flags, uint32_t{VariableFlag::Const});
    EXPECT_EQ(Show(again.Value()), "Int32:2");

    // The Statics table marks its record Static whatever flags are passed.
    VariableRecord& stat = v.DeclareVariable(Text(u"1.S"), I32(0), 0, LookupMode::Statics);
    EXPECT_TRUE(stat.Is(VariableFlag::Static));

    // A value taken from the record being replaced.
    Variant array = Arr({2});
    array.AsArray()->MutableElementAt(1)->SetInt32(9);
    v.DeclareVariable(Text(u"A"), array, 0, LookupMode::Global);
    VariableRecord* a = v.FindVariable(u"A", LookupMode::Global);
    v.DeclareVariable(Text(u"A"), *a->Value().AsArray()->ElementAt(1), 0, LookupMode::Global);
    EXPECT_EQ(Lookup(v, u"A", LookupMode::Global), "Int32:9");
}

// The alias gets the Alias flag on top of those given, and writes through it land in X.
TEST(Scope, AliasesReferToStorageOwnedElsewhere) {
    Variables v;
    VariableRecord& global = v.DeclareVariable(Text(u"X"), I32(1), 0, LookupMode::Global);
    v.PushScope();
    VariableRecord& alias = v.MakeAlias(Text(u"P"), ValueRef(global.Value()), VariableFlag::Parameter, LookupMode::Current);
    EXPECT_EQ(alias.flags, uint32_t{VariableFlag::Parameter | VariableFlag::Alias});
    alias.Value().SetInt32(5);
    EXPECT_EQ(Show(global.Value()), "Int32:5");

    // Redirecting an existing name.
    v.DeclareVariable(Text(u"Q"), I32(7), 0, LookupMode::Current);
    // Aliasing an existing name redirects it, so Q reads X's 5 instead of its 7.
    v.MakeAlias(Text(u"Q"), ValueRef(global.Value()), 0, LookupMode::Current);
    EXPECT_EQ(Lookup(v, u"Q", LookupMode::Current), "Int32:5");

    // An alias of an array element keeps the element even when the array goes.
    VariableRecord& arrayVar = v.DeclareVariable(Text(u"ARR"), Arr({3}), 0, LookupMode::Global);
    const int32_t at[] = {2};
    // The element reference stays usable after ARR is overwritten with Int32 0.
    v.MakeAlias(Text(u"E"), arrayVar.Value().AsArray()->ElementReference(at), 0, LookupMode::Current);
    arrayVar.Value().SetInt32(0);
    v.FindVariable(u"E", LookupMode::Current)->Value().SetText(u"still here");
    EXPECT_EQ(Lookup(v, u"E", LookupMode::Current), "String:still here");

    v.PopScope();  // the aliases go, the storage stays
    EXPECT_EQ(Show(global.Value()), "Int32:5");
}

// Generation changes when a record is inserted and on every PushScope and PopScope, but not when a
// redeclaration only replaces a value.
TEST(Scope, GenerationTellsWhenALookupMayChange) {
    Variables v;
    uint64_t start = v.Generation();
    v.DeclareVariable(Text(u"A"), I32(1), 0, LookupMode::Global);
    uint64_t afterInsert = v.Generation();
    EXPECT_NE(afterInsert, start);
    v.DeclareVariable(Text(u"A"), I32(2), 0, LookupMode::Global);  // a new value, the same record
    EXPECT_EQ(v.Generation(), afterInsert);
    v.PushScope();
    EXPECT_NE(v.Generation(), afterInsert);
    uint64_t inCall = v.Generation();
    v.PopScope();
    EXPECT_NE(v.Generation(), inCall);
}

// Each new scope starts with no records; once all are popped CurrentLocal is null.
TEST(Scope, PoppedScopesAreReusedEmpty) {
    Variables v;
    for (int call = 0; call < 3; ++call) {
        v.PushScope();
        EXPECT_EQ(v.CurrentLocal()->Size(), 0u);
        v.DeclareVariable(Text(u"LOCAL"), I32(call), 0, LookupMode::Current);
        v.PopScope();
    }
    EXPECT_EQ(v.CurrentLocal(), nullptr);
    EXPECT_FALSE(v.InCall());
    v.PopScope();  // popping at top level changes nothing
    EXPECT_FALSE(v.InCall());
}
