// The expression evaluator: precedence, operands, short-circuit, errors with
// their columns, subscripts and nesting.
#include <gtest/gtest.h>

#include <string>

#include "interp/builtin_table.h"
#include "tests/unit/interp/interp_fixture.h"
#include "value/payloads.h"

using namespace korvex;
using namespace korvex::test;

namespace {

// One expression and the "Type:text" string Eval must return for it; an error case would read
// "error <id> at <column>" instead.
struct Case {
    std::u16string expression;
    std::string expected;
};

// Every test starts with the same variables: $idx = [1, 0] makes $idx[$idx[1]] read $idx[0] = 1,
// and $m is 2 by 3 with only [1][2] ever written.
class EvaluatorTest : public InterpTest {
protected:
    EvaluatorTest() {
        // Each line runs as a script of its own. The variables it makes stay in interp.Vars()
        // across the Load done by later Run and Eval calls. A failing line prints the first error
        // it reported.
        EXPECT_TRUE(RunAll({u"$x = 2", u"$zero = 0", u"$one = 1", u"$s = 'Abc'", u"Dim $arr[3] = [10, 'b', 30]",
                            u"Dim $m[2][3]", u"$m[1][2] = 'm12'", u"Dim $idx[2] = [1, 0]"}))
            << ErrorText();
    }

    // Checks each case's rendering only; the Beep count is not checked here.
    void ExpectAll(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            // calls is a static shared by every test, so it is cleared before each case.
            calls = 0;
            // The expression is printed in UTF-8 when the case fails.
            EXPECT_EQ(Eval(c.expression), c.expected) << Utf8(c.expression);
        }
    }
};

}  // namespace

TEST_F(EvaluatorTest, PrecedenceAndAssociativity) {
    // Worked values: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2 = 64, not 512. '1 & 2 = 12' joins first, so "12" =
    // 12 is True. 'Not 1 + 1' is (Not 1) + 1 = 0 + 1. And and Or share one level, evaluated left
    // to right.
    ExpectAll({
        {u"1 + 2 * 3", "Int32:7"},
        {u"(1 + 2) * 3", "Int32:9"},
        {u"2 ^ 3 ^ 2", "Double:64"},  // left-associative
        {u"-$x ^ 2", "Double:4"},     // prefix minus binds tighter than ^
        {u"0 - $x ^ 2", "Double:-4"},
        {u"10 - 2 ^ 2", "Double:6"},  // a binary minus stays an operator
        {u"10 + -2 ^ 2", "Double:14"},  // a sign folded into the literal: (-2) ^ 2
        {u"10 - (2 ^ 2)", "Double:6"},
        {u"10 - 2 * 3", "Int32:4"},
        {u"1 < 2 = True", "Bool:True"},
        {u"'a' & 1 + 2", "String:a3"},
        {u"1 & 2 = 12", "Bool:True"},
        {u"Not 1 + 1", "Double:1"},
        {u"Not $x = $zero", "Bool:True"},  // (Not 2) = 0
        {u"Not Not 5", "Bool:True"},
        {u"- -3", "Int32:3"},
        {u"- Not 0", "Double:-1"},
        {u"1 Or 0 And 0", "Bool:False"},  // one level: (1 Or 0) And 0
        {u"12 / 4 * 3 - 1", "Double:8"},
        {u"7 - 2 - 1", "Int32:4"},
        {u"2 * (3 + (4 - 1)) ^ 2", "Double:72"},
        {u"((((((1))))))", "Int32:1"},
    });
}

TEST_F(EvaluatorTest, OperatorsAndOperands) {
    // A few cases to note: 2147483647 + 1 widens to Int64, and / gives a Double even when it
    // divides exactly. = compares Strings without case and == with it. $arr[1.9] truncates the
    // subscript to 1. UBound($m, 2) * 10 + UBound($m) is 3 * 10 + 2 = 32.
    ExpectAll({
        {u"2147483647 + 1", "Int64:2147483648"},
        {u"6 / 3", "Double:2"},
        {u"1.5 * 2", "Double:3"},
        {u"0x10", "Int32:16"},
        {u"9999999999", "Int64:9999999999"},
        {u"'abc' = 'ABC'", "Bool:True"},
        {u"'abc' == 'ABC'", "Bool:False"},
        {u"1 <> 2", "Bool:True"},
        {u"2 <= 2", "Bool:True"},
        {u"3 >= 4", "Bool:False"},
        {u"3 > 2", "Bool:True"},
        {u"3 < 2", "Bool:False"},
        {u"True", "Bool:True"},
        {u"False Or 0", "Bool:False"},
        {u"Default", "Keyword:Default"},
        {u"Null", "Keyword:"},
        {u"'it''s'", "String:it's"},
        {u"$s & $x", "String:Abc2"},
        {u"$arr[0] + $arr[2]", "Int32:40"},
        {u"$arr[1.9]", "String:b"},
        {u"$arr[$idx[$idx[1]]]", "String:b"},  // a subscript that reads the same kind of element
        {u"$m[1][2]", "String:m12"},
        {u"$m[0][0]", "String:"},  // never written: the empty String
        {u"$m[1][Beep(2)]", "String:m12"},
        {u"@error", "Int32:0"},
        {u"SetError(3, 7, 'x')", "String:x"},
        {u"UBound($m, 2) * 10 + UBound($m)", "Int32:32"},
    });
}

