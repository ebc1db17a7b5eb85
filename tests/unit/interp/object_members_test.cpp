// What the evaluator gives an Object beyond member steps: For...In through
// the object's enumerator, and bare variables as references that an
// out-parameter may write.
#include <gtest/gtest.h>

#include "tests/unit/interp/script_fixture.h"
#include "value/payloads.h"

using namespace korvex;
using namespace korvex::test;

namespace {

class ObjectMembersTest : public ScriptTest {};

// A collection of `count` items 1..count; its enumerator is another
// ListObject that hands them out. Its method Set writes "set" into every
// argument that refers to a variable.
class ListObject : public ObjectPayload {
public:
    explicit ListObject(int32_t count, int32_t next = 0) : count_(count), next_(next) {}
    std::unique_ptr<ObjectPayload> Clone() const override { return std::make_unique<ListObject>(count_, next_); }
    bool IdenticalTo(const ObjectPayload& other) const override { return &other == this; }
    uint64_t PointerWord() const override { return 1; }
    bool Invoke(Interpreter&, MemberCall, std::u16string_view, std::span<Variant> arguments, Variant&) override {
        for (Variant& argument : arguments)
            if (Variant* target = argument.ReferenceTarget()) target->SetText(Text(u"set"));
        return true;
    }
    bool Enumerate(Interpreter&, Variant& enumerator) override {
        if (count_ < 0) return false;
        enumerator.SetObject(std::make_unique<ListObject>(count_, 0));
        return true;
    }
    bool NextItem(Interpreter&, Variant& item) override {
        if (next_ >= count_) return false;
        item.SetInt32(++next_);
        return true;
    }

private:
    int32_t count_;
    int32_t next_;
};

// OBJCREATE(n): a list of n items; a negative n has no enumerator.
int ObjCreateBuiltin(Interpreter&, ArgumentList& arguments, Variant& result) {
    result.SetObject(std::make_unique<ListObject>(arguments[0].ToInt32()));
    return 0;
}

}  // namespace

TEST_F(ObjectMembersTest, ForInOverObjects) {
    AddStandIns({{u"OBJCREATE", 1, 4, ObjCreateBuiltin}});
    const ScriptCase cases[] = {
        {"every item in order", {u"For $i In ObjCreate(3)", u"ConsoleWrite($i)", u"Next", u"ConsoleWrite('.')"}, "123."},
        {"an empty collection passes the loop over",
         {u"$i = 5", u"For $i In ObjCreate(0)", u"ConsoleWrite('x')", u"Next", u"ConsoleWrite(VarGetType($i))"},
         "String"},
        {"an object without an enumerator too",
         {u"For $i In ObjCreate(-1)", u"ConsoleWrite('x')", u"Next", u"ConsoleWrite('ok')"}, "ok"},
        {"ExitLoop and nested loops",
         {u"For $a In ObjCreate(3)", u"For $b In ObjCreate(2)", u"ConsoleWrite($a & $b & ' ')", u"Next",
          u"If $a = 2 Then ExitLoop", u"Next"},
         "11 12 21 22 "},
    };
    for (const ScriptCase& c : cases) EXPECT_EQ(Output(c.code), c.output) << c.name;
}

TEST_F(ObjectMembersTest, BareVariablesAreReferences) {
    AddStandIns({{u"OBJCREATE", 1, 4, ObjCreateBuiltin}});
    const ScriptCase cases[] = {
        {"variables, not expressions or constants",
         {u"$o = ObjCreate(1)", u"$a = 1", u"$b = 2", u"Const $c = 3", u"Dim $arr[1] = [4]",
          u"$o.Set($a, $b + 0, $c, ($b), $arr[0], 'x')", u"ConsoleWrite($a & $b & $c & $arr[0])"},
         "set234"},
        {"in an expression, inside With, and after nested calls",
         {u"$o = ObjCreate(1)", u"$a = 1", u"$b = 2", u"$r = $o.Set(StringLen('ab'), $a)", u"With $o", u".Set($b)",
          u"EndWith", u"ConsoleWrite($a & $b)"},
         "setset"},
    };
    for (const ScriptCase& c : cases) EXPECT_EQ(Output(c.code), c.output) << c.name;
}
