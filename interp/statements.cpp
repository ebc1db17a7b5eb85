// ExecuteStatement, the call statement, Exit, With and EndWith.
#include "interp/statements.h"

#include "interp/assignment.h"
#include "interp/block_statements.h"
#include "interp/builtin_dispatch.h"
#include "interp/declarations.h"
#include "interp/evaluator.h"
#include "interp/functions.h"
#include "source/builtin_names.h"
#include "source/keyword_table.h"
#include "source/message_ids.h"

namespace korvex {

// Raises the error and then yields false, so that a statement can end with a single `return
// RaiseAndFail(...)`.
bool RaiseAndFail(Interpreter& interp, int32_t messageId, int64_t column) {
    interp.RaiseError(messageId, column);
    return false;
}

bool EndsLine(Interpreter& interp, Tokens tokens, size_t position) {
    const Token& token = TokenAt(tokens, position);
    // Short-circuits: true at the end of the line; any other token raises kMsgExtraText at that
    // token's column and makes the whole expression false.
    return token.kind == TokenKind::EndOfLine || RaiseAndFail(interp, kMsgExtraText, token.column);
}

namespace {

// Exit [code]: every run loop ends; the exit sequence follows.
bool ExecuteExit(Interpreter& interp, Tokens tokens) {
    RunState& run = interp.Run();
    // Position 1 is the first token after the Exit keyword; a bare Exit leaves run.exitCode as it
    // was.
    size_t position = 1;
    if (TokenAt(tokens, position).kind != TokenKind::EndOfLine) {
        int64_t column = TokenAt(tokens, position).column;
        Variant code;
        // EvaluateExpression moves `position` past the expression, so EndsLine checks what follows
        // the code.
        if (!EvaluateExpression(interp, tokens, position, code) || !EndsLine(interp, tokens, position)) return false;
        // With SetExitCode on, the codes above this tell runtime errors apart.
        constexpr int32_t kLargestScriptCode = Interpreter::kErrorExitCodeBase - 1;
        // With the option off, any code is taken; with it on, a code of kErrorExitCodeBase or
        // above is refused at the operand's column and exitCode is left unchanged.
        if (interp.Options().setExitCode && code.ToInt32() > kLargestScriptCode)
            return RaiseAndFail(interp, kMsgReservedExitCode, column);
        run.exitCode = code.ToInt32();
    }
    // Set only once the operand has been accepted, so a refused code neither stops the run nor
    // changes the method.
    run.exitMethod = kExitByStatement;
    run.stopRequested = true;
    return true;
}

// With $object: member statements and expressions starting with '.' work on
// the object until EndWith.
bool ExecuteWith(Interpreter& interp, Tokens tokens) {
    const Token& keyword = TokenAt(tokens, 0);
    // Only one With level exists: an object already held as the With object means this With is
    // nested.
    if (interp.WithObject().Type() == VariantType::Object) return RaiseAndFail(interp, kMsgNestedWith, keyword.column);
    size_t position = 1;
    const Token& first = TokenAt(tokens, position);
    // Checked before evaluation, so an operand that does not start with a variable name is refused
    // without being evaluated; the value must still turn out to be an object afterwards.
    if (first.kind != TokenKind::VariableName) return RaiseAndFail(interp, kMsgWithNotObject, first.column);
    Variant object;
    if (!EvaluateExpression(interp, tokens, position, object) || !EndsLine(interp, tokens, position)) return false;
    if (object.Type() != VariantType::Object) return RaiseAndFail(interp, kMsgWithNotObject, first.column);
    // The object moves into the interpreter, where member statements and '.' expressions find it
    // through WithObject.
    interp.BeginWith(std::move(object));
    return true;
}

bool ExecuteEndWith(Interpreter& interp, Tokens tokens) {
    // EndWith takes no operand: any token after it is 114.
    if (!EndsLine(interp, tokens, 1)) return false;
    interp.EndWith();
    return true;
}

bool ExecuteKeywordStatement(Interpreter& interp, Tokens tokens, size_t& nextLine) {
    const Token& keyword = TokenAt(tokens, 0);
    int64_t id = keyword.integer;
    // The keyword families are tried first through their predicates, then the single keywords in
    // the switch.
    if (IsBranchKeyword(id)) return ExecuteBranchStatement(interp, tokens, nextLine);
    if (IsLoopKeyword(id)) return ExecuteLoopStatement(interp, tokens, nextLine);
    if (IsDeclarationKeyword(id)) return ExecuteDeclaration(interp, tokens);
    switch (id) {
        // Reaching Func during the run skips the definition; the skip moves `nextLine` past it.
        case Keyword::Func: return SkipFunctionDefinition(interp, tokens, nextLine);
        case Keyword::EndFunc: return ExecuteEndFunc(interp);
        case Keyword::Return: {
            // A default ExpressionSource makes Return read its value from this line's tokens.
            ExpressionSource fromTokens;
            return ExecuteReturn(interp, tokens, fromTokens);
        }
        case Keyword::Exit: return ExecuteExit(interp, tokens);
        case Keyword::With: return ExecuteWith(interp, tokens);
        case Keyword::EndWith: return ExecuteEndWith(interp, tokens);
        default: return RaiseAndFail(interp, kMsgBadKeyword, keyword.column);
    }
}

}  // namespace

bool ExecuteCallStatement(Interpreter& interp, Tokens tokens) {
    const Token& name = TokenAt(tokens, 0);
    size_t position = 0;
    Variant discarded;
    if (name.kind == TokenKind::BuiltinName) {
        // The range check comes before the cast to size_t, so a negative or too-large index is
        // reported as an unknown function instead of indexing the built-in table.
        if (name.integer < 0 || static_cast<uint64_t>(name.integer) >= BuiltinCount()) {
            interp.RaiseError(kMsgUnknownFunction, name.column);
            return false;
        }
        // A nonzero status from the built-in fails the statement; the value it returns is
        // discarded.
        if (CallBuiltin(interp, static_cast<size_t>(name.integer), tokens, position, discarded) != 0) return false;
    } else {
        // User functions are reached only through the interpreter's hook; without a hook every
        // user function is unknown.
        auto callUserFunction = interp.Hooks().callUserFunction;
        if (!callUserFunction) {
            interp.RaiseError(kMsgUnknownFunction, name.column);
            return false;
        }
        // Also false when the call has left the run stopping (for example an Exit inside the
        // function), so the trailing-text check is skipped and the loop ends.
        if (!callUserFunction(interp, tokens, position, discarded) || interp.Stopping()) return false;
    }
    // The call has moved `position` past its closing parenthesis; anything left there is 114.
    return EndsLine(interp, tokens, position);
}

bool ExecuteStatement(Interpreter& interp, Tokens tokens, size_t& nextLine) {
    const Token& first = TokenAt(tokens, 0);
    switch (first.kind) {
        // An empty line is a statement that does nothing.
        case TokenKind::EndOfLine: return true;
        case TokenKind::BuiltinName:
        case TokenKind::UserFunctionName: return ExecuteCallStatement(interp, tokens);
        case TokenKind::VariableName: {
            ExpressionSource source;
            return ExecuteAssignment(interp, tokens, source);
        }
        case TokenKind::MemberName:
            // A member statement works on the With object.
            if (interp.WithObject().Type() != VariantType::Object)
                return RaiseAndFail(interp, kMsgMemberOutsideWith, first.column);
            // The member statement is parsed from token 0, the leading member name.
            return ExecuteMemberStatement(interp, interp.WithObject(), tokens, 0);
        case TokenKind::Keyword: return ExecuteKeywordStatement(interp, tokens, nextLine);
        // Any other first token, such as a literal or an operator, cannot begin a statement.
        default: return RaiseAndFail(interp, kMsgCannotParse, first.column);
    }
}

}  // namespace korvex