// Once the left side of And is false, or of Or is true, the right operand is passed over without
// being evaluated, calls, brackets and subscripts included, and Beep's call count shows it. In
// '$zero And Beep(1) And Beep(2) Or Beep(3)', only Beep(3) runs, and its 3 makes the result True.
TEST_F(EvaluatorTest, AndOrSkipTheirRightOperandOnceDecided) {
    struct ShortCase {
        std::u16string expression;
        std::string expected;
        // How many times Beep must have run while this expression was evaluated.
        int calls;
    };
    const ShortCase cases[] = {
        {u"$zero And Beep(1)", "Bool:False", 0},
        {u"$zero = 0 Or Beep(1)", "Bool:True", 0},
        {u"Beep(1) And $zero", "Bool:False", 1},
        {u"$one Or Beep(1) And Beep(0)", "Bool:False", 1},  // (True Or -) And Beep(0)
        {u"$zero Or $zero And Beep(1)", "Bool:False", 0},
        {u"$zero And Beep(1) And Beep(2) Or Beep(3)", "Bool:True", 1},
        {u"$zero And (Beep(1) + Beep(2)) * $arr[Beep(0)]", "Bool:False", 0},
        {u"Not $zero Or Beep(1)", "Bool:True", 0},
        {u"1 + ($zero And Beep(1))", "Double:1", 0},
        {u"$arr[$zero And Beep(1)]", "Int32:10", 0},
        {u"Beep($zero And Beep(7), 2)", "Bool:False", 1},
        {u"$one And Beep(0)", "Bool:False", 1},
        {u"$zero Or Beep(5)", "Bool:True", 1},
    };
    for (const ShortCase& c : cases) {
        // Resets the shared counter so each case counts only its own Beep calls.
        calls = 0;
        EXPECT_EQ(Eval(c.expression), c.expected) << Utf8(c.expression);
        EXPECT_EQ(calls, c.calls) << Utf8(c.expression);
    }
}

// The column is the offset of the error marker in the line, counting from 0. In '1 + $nosuch' it
// is 4, where $nosuch starts. -1 would mean no marker.
TEST_F(EvaluatorTest, ErrorsAndTheirColumns) {
    struct ErrorCase {
        std::u16string expression;
        RaisedError expected;
    };
    const ErrorCase cases[] = {
        {u"1 2", {110, 0}},
        {u"1 +", {110, 0}},
        {u"* 2", {110, 0}},
        {u"(1", {107, 0}},
        {u"1 + (2 * (3)", {107, 0}},
        {u"1)", {109, 0}},
        {u"()", {110, 0}},
        {u"$nosuch", {121, 0}},
        {u"1 + $nosuch", {121, 4}},
        {u"@NoSuchMacro", {134, 0}},
        {u"ConsoleWrite 1", {111, 13}},    // no '('
        {u"ConsoleWrite(1", {111, 14}},    // the line ends first
        {u"ConsoleWrite(1,)", {111, 15}},  // trailing empty argument
        {u"ConsoleWrite(1,,2)", {111, 15}},
        {u"ConsoleWrite(,1)", {111, 13}},
        {u"ConsoleWrite(1 2)", {110, 13}},
        {u"UBound(1, 2, 3)", {112, 0}},
        {u"1 + SetError()", {112, 4}},
        {u"MyFunc()", {133, 0}},
        {u".Prop", {167, 0}},
        {u"$x.Prop", {169, 2}},
        {u"(1).Prop", {169, 3}},
        {u"$arr[0].Prop", {169, 7}},
        {u"$x[0]", {124, 2}},
        {u"[1]", {110, 0}},
        {u"1 + [1]", {110, 4}},
        {u"UBound($arr)[0]", {122, 12}},  // not an Array: 0 dimensions
        {u"$zero And (1", {110, 12}},     // the skip meets the end of the line inside brackets
        {u"$arr[3]", {122, 4}},
        {u"$arr[-1]", {123, 5}},
        {u"$arr[1", {123, 5}},
        {u"$arr[1 2]", {110, 5}},
        {u"$arr[4294967297]", {122, 5}},  // an Int64 does not wrap to 1
        {u"$arr[1][0]", {122, 4}},
        {u"$m[1]", {122, 2}},
        {u"$arr[]", {110, 5}},
    };
    for (const ErrorCase& c : cases) {
        // Builds the same "error <id> at <column>" text that Eval returns on failure.
        EXPECT_EQ(Eval(c.expression), "error " + std::to_string(c.expected.id) + " at " + std::to_string(c.expected.column))
            << Utf8(c.expression);
    }
}

