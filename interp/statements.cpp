// ExecuteStatement and the call statement.
#include "interp/statements.h"

#include "interp/assignment.h"
#include "interp/builtin_dispatch.h"
#include "interp/declarations.h"
#include "interp/evaluator.h"
#include "source/keyword_table.h"

namespace korvex {

bool ExecuteCallStatement(Interpreter& interp, Tokens tokens) {
    const Token& name = TokenAt(tokens, 0);
    size_t position = 0;
    Variant discarded;
    if (name.kind == TokenKind::BuiltinName) {
        if (name.integer < 0 || static_cast<uint64_t>(name.integer) >= BuiltinCount()) {
            interp.RaiseError(kMsgUnknownFunction, name.column);
            return false;
        }
        if (CallBuiltin(interp, static_cast<size_t>(name.integer), tokens, position, discarded) != 0) return false;
    } else {
        auto callUserFunction = interp.Hooks().callUserFunction;
        if (!callUserFunction) {
            interp.RaiseError(kMsgUnknownFunction, name.column);
            return false;
        }
        if (!callUserFunction(interp, tokens, position, discarded) || interp.Stopping()) return false;
    }
    const Token& after = TokenAt(tokens, position);
    if (after.kind != TokenKind::EndOfLine) {
        interp.RaiseError(kMsgExtraText, after.column);
        return false;
    }
    return true;
}

bool ExecuteStatement(Interpreter& interp, Tokens tokens, size_t& /*nextLine*/) {
    const Token& first = TokenAt(tokens, 0);
    switch (first.kind) {
        case TokenKind::EndOfLine: return true;
        case TokenKind::BuiltinName:
        case TokenKind::UserFunctionName: return ExecuteCallStatement(interp, tokens);
        case TokenKind::VariableName: return ExecuteAssignment(interp, tokens);
        case TokenKind::MemberName:
            // A member statement works on the With object; Objects (and with
            // them With blocks) come only from COM automation.
            interp.RaiseError(kMsgMemberOutsideWith, first.column);
            return false;
        case TokenKind::Keyword:
            if (IsDeclarationKeyword(first.integer)) return ExecuteDeclaration(interp, tokens);
            interp.RaiseError(kMsgBadKeyword, first.column);
            return false;
        default:
            interp.RaiseError(kMsgCannotParse, first.column);
            return false;
    }
}

}  // namespace korvex
