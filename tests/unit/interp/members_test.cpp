// Members of Objects: reads, calls and property sets in expressions and
// statements, performed through ObjectPayload::Invoke, and chains of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/message_ids.h"
#include "tests/unit/interp/interp_fixture.h"
#include "value/payloads.h"

using namespace korvex;
using namespace korvex::test;

namespace {

// Every step, as "Get Name()", "Method Name(1,2)" or "Put Name(1,x)".
struct Log {
    // Recorder::Invoke appends one entry per member call, in call order; MembersTest::Steps drains
    // them after each case.
    std::vector<std::string> steps;
    // Every recorder made on one Log shares this value, so a Put through one sub-recorder is what
    // Value reads through another.
    Variant stored;  // what Put left, for Value to read
};

// Declared ahead of Recorder because its Invoke makes new recorders for the Sub... members.
Variant MakeRecorder(Log& log, bool cloneFails = false);

// A member named Sub... is another recorder, Value reads what was put, Fail
// sets @error 3 and fails, Stop stops the script; any other gives its
// argument count.
class Recorder : public ObjectPayload {
public:
    explicit Recorder(Log& log, bool cloneFails = false) : log_(log), cloneFails_(cloneFails) {}
    std::unique_ptr<ObjectPayload> Clone() const override {
        // A failing copy returns nullptr; a successful copy is built without cloneFails, so the
        // copy's own copies always succeed.
        return cloneFails_ ? nullptr : std::make_unique<Recorder>(log_);
    }
    // Identity is by address, so two recorders on one Log are still different objects.
    bool IdenticalTo(const ObjectPayload& other) const override { return &other == this; }
    uint64_t PointerWord() const override { return 0; }
    bool Invoke(Interpreter& interp, MemberCall call, std::u16string_view name, std::span<Variant> arguments,
                Variant& result) override {
        // Indexed by the MemberCall value, so this table depends on the enum's order being Method,
        // Get, Put.
        static const char* const kinds[] = {"Method", "Get", "Put"};
        std::string step = std::string(kinds[static_cast<int>(call)]) + " " + Utf8(name) + "(";
        // Arguments are joined by commas with no spaces, e.g. Sum(1, 2 + 3) logs "Method
        // Sum(1,5)".
        for (size_t i = 0; i < arguments.size(); ++i) step += (i ? "," : "") + arguments[i].ToText().ToUtf8();
        log_.steps.push_back(step + ")");
        if (name == u"Fail") {
            // Fail sets @error without raising an error, so the caller sees a failed member while
            // the script keeps running.
            interp.SetErrorValue(3);
            return false;
        }
        if (name == u"Stop") {
            // Stop raises a real error at column -1, which the cases show as "error 145 at -1".
            interp.RaiseError(kMsgBadParameter, -1);
            return false;
        }
        // A Put's value is always its last argument, after any index arguments: Item(1, 2) = 'v'
        // arrives as (1,2,v).
        if (call == MemberCall::PropertyPut) log_.stored = arguments.back();
        else if (name.starts_with(u"Sub")) result = MakeRecorder(log_);
        else if (name == u"Value") result = log_.stored;
        else result.SetInt32(static_cast<int32_t>(arguments.size()));
        return true;
    }

private:
    Log& log_;
    bool cloneFails_;
};

Variant MakeRecorder(Log& log, bool cloneFails) {
    Variant object;
    object.SetObject(std::make_unique<Recorder>(log, cloneFails));
    return object;
}

class MembersTest : public InterpTest {
protected:
    MembersTest() {
        // The variable is declared under the upper-case name O, and $o reaches it.
        interp.Vars().DeclareVariable(Text(u"O"), MakeRecorder(log), 0, LookupMode::Global);
        // $n holds a plain number and $arr[0] an array element, so members on things that are not
        // Objects can be tested.
        EXPECT_TRUE(RunAll({u"$n = 1", u"Dim $arr[1]"}));
        // Value reads 10 until a case stores something else.
        log.stored.SetInt32(10);
    }
    // exchange empties the log as it returns it, so each case compares only its own steps.
    std::vector<std::string> Steps() { return std::exchange(log.steps, {}); }

    Log log;
};

struct Case {
    std::u16string code;
    std::string expected;  // the value, or the error
    std::vector<std::string> steps;
};

}  // namespace

