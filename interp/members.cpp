/*
 * Runs the member steps that follow an Object. ReadMemberChain loops while the value is an Object:
 * ReadMemberStep reads a name and an optional argument list, Invoke performs the step, and its
 * result replaces the value. ReferToVariables then rebinds bare-variable arguments as references.
 * SkipMemberChain passes over the same token shapes without evaluating them.
 */
#include "interp/members.h"

#include "interp/evaluator.h"

namespace korvex {

namespace {

// An argument written as a bare variable is handed over as a Reference to
// it, so that an out-parameter can give the variable a new value. The
// references are made once every argument has been evaluated, when no
// further code can move the variables. Constants are passed by value.
void ReferToVariables(Interpreter& interp, Tokens tokens, size_t open, size_t close, ArgumentList& arguments) {
    size_t index = 0;
    size_t start = open + 1;
    int depth = 0;
    // The tokens between the parentheses are split at commas of depth zero, and the token at
    // `close` counts as the last separator. Only an argument made of exactly one VariableName
    // token becomes a reference; in f($a, $b+1), for example, $a does and $b+1 does not.
    for (size_t at = open + 1; at <= close && index < arguments.size(); ++at) {
        TokenKind kind = TokenAt(tokens, at).kind;
        if (at < close && kind != TokenKind::Comma) {
            if (kind == TokenKind::LeftParen || kind == TokenKind::LeftBracket) ++depth;
            if (kind == TokenKind::RightParen || kind == TokenKind::RightBracket) --depth;
            continue;
        }
        if (depth != 0) continue;
        const Token& only = TokenAt(tokens, start);
        if (at == start + 1 && only.kind == TokenKind::VariableName) {
            VariableRecord* record = interp.Vars().FindVariable(only.text);
            // An unknown name or a Const variable leaves the already evaluated value in place.
            if (record && !record->Is(VariableFlag::Const)) arguments[index].SetReference(&record->Value());
        }
        ++index;
        start = at + 1;
    }
}

}  // namespace

bool ReadMemberStep(Interpreter& interp, Tokens tokens, size_t& position, MemberStep& step, ArgumentList& arguments) {
    const Token& first = TokenAt(tokens, position);
    step = MemberStep{};
    arguments.clear();
    if (first.kind == TokenKind::MemberName) {
        step.name = first.text.view();
        ++position;
    }
    if (TokenAt(tokens, position).kind != TokenKind::LeftParen) return true;
    step.call = true;
    int64_t faultColumn;
    size_t open = position;
    if (ReadArgumentList(interp, tokens, position, arguments, faultColumn)) {
        // `position` now sits just past the closing parenthesis, so position - 1 is that
        // parenthesis.
        ReferToVariables(interp, tokens, open, position - 1, arguments);
        return true;
    }
    // The message is raised only for a non-negative faultColumn; otherwise false comes back
    // without adding one.
    if (faultColumn >= 0) interp.RaiseErrorText(Text(u"Incorrect parameters to object property !"));
    return false;
}

void SkipMemberChain(Tokens tokens, size_t& position) {
    for (;;) {
        TokenKind next = TokenAt(tokens, position).kind;
        if (next == TokenKind::MemberName) {
            ++position;
        } else if (next == TokenKind::LeftParen) {
            size_t close = FindClosingParen(tokens, position);
            // An unmatched '(' stops the skip at that parenthesis.
            if (TokenAt(tokens, close).kind != TokenKind::RightParen) return;
            position = close + 1;
        } else {
            return;
        }
    }
}

bool ReadMemberChain(Interpreter& interp, Tokens tokens, size_t& position, Variant& value) {
    // One leased scratch list is cleared and refilled by each step of the chain.
    ArgumentLease lease(interp.Scratch());
    while (value.AsObject()) {
        TokenKind next = TokenAt(tokens, position).kind;
        if (next != TokenKind::MemberName && next != TokenKind::LeftParen) return true;
        MemberStep step;
        if (!ReadMemberStep(interp, tokens, position, step, lease.List())) return false;
        Variant result;
        MemberCall call = step.call ? MemberCall::Method : MemberCall::PropertyGet;
        if (!value.AsObject()->Invoke(interp, call, step.name, lease.List(), result)) {
            // A failed Invoke ends the chain only while the script is stopping. Otherwise the step
            // yields the empty String, which is not an Object, so the loop ends there.
            if (interp.Stopping()) return false;
            result.SetText(Text());
        }
        value = std::move(result);
    }
    return true;
}

}  // namespace korvex