// BEEP takes at most 2 arguments. The third argument, Beep(3), still runs, making calls 1, before
// the count is refused with 112.
TEST_F(EvaluatorTest, TooManyArgumentsAreEvaluatedBeforeTheCountIsChecked) {
    calls = 0;
    EXPECT_EQ(Eval(u"Beep(1, 2, Beep(3))"), "error 112 at 0");
    EXPECT_EQ(calls, 1);
}

TEST_F(EvaluatorTest, BuiltinWithoutHandlerIsReportedNotCalled) {
    // Guards the premise: if CLIPGET had a handler, the next line would test a real call instead.
    ASSERT_EQ(interp.Builtins().At(LookupBuiltin(u"CLIPGET")).handler, nullptr);  // the core has no clipboard
    // Column 4 is where ClipGet starts, after "1 + ".
    EXPECT_EQ(Eval(u"1 + ClipGet()"), "error 184 at 4");
}

// "$arr" is 4 characters and each "[0]" is 3, so the 65th bracket starts at 4 + 64 * 3 = 196.
TEST_F(EvaluatorTest, SixtyFiveSubscriptsAreTooMany) {
    std::u16string expression = u"$arr";
    for (int i = 0; i < 65; ++i) expression += u"[0]";
    EXPECT_EQ(Eval(expression), "error 122 at " + std::to_string(4 + 64 * 3));
}

// 2000 nested Beep calls or $idx subscripts must end with id 154 rather than a crash. Only the id
// prefix is compared. The trailing space keeps, say, 1540 from matching.
TEST_F(EvaluatorTest, DeepNestingIsReportedNotOverflowed) {
    std::u16string calls, subscripts, parens;
    for (int i = 0; i < 2000; ++i) {
        calls += u"Beep(";
        subscripts += u"$idx[";
    }
    calls += u"1";
    subscripts += u"0";
    for (int i = 0; i < 2000; ++i) {
        calls += u")";
        subscripts += u"]";
    }
    EXPECT_EQ(Eval(calls).substr(0, 10), "error 154 ");
    EXPECT_EQ(Eval(subscripts).substr(0, 10), "error 154 ");

    // Parentheses live on the operator stack, not the machine stack: any depth works.
    for (int i = 0; i < 100000; ++i) parens += u"(";
    // 100000 opening brackets around a single literal.
    parens += u"7";
    for (int i = 0; i < 100000; ++i) parens += u")";
    // The same depth that fails for calls and subscripts succeeds for brackets.
    EXPECT_EQ(Eval(parens), "Int32:7");
}

// Truth cases: the empty String and 0.0 are false, the String '0' is true because it is not empty,
// and an Array is false.
TEST_F(EvaluatorTest, ConditionIsTheTruthOfTheValue) {
    const std::pair<std::u16string, bool> cases[] = {
        {u"1", true}, {u"0", false}, {u"''", false}, {u"'0'", true}, {u"$arr", false}, {u"0.0", false},
    };
    for (const auto& [expression, expected] : cases) {
        Load({expression});
        size_t position = 0;
        // Starts from the opposite of the expected value, so a pass proves EvaluateCondition wrote
        // it.
        bool value = !expected;
        ASSERT_TRUE(EvaluateCondition(interp, cache.Line(1), position, value)) << Utf8(expression);
        EXPECT_EQ(value, expected) << Utf8(expression);
    }
}