TEST_F(MembersTest, ExpressionsReadAndCallMembers) {
    const Case cases[] = {
        {u"$o.Value", "Int32:10", {"Get Value()"}},
        {u"$o.Sum(1, 2 + 3) * 10", "Int32:20", {"Method Sum(1,5)"}},
        {u"$o(4, 5)", "Int32:2", {"Method (4,5)"}},  // the default member
        {u"$o.Sub.Sub2(7).Count", "Int32:0", {"Get Sub()", "Method Sub2(7)", "Get Count()"}},
        {u"($o).Sub(1).Value", "Int32:10", {"Method Sub(1)", "Get Value()"}},
        {u"$o.Sub.Sum($o.Value)", "Int32:1", {"Get Sub()", "Get Value()", "Method Sum(10)"}},
        // A failed read gives the empty String and the evaluation goes on.
        {u"$o.Fail & '!'", "String:!", {"Get Fail()"}},
        {u"$o.Stop + 1", "error 145 at -1", {"Get Stop()"}},
        {u"$o.Count.Next", "error 169 at 8", {"Get Count()"}},
        {u"$n.Value", "error 169 at 2", {}},
        {u"$o.Sum(1,)", "error 114 at 0", {}},  // "Incorrect parameters to object property !"
    };
    for (const Case& c : cases) {
        // Clears errors from the previous case so that they cannot show in this one.
        ResetErrors();
        EXPECT_EQ(Eval(c.code), c.expected) << Utf8(c.code);
        EXPECT_EQ(Steps(), c.steps) << Utf8(c.code);
    }
    ResetErrors();
    // A failed read leaves behind the @error value the member set.
    Eval(u"$o.Fail");
    EXPECT_EQ(interp.TopFrame().error, 3);
}

TEST_F(MembersTest, StatementsSetAndCallMembers) {
    const Case cases[] = {
        {u"$o.Value = 5", "Int32:5", {"Put Value(5)"}},
        {u"$o.Value += 2", "Int32:7", {"Get Value()", "Put Value(7)"}},
        {u"$o.Value &= 'x'", "String:7x", {"Get Value()", "Put Value(7x)"}},
        {u"$o.Sub.Item(1, 2) = 'v'", "String:v", {"Get Sub()", "Put Item(1,2,v)"}},
        {u"$o.Sub(1).Sum(2)", "String:v", {"Method Sub(1)", "Method Sum(2)"}},
        {u"$o(1) = 3", "Int32:3", {"Put (1,3)"}},
        // A failure that leaves the script running ends the statement quietly.
        {u"$o.Fail.Value = 1", "Int32:3", {"Get Fail()"}},
    };
    for (const Case& c : cases) {
        ResetErrors();
        EXPECT_TRUE(Run(c.code)) << Utf8(c.code) << ": " << ErrorText();
        EXPECT_EQ(Show(log.stored), c.expected) << Utf8(c.code);
        EXPECT_EQ(Steps(), c.steps) << Utf8(c.code);
    }

    const Case errors[] = {
        {u"$o.Value = 1 Then", "error 114 at 13", {}},
        {u"$o.Count 5", "error 114 at 0", {"Get Count()"}},  // "Invalid characters behind Object assignment!"
        {u"$o.Count.Next()", "error 114 at 0", {"Get Count()"}},
        {u"$o.Stop = 1", "error 145 at -1", {"Put Stop(1)"}},
        {u"$n.Value = 1", "error 169 at 2", {}},
        {u"$arr[0].Value = 1", "error 169 at 7", {}},
        {u".Value = 1", "error 167 at 0", {}},
    };
    for (const Case& c : errors) {
        ResetErrors();
        EXPECT_FALSE(Run(c.code)) << Utf8(c.code);
        EXPECT_EQ(ErrorText(), c.expected) << Utf8(c.code);
        EXPECT_EQ(Steps(), c.steps) << Utf8(c.code);
    }
}

TEST_F(MembersTest, TheWithObjectTakesLeadingMembers) {
    interp.BeginWith(MakeRecorder(log));
    // The right side runs before the Put: Sum(1, 2) gives the count 2, plus 1 stores 3.
    EXPECT_TRUE(Run(u".Value = .Sum(1, 2) + 1")) << ErrorText();
    EXPECT_TRUE(Run(u".Sub.Sum(4)")) << ErrorText();
    EXPECT_EQ(Steps(), (std::vector<std::string>{"Method Sum(1,2)", "Put Value(3)", "Get Sub()", "Method Sum(4)"}));
    EXPECT_EQ(Show(log.stored), "Int32:3");
    // Pairs with BeginWith, so the With object does not outlive this test.
    interp.EndWith();
}

TEST_F(MembersTest, ObjectsWhoseCopyFailedHaveNoMembers) {
    interp.Vars().DeclareVariable(Text(u"BAD"), MakeRecorder(log, true), 0, LookupMode::Global);
    interp.BeginWith(MakeRecorder(log, true));
    const std::pair<std::u16string_view, std::string> cases[] = {
        {u"$x = $bad.Value", "error 169 at 9"},
        {u"$x = ($bad).Value", "error 169 at 11"},
        {u"$x = .Value", "error 169 at 5"},
        {u"$bad.Value = 1", "error 169 at 4"},
        {u".Value = 1", "error 169 at 0"},
    };
    for (const auto& [code, expected] : cases) {
        ResetErrors();
        EXPECT_FALSE(Run(code)) << Utf8(code);
        EXPECT_EQ(ErrorText(), expected) << Utf8(code);
    }
    EXPECT_EQ(Steps(), std::vector<std::string>{});
    interp.EndWith();
}
