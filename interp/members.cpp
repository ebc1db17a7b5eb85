#include "interp/members.h"

#include "interp/evaluator.h"

namespace korvex {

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
    if (ReadArgumentList(interp, tokens, position, arguments, faultColumn)) return true;
    if (faultColumn >= 0) interp.RaiseErrorText(Text(u"Incorrect parameters to object property !"));
    return false;
}

bool ReadMemberChain(Interpreter& interp, Tokens tokens, size_t& position, Variant& value) {
    ArgumentLease lease(interp.Scratch());
    while (value.AsObject()) {
        TokenKind next = TokenAt(tokens, position).kind;
        if (next != TokenKind::MemberName && next != TokenKind::LeftParen) return true;
        MemberStep step;
        if (!ReadMemberStep(interp, tokens, position, step, lease.List())) return false;
        Variant result;
        MemberCall call = step.call ? MemberCall::Method : MemberCall::PropertyGet;
        if (!value.AsObject()->Invoke(interp, call, step.name, lease.List(), result)) {
            if (interp.Stopping()) return false;
            result.SetText(Text());
        }
        value = std::move(result);
    }
    return true;
}

}  // namespace korvex