// The tokens are 1, +, 2, Comma, 3, *, 4. Without an end, evaluation stops at the comma (index 3)
// and leaves position on it.
TEST_F(EvaluatorTest, EndPositionBoundsTheExpression) {
    Load({u"1 + 2, 3 * 4"});
    Tokens tokens = cache.Line(1);
    size_t position = 0;
    Variant value;
    ASSERT_TRUE(EvaluateExpression(interp, tokens, position, value));
    EXPECT_EQ(Show(value), "Int32:3");
    EXPECT_EQ(tokens[position].kind, TokenKind::Comma);
    // Index 4 is the "3" token.
    position = 4;
    // An end of 5 cuts "3 * 4" down to "3", and position stops at 5 on the "*".
    ASSERT_TRUE(EvaluateExpression(interp, tokens, position, value, 5));  // only "3"
    EXPECT_EQ(Show(value), "Int32:3");
    EXPECT_EQ(position, 5u);
}

TEST_F(EvaluatorTest, MalformedTokenRunsFailCleanly) {
    // No end-of-line token, an unknown kind, a built-in index out of range.
    TokenList tokens;
    // A run with no EndOfLine token: evaluation must fail after "+" instead of reading past the
    // end.
    tokens.push_back(Token::WithInteger(TokenKind::Int32Literal, 0, 1));
    tokens.push_back(Token::Simple(TokenKind::Plus, 2));
    size_t position = 0;
    Variant value;
    EXPECT_FALSE(EvaluateExpression(interp, tokens, position, value));

    // Clears the report left by the previous run, so Error() sees only this one.
    ResetErrors();
    // After the literal, a token of kind 99 ends the expression. The result is 5 and the call
    // succeeds.
    tokens = {Token::WithInteger(TokenKind::Int32Literal, 0, 5), Token::Simple(static_cast<TokenKind>(99), 1)};
    position = 0;
    EXPECT_TRUE(EvaluateExpression(interp, tokens, position, value));
    EXPECT_EQ(Show(value), "Int32:5");

    ResetErrors();
    // Built-in index 100000 is outside the table. It is reported with 133 at column 0, the same as
    // 'MyFunc()'.
    tokens = {Token::WithInteger(TokenKind::BuiltinName, 0, 100000), Token::Simple(TokenKind::LeftParen, 1),
              Token::Simple(TokenKind::RightParen, 2)};
    position = 0;
    EXPECT_FALSE(EvaluateExpression(interp, tokens, position, value));
    EXPECT_EQ(Error(), (RaisedError{133, 0}));
}

namespace {

// An Object as COM automation will make them; the test hook below reads a
// member as the String "<name>" and leaves an Object for a name starting with 'o'.
Variant MakeObject();

// A member whose name starts with 'o' is another Object; any other reads as
// its own name.
class FakeObject : public ObjectPayload {
public:
    // Each clone is a new FakeObject with no state to copy.
    std::unique_ptr<ObjectPayload> Clone() const override { return std::make_unique<FakeObject>(); }
    // Never identical, not even to itself.
    bool IdenticalTo(const ObjectPayload&) const override { return false; }
    uint64_t PointerWord() const override { return 0; }
    // name[0] is read unchecked, so every member name the tests use is non-empty.
    bool Invoke(Interpreter&, MemberCall, std::u16string_view name, std::span<Variant>, Variant& result) override {
        // A member starting with 'o' gives another Object, which lets "$obj.other.Last" chain to
        // "Last".
        if (name[0] == u'o') result = MakeObject();
        else result.SetText(name);
        return true;
    }
};

// A Variant that owns a new FakeObject.
Variant MakeObject() {
    Variant object;
    object.SetObject(std::make_unique<FakeObject>());
    return object;
}

}  // namespace

TEST_F(EvaluatorTest, ObjectsAnswerTheirMembers) {
    // The Object is declared as a global under the name OBJ, and the expressions below reach it as
    // $obj.
    interp.Vars().DeclareVariable(Text(u"OBJ"), MakeObject(), 0, LookupMode::Global);
    ExpectAll({
        {u"$obj.Name", "String:Name"},
        {u"$obj.other.Last & '!'", "String:Last!"},
        {u"($obj).Name", "String:Name"},
        {u"$obj", "Object:"},
    });
    // Outside a With block, a leading '.' has no object and is reported with 167.
    EXPECT_EQ(Eval(u".Name"), "error 167 at 0");
    // Inside a With block, a bare '.Name' reads from the object given to BeginWith, until EndWith.
    interp.BeginWith(MakeObject());
    EXPECT_EQ(Eval(u".Name"), "String:Name");
    // ".x" gives the String "x", which counts as 0 in an addition, so the sum is 1.
    EXPECT_EQ(Eval(u"1 + .x"), "Double:1");  // the String "x" is 0
    interp.EndWith();
}
