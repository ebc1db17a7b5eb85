// Assignment to a variable or an array element, and member statements on
// Objects.
//
// The right-hand side may run any code: it may declare the variable, ReDim or
// replace the array, or change a subscript's value. So the target is found
// again after it ran: the subscripts are read a second time (their
// expressions are evaluated again) and the variable is looked up again when
// its scope may have changed. The value is computed completely before the
// target is touched, so it may come from inside the target.
#include "interp/assignment.h"

#include <utility>

#include "interp/array_syntax.h"
#include "interp/evaluator.h"
#include "interp/members.h"
#include "interp/statements.h"
#include "source/message_ids.h"
#include "value/variant_ops.h"

namespace korvex {

namespace {

// What the script's COM error handler is told when a statement applies
// member syntax to a value that is not an Object.
constexpr std::u16string_view kStatementNotAnObject = u"Variable must be of type 'Object'.";

bool Fail(Interpreter& interp, int32_t messageId, int64_t column) {
    interp.RaiseError(messageId, column);
    return false;
}

}  // namespace

bool IsAssignmentOperator(TokenKind kind) {
    switch (kind) {
        case TokenKind::Equal:
        case TokenKind::PlusAssign:
        case TokenKind::MinusAssign:
        case TokenKind::MultiplyAssign:
        case TokenKind::DivideAssign:
        case TokenKind::ConcatAssign: return true;
        default: return false;
    }
}

namespace {

void Store(TokenKind op, Variant& target, Variant&& value) {
    switch (op) {
        case TokenKind::PlusAssign: Add(target, value); break;
        case TokenKind::MinusAssign: Subtract(target, value); break;
        case TokenKind::MultiplyAssign: Multiply(target, value); break;
        case TokenKind::DivideAssign: Divide(target, value); break;
        case TokenKind::ConcatAssign: Concatenate(target, value); break;
        default: target = std::move(value); break;
    }
}

// A step followed by an assignment operator: the property is set, after
// being read and combined for a compound operator.
bool AssignMember(Interpreter& interp, Variant& object, const MemberStep& step, ArgumentList& arguments, Tokens tokens,
                  size_t position) {
    TokenKind op = TokenAt(tokens, position++).kind;
    Variant value;
    if (!EvaluateExpression(interp, tokens, position, value) || !EndsLine(interp, tokens, position)) return false;
    if (op != TokenKind::Equal) {
        Variant current;
        if (!object.AsObject()->Invoke(interp, MemberCall::PropertyGet, step.name, arguments, current))
            return !interp.Stopping();
        Store(op, current, std::move(value));
        value = std::move(current);
    }
    arguments.push_back(std::move(value));
    Variant unused;
    return object.AsObject()->Invoke(interp, MemberCall::PropertyPut, step.name, arguments, unused) ||
           !interp.Stopping();
}

}  // namespace

bool ExecuteMemberStatement(Interpreter& interp, Variant object, Tokens tokens, size_t position) {
    ArgumentLease lease(interp.Scratch());
    for (;;) {
        // An Object whose copy failed holds nothing to ask.
        if (!object.AsObject()) {
            if (interp.OfferNotAnObject(kStatementNotAnObject)) return true;
            return Fail(interp, kMsgNotAnObject, TokenAt(tokens, position).column);
        }
        MemberStep step;
        if (!ReadMemberStep(interp, tokens, position, step, lease.List())) return false;
        if (IsAssignmentOperator(TokenAt(tokens, position).kind))
            return AssignMember(interp, object, step, lease.List(), tokens, position);
        Variant result;
        MemberCall call = step.call ? MemberCall::Method : MemberCall::PropertyGet;
        // A failure that leaves the script running ends the statement.
        if (!object.AsObject()->Invoke(interp, call, step.name, lease.List(), result)) return !interp.Stopping();
        TokenKind next = TokenAt(tokens, position).kind;
        if (next == TokenKind::EndOfLine) return true;
        if (next != TokenKind::MemberName || !result.AsObject()) {
            interp.RaiseErrorText(Text(u"Invalid characters behind Object assignment!"));
            return false;
        }
        object = std::move(result);
    }
}

bool ExecuteAssignment(Interpreter& interp, Tokens tokens, ExpressionSource& source) {
    const Token& name = TokenAt(tokens, 0);
    Variables& variables = interp.Vars();
    uint64_t generation = variables.Generation();
    VariableRecord* record = variables.FindVariable(name.text);
    if (record && record->Is(VariableFlag::Const)) return Fail(interp, kMsgAssignToConst, name.column);

    size_t position = 1;
    const size_t subscriptsAt = position;
    const Token& bracket = TokenAt(tokens, position);
    bool toElement = bracket.kind == TokenKind::LeftBracket;
    SubscriptList subscripts;
    if (toElement) {
        if (!record) return Fail(interp, kMsgUndeclared, name.column);
        if (!record->Value().AsArray()) return Fail(interp, kMsgNotAnArray, bracket.column);
        if (!ReadSubscripts(interp, tokens, position, subscripts, source)) return false;
        if (!ElementForRead(interp, record->Value(), subscripts, bracket.column)) return false;
    }
    const Token& op = TokenAt(tokens, position);
    if (op.kind == TokenKind::MemberName || op.kind == TokenKind::LeftParen) {
        const Variant* value = record ? &record->Value() : nullptr;
        if (value && toElement) value = ElementForRead(interp, *value, subscripts, bracket.column);
        if (value && value->AsObject()) return ExecuteMemberStatement(interp, *value, tokens, position);
        if (op.kind == TokenKind::MemberName) {
            if (interp.OfferNotAnObject(kStatementNotAnObject)) return true;
            return Fail(interp, kMsgNotAnObject, op.column);
        }
    }
    if (!IsAssignmentOperator(op.kind)) return Fail(interp, kMsgNotAnAssignment, op.column);
    ++position;

    Variant value;
    if (!source.Evaluate(interp, tokens, position, value)) return false;
    const Token& end = TokenAt(tokens, position);
    if (end.kind != TokenKind::EndOfLine) return Fail(interp, kMsgExtraText, end.column);

    if (toElement) {
        size_t again = subscriptsAt;
        source.Rewind(0);
        if (!ReadSubscripts(interp, tokens, again, subscripts, source)) return false;
    }
    if (variables.Generation() != generation) {
        record = variables.FindVariable(name.text);
        if (record && record->Is(VariableFlag::Const)) return Fail(interp, kMsgAssignToConst, name.column);
    }
    if (!record) {
        // Only a plain "=" creates a variable, and only while MustDeclareVars is off.
        if (toElement || op.kind != TokenKind::Equal || interp.Options().mustDeclareVars)
            return Fail(interp, kMsgUndeclared, name.column);
        variables.DeclareVariable(name.text, value, 0, LookupMode::Current);
        return true;
    }
    Variant* target = &record->Value();
    if (toElement) {
        target = ElementForWrite(interp, *target, subscripts, bracket.column);
        if (!target) return false;
    }
    Store(op.kind, *target, std::move(value));
    return true;
}

}  // namespace korvex
