// Dynamic evaluation: the built-ins that work with code and names held in
// strings. EXECUTE evaluates an expression given as text, EVAL reads a
// variable named by a string, ASSIGN writes one, ISDECLARED asks whether one
// exists, and CALL calls a user function named by a string. Code built at run
// time never reports its errors: they only make the built-in fail.
#include <utility>

#include "interp/builtin_table.h"
#include "interp/evaluator.h"
#include "interp/functions.h"
#include "interp/interpreter.h"
#include "source/lexer.h"
#include "value/array.h"

namespace korvex {

namespace {

// Code built at run time stands nowhere in the line being run, so its tokens
// carry no column: what it raises there (only 154 gets through while errors
// are suppressed) is reported without a marker.
constexpr int16_t kNoColumn = -1;

// Names given as strings are compared as the lexer writes them: upper case.
Text UpperCaseName(const Variant& name) { return AsciiUpper(name.ToText().view()); }

// Evaluates code built at run time with its errors suppressed, one level
// for as long as it lives (an enclosing Execute keeps its own).
// It is no run loop of its own: recursion begun inside reaches the same
// depth as anywhere else, and text that executes itself nests evaluations
// of the current call level until their limit stops the script (154).
class SuppressedErrors {
public:
    explicit SuppressedErrors(Interpreter& interp) : run_(interp.Run()) { ++run_.suppressionDepth; }
    ~SuppressedErrors() { --run_.suppressionDepth; }
    SuppressedErrors(const SuppressedErrors&) = delete;
    SuppressedErrors& operator=(const SuppressedErrors&) = delete;

private:
    RunState& run_;
};

// Execute(text): the value of the expression; tokens after it are ignored.
// Only an expression is evaluated, never a statement: "$x = 5" compares.
int ExecuteBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    bool evaluated = false;
    Variant value;
    {
        SuppressedErrors suppressed(interp);
        TokenList tokens;
        if (TokenizeLine(0, arguments[0].ToText().view(), false, tokens).ok && tokens.size() > 1) {
            for (Token& token : tokens) token.column = kNoColumn;
            size_t position = 0;
            evaluated = EvaluateExpression(interp, tokens, position, value);
        }
    }
    if (interp.Stopping()) return 1;  // 154, or Exit inside a function it called
    if (!evaluated) {
        interp.SetErrorValue(1);
        result.SetText(Text());
        return 0;
    }
    result = std::move(value);
    return 0;
}

// Eval(name): a copy of the variable's value (local scope, then global).
int EvalBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    VariableRecord* record = interp.Vars().FindVariable(UpperCaseName(arguments[0]).view(), LookupMode::Any);
    if (!record) {
        interp.SetErrorValue(1);
        result.SetText(Text());
        return 0;
    }
    result = record->Value();
    return 0;
}

// Assign(name, value [, flags]): 1 on success, else 0 with @error 1 (a name
// no script variable can have, or a constant) or 2 (missing, and creating
// it was forbidden).
int AssignBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    enum : int32_t { kCurrentScope = 1, kGlobalScope = 2, kMustExist = 4 };
    Text name = UpperCaseName(arguments[0]);
    int32_t flags = arguments.size() > 2 ? arguments[2].ToInt32() : 0;
    auto fail = [&](int32_t error) {
        interp.SetErrorValue(error);
        result.SetInt32(0);
        return 0;
    };
    if ((!name.empty() && name[0] == u'@') || name.view().find(u'[') != std::u16string_view::npos) return fail(1);

    LookupMode lookup = (flags & kGlobalScope) ? LookupMode::Global
                        : (flags & kCurrentScope) ? LookupMode::Current
                                                  : LookupMode::Any;
    if (VariableRecord* record = interp.Vars().FindVariable(name.view(), lookup)) {
        if (record->Is(VariableFlag::Const)) return fail(1);
        record->Value() = arguments[1];
        return 0;
    }
    if (flags & kMustExist) return fail(2);
    interp.Vars().DeclareVariable(name, arguments[1], 0,
                                  (flags & kGlobalScope) ? LookupMode::Global : LookupMode::Current);
    return 0;
}

// IsDeclared(name): -1 in the current local scope, 1 only global, 0 neither.
int IsDeclaredBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    result.SetInt32(interp.Vars().IsDeclaredValue(arguments[0].ToText().view()));
    return 0;
}

// The arguments of a Call given as one array whose element 0 is the String
// "CallArgArray"; nullptr for any other argument list.
const ArrayValue* CallArgumentArray(const ArgumentList& arguments) {
    if (arguments.size() != 2) return nullptr;
    const ArrayValue* array = arguments[1].AsArray();
    if (!array || array->DimensionCount() != 1) return nullptr;
    const Variant* first = array->ElementAt(0);
    if (!first || first->Type() != VariantType::String) return nullptr;
    return UpperCaseName(*first) == u"CALLARGARRAY" ? array : nullptr;
}

// Call(function [, arguments...]): calls the user function as
// NAME($KORVEXCALLVARIABLE1, ...), with the arguments stored in variables of
// a scope of their own, so that ByRef parameters bind to those variables and
// never to the caller's.
int CallFunctionBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    auto fail = [&] {
        interp.SetErrorValue(0xDEAD);
        interp.SetExtendedValue(0xBEEF);
        result.SetInt32(0);
        return 0;
    };
    Text name = UpperCaseName(arguments[0]);
    const FunctionRecord* function = interp.Functions().Find(name.view());
    if (!function) return fail();

    std::span<const Variant> values = std::span<const Variant>(arguments).subspan(1);
    int32_t firstIndex = 1;
    if (const ArrayValue* array = CallArgumentArray(arguments)) {
        values = array->Elements().subspan(1);
        firstIndex = 0;  // the variables are numbered by the array's slots
    }
    int64_t count = static_cast<int64_t>(values.size());
    if (count < function->requiredCount || count > function->parameterCount) return fail();

    TokenList call;
    call.push_back(Token::WithText(TokenKind::UserFunctionName, kNoColumn, name));
    call.push_back(Token::Simple(TokenKind::LeftParen, kNoColumn));
    interp.Vars().PushScope();
    for (size_t i = 0; i < values.size(); ++i) {
        Text variable(u"KORVEXCALLVARIABLE");
        variable.AppendAscii(std::to_string(firstIndex + static_cast<int64_t>(i)));
        interp.Vars().DeclareVariable(variable, values[i], 0, LookupMode::Current);
        if (i > 0) call.push_back(Token::Simple(TokenKind::Comma, kNoColumn));
        call.push_back(Token::WithText(TokenKind::VariableName, kNoColumn, std::move(variable)));
    }
    call.push_back(Token::Simple(TokenKind::RightParen, kNoColumn));
    call.push_back(Token::Simple(TokenKind::EndOfLine, kNoColumn));
    size_t position = 0;
    Variant value;
    bool called = CallUserFunction(interp, call, position, value);
    interp.Vars().PopScope();
    if (interp.Stopping()) return 1;
    if (!called) return fail();
    result = std::move(value);
    return 0;
}

}  // namespace

constexpr BuiltinRow kDynamicBuiltins[] = {
    {u"EXECUTE", 1, 1, ExecuteBuiltin},
    {u"EVAL", 1, 1, EvalBuiltin},
    {u"ASSIGN", 2, 3, AssignBuiltin},
    {u"ISDECLARED", 1, 1, IsDeclaredBuiltin},
    {u"CALL", 1, 255, CallFunctionBuiltin},
};

BuiltinFamily DynamicBuiltins() { return kDynamicBuiltins; }

}  // namespace korvex
