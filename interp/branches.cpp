// If, Select and Switch with their branches, and ContinueCase. The statement
// that opens a block looks at its branch lines in order, evaluating their
// conditions on the spot, and continues after the branch it chose; a branch
// line reached by the flow of the script ends the chosen branch.
#include "interp/block_statements.h"
#include "source/message_ids.h"

#include "interp/compiled_statements.h"
#include "interp/evaluator.h"
#include "interp/statements.h"
#include "source/keyword_table.h"
#include "value/variant_ops.h"

namespace korvex {

BlockRecord* OpenBlockOf(Interpreter& interp, BlockKind kind, int32_t message) {
    BlockStack& blocks = interp.Blocks();
    if (!blocks.Empty() && blocks.Top().kind == kind) return &blocks.Top();
    interp.RaiseError(message, -1);
    return nullptr;
}

namespace {

Tokens LineTokens(Interpreter& interp, size_t line) { return interp.TokenLines()->Line(line); }

// The condition of a branch line (an ElseIf or a Case) from `position`,
// which must end the line, after `terminator` when one is asked for. The
// line becomes the current one, so that its errors point at it.
bool BranchCondition(Interpreter& interp, size_t line, size_t position, int32_t terminator, bool& value) {
    interp.SetCurrentLine(line);
    Tokens tokens = LineTokens(interp, line);
    ExpressionSource source = BranchExpressions(interp, line);
    if (!source.Condition(interp, tokens, position, value)) return false;
    if (terminator != Keyword::None) {
        if (!TokenAt(tokens, position).IsKeyword(terminator)) return RaiseAndFail(interp, kMsgIfWithoutThen, -1);
        ++position;
    }
    return TokenAt(tokens, position).kind == TokenKind::EndOfLine || RaiseAndFail(interp, kMsgExtraText, -1);
}

// Block If: the first branch whose condition holds runs; with none, the
// flow goes on at the EndIf, which closes the block.
bool ExecuteBlockIf(Interpreter& interp, bool condition, size_t& nextLine) {
    size_t line = interp.CurrentLine();
    size_t end = interp.Structure().EndOf(line);
    if (end == 0) return RaiseAndFail(interp, kMsgIfWithoutEndIf, -1);
    size_t chosen = condition ? line + 1 : 0;
    bool elseSeen = false;
    for (size_t branch : interp.Structure().BranchesOf(line)) {
        if (elseSeen) {
            interp.SetCurrentLine(branch);
            return RaiseAndFail(interp, kMsgTooManyElse, -1);
        }
        if (TokenAt(LineTokens(interp, branch), 0).IsKeyword(Keyword::Else)) {
            elseSeen = true;
            if (chosen == 0) chosen = branch + 1;
        } else if (chosen == 0) {
            bool holds = false;
            if (!BranchCondition(interp, branch, 1, Keyword::Then, holds)) return false;
            if (holds) chosen = branch + 1;
        }
    }
    interp.Blocks().Push(BlockKind::If, line, end);
    nextLine = chosen != 0 ? chosen : end;
    return true;
}

}  // namespace

bool ExecuteIf(Interpreter& interp, Tokens tokens, size_t& nextLine, ExpressionSource& source,
               const CompiledStatement* thenStatement) {
    size_t position = 1;
    bool condition = false;
    if (!source.Condition(interp, tokens, position, condition)) return false;
    const Token& then = TokenAt(tokens, position);
    if (!then.IsKeyword(Keyword::Then)) return RaiseAndFail(interp, kMsgIfWithoutThen, then.column);
    ++position;
    if (TokenAt(tokens, position).kind == TokenKind::EndOfLine) return ExecuteBlockIf(interp, condition, nextLine);
    // One-line If: the rest of the line is the statement.
    if (!condition) return true;
    if (thenStatement) return RunCompiledStatement(interp, *thenStatement, tokens.subspan(position), nextLine);
    return ExecuteStatement(interp, tokens.subspan(position), nextLine);
}

namespace {

// Whether a Case of a Switch matches `subject`: a list of values and
// "low To high" ranges, tried left to right until one matches.
bool SwitchCaseMatches(Interpreter& interp, size_t line, const Variant& subject, bool& matches) {
    interp.SetCurrentLine(line);
    Tokens tokens = LineTokens(interp, line);
    ExpressionSource source = BranchExpressions(interp, line);
    for (size_t position = 1;;) {
        Variant value;
        if (!source.Evaluate(interp, tokens, position, value)) return false;
        if (TokenAt(tokens, position).IsKeyword(Keyword::To)) {
            ++position;
            Variant high;
            if (!source.Evaluate(interp, tokens, position, high)) return false;
            Variant below = subject;
            LessThan(below, value);
            LessThan(high, subject);
            matches = !below.IsTrue() && !high.IsTrue();
        } else {
            LooseEquals(value, subject);
            matches = value.IsTrue();
        }
        if (matches) return true;
        const Token& separator = TokenAt(tokens, position);
        if (separator.kind == TokenKind::EndOfLine) return true;
        if (separator.kind != TokenKind::Comma) return RaiseAndFail(interp, kMsgExtraText, -1);
        ++position;
    }
}

// Select (no subject) and Switch: the first Case that matches runs; with
// none, the flow goes on at the EndSelect or EndSwitch.
bool ExecuteCaseBlock(Interpreter& interp, BlockKind kind, const Variant* subject, size_t& nextLine) {
    size_t line = interp.CurrentLine();
    int32_t unclosed = kind == BlockKind::Select ? kMsgSelectWithoutEnd : kMsgSwitchWithoutEnd;
    size_t end = interp.Structure().EndOf(line);
    std::span<const size_t> cases = interp.Structure().BranchesOf(line);
    if (end == 0 || cases.empty()) return RaiseAndFail(interp, unclosed, -1);
    size_t chosen = 0;
    for (size_t branch : cases) {
        bool matches = false;
        if (TokenAt(LineTokens(interp, branch), 1).IsKeyword(Keyword::Else)) {
            interp.SetCurrentLine(branch);
            if (TokenAt(LineTokens(interp, branch), 2).kind != TokenKind::EndOfLine)
                return RaiseAndFail(interp, kMsgExtraText, -1);
            matches = true;
        } else if (subject) {
            if (!SwitchCaseMatches(interp, branch, *subject, matches)) return false;
        } else if (!BranchCondition(interp, branch, 1, Keyword::None, matches)) {
            return false;
        }
        if (matches) {
            chosen = branch + 1;
            break;
        }
    }
    interp.Blocks().Push(kind, line, end);
    nextLine = chosen != 0 ? chosen : end;
    return true;
}

}  // namespace

bool ExecuteSwitch(Interpreter& interp, Tokens tokens, size_t& nextLine, ExpressionSource& source) {
    size_t position = 1;
    const Token& first = TokenAt(tokens, position);
    if (first.kind == TokenKind::EndOfLine) return RaiseAndFail(interp, kMsgBadExpression, first.column);
    Variant subject;
    if (!source.Evaluate(interp, tokens, position, subject)) return false;
    const Token& end = TokenAt(tokens, position);
    if (end.kind != TokenKind::EndOfLine) return RaiseAndFail(interp, kMsgExtraText, end.column);
    return ExecuteCaseBlock(interp, BlockKind::Switch, &subject, nextLine);
}

namespace {

// The innermost Select or Switch of this call level, after dropping the
// blocks open inside it; nullptr (181 reported) when there is none.
BlockRecord* EnclosingCaseBlock(Interpreter& interp) {
    BlockStack& blocks = interp.Blocks();
    while (!blocks.Empty()) {
        BlockKind kind = blocks.Top().kind;
        if (kind == BlockKind::Select || kind == BlockKind::Switch) return &blocks.Top();
        blocks.Pop();
    }
    interp.RaiseError(kMsgContinueCaseOutside, -1);
    return nullptr;
}

// The body of the next Case runs without its test; after the last Case the
// flow goes to the EndSelect or EndSwitch.
bool ExecuteContinueCase(Interpreter& interp, Tokens tokens, size_t& nextLine) {
    const Token& after = TokenAt(tokens, 1);
    if (after.kind != TokenKind::EndOfLine) return RaiseAndFail(interp, kMsgExtraText, after.column);
    BlockRecord* block = EnclosingCaseBlock(interp);
    if (!block) return false;
    size_t line = interp.CurrentLine();
    nextLine = block->endLine;
    for (size_t branch : interp.Structure().BranchesOf(block->startLine)) {
        if (branch > line) {
            nextLine = branch + 1;
            break;
        }
    }
    return true;
}

// Case reached by the flow: the chosen body ends; there is no fall-through.
bool ExecuteCaseReached(Interpreter& interp, size_t& nextLine) {
    BlockStack& blocks = interp.Blocks();
    if (blocks.Empty() || (blocks.Top().kind != BlockKind::Select && blocks.Top().kind != BlockKind::Switch))
        return RaiseAndFail(interp, kMsgCaseWithoutSelect, -1);
    nextLine = blocks.Top().endLine;
    return true;
}

bool CloseBlock(Interpreter& interp, BlockKind kind, int32_t message) {
    if (!OpenBlockOf(interp, kind, message)) return false;
    interp.Blocks().Pop();
    return true;
}

}  // namespace

bool IsBranchKeyword(int64_t id) noexcept {
    switch (id) {
        case Keyword::If:
        case Keyword::ElseIf:
        case Keyword::Else:
        case Keyword::EndIf:
        case Keyword::Select:
        case Keyword::Switch:
        case Keyword::Case:
        case Keyword::ContinueCase:
        case Keyword::EndSelect:
        case Keyword::EndSwitch: return true;
        default: return false;
    }
}

bool ExecuteBranchStatement(Interpreter& interp, Tokens tokens, size_t& nextLine) {
    ExpressionSource source;
    switch (TokenAt(tokens, 0).integer) {
        case Keyword::If: return ExecuteIf(interp, tokens, nextLine, source, nullptr);
        case Keyword::ElseIf:
        case Keyword::Else: {
            // The end of the chosen branch: on after the EndIf.
            BlockRecord* block = OpenBlockOf(interp, BlockKind::If, kMsgElseWithoutIf);
            if (!block) return false;
            nextLine = block->endLine + 1;
            interp.Blocks().Pop();
            return true;
        }
        case Keyword::EndIf: return CloseBlock(interp, BlockKind::If, kMsgEndIfWithoutIf);
        case Keyword::Select: return ExecuteCaseBlock(interp, BlockKind::Select, nullptr, nextLine);
        case Keyword::Switch: return ExecuteSwitch(interp, tokens, nextLine, source);
        case Keyword::Case: return ExecuteCaseReached(interp, nextLine);
        case Keyword::ContinueCase: return ExecuteContinueCase(interp, tokens, nextLine);
        case Keyword::EndSelect: return CloseBlock(interp, BlockKind::Select, kMsgEndSelectWithoutSelect);
        default: return CloseBlock(interp, BlockKind::Switch, kMsgEndSwitchWithoutSwitch);
    }
}

}  // namespace korvex
