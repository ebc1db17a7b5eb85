// CompileStatement reads a line into its record: the kind, and the programs
// of the expressions at the positions the statement evaluates them, each
// position following from where the expression before it stops. The
// statements themselves are the walker's, handed the programs through an
// ExpressionSource, so that both paths check and report the same things.
#include "interp/compiled_statements.h"

#include <utility>

#include "interp/assignment.h"
#include "interp/block_statements.h"
#include "interp/declarations.h"
#include "interp/evaluator.h"
#include "interp/interpreter.h"
#include "interp/statements.h"
#include "source/keyword_table.h"
#include "source/message_ids.h"

namespace korvex {

namespace {

class StatementCompiler {
public:
    StatementCompiler(Interpreter& interp, Tokens tokens, CompiledStatement& statement)
        : interp_(interp), tokens_(tokens), statement_(statement) {}

    // Leaves the record Walker unless the whole line compiles.
    void Run() {
        // Token indexes are kept in 32 bits; a run without its end-of-line
        // token is none of the cache's lines.
        if (tokens_.empty() || tokens_.size() >= UINT32_MAX || tokens_.back().kind != TokenKind::EndOfLine) return;
        StatementKind kind = Kind();
        if (kind == StatementKind::Walker) {
            statement_.parts.clear();
            statement_.then.reset();
        }
        statement_.kind = kind;
    }

private:
    const Token& At(size_t position) const { return TokenAt(tokens_, position); }
    bool EndsLineAt(size_t position) const { return At(position).kind == TokenKind::EndOfLine; }

    // Compiles the expression at `position` as the next part; `stop` is
    // where the walker would stop reading it.
    bool Part(size_t position, size_t& stop) {
        CompiledExpression program;
        if (!CompileExpression(interp_, tokens_, position, kNoEndPosition, program)) return false;
        stop = program.stop;
        statement_.parts.push_back(std::move(program));
        return true;
    }
    // A part that must end the line.
    bool LastPart(size_t position) {
        size_t stop = 0;
        return Part(position, stop) && EndsLineAt(stop);
    }

    StatementKind Kind() {
        const Token& first = At(0);
        switch (first.kind) {
            case TokenKind::BuiltinName:
            case TokenKind::UserFunctionName: return StatementKind::Call;
            case TokenKind::VariableName: return Assignment();
            case TokenKind::Keyword: break;
            default: return StatementKind::Walker;
        }
        switch (first.integer) {
            case Keyword::If: return If();
            case Keyword::ElseIf: {
                size_t stop = 0;
                return Part(1, stop) && At(stop).IsKeyword(Keyword::Then) && EndsLineAt(stop + 1)
                           ? StatementKind::ElseIf
                           : StatementKind::Walker;
            }
            case Keyword::Case: return Case();
            case Keyword::While: return LastPart(1) ? StatementKind::While : StatementKind::Walker;
            case Keyword::Until: return LastPart(1) ? StatementKind::Until : StatementKind::Walker;
            case Keyword::Switch:
                return !EndsLineAt(1) && LastPart(1) ? StatementKind::Switch : StatementKind::Walker;
            case Keyword::For: return For();
            case Keyword::Next: return EndsLineAt(1) ? StatementKind::Next : StatementKind::Walker;
            case Keyword::Return: return EndsLineAt(1) || LastPart(1) ? StatementKind::Return : StatementKind::Walker;
            case Keyword::Dim:
            case Keyword::Local:
            case Keyword::Global: return Declaration();
            default: return StatementKind::Walker;
        }
    }

    // $v op value, $v[i] op value, $v[i][j] op value.
    StatementKind Assignment() {
        size_t position = 1;
        uint8_t subscripts = 0;
        while (At(position).kind == TokenKind::LeftBracket) {
            size_t stop = 0;
            if (subscripts == 2 || !Part(position + 1, stop) || At(stop).kind != TokenKind::RightBracket)
                return StatementKind::Walker;
            position = stop + 1;
            ++subscripts;
        }
        TokenKind op = At(position).kind;
        if (!IsAssignmentOperator(op) || !LastPart(position + 1)) return StatementKind::Walker;
        statement_.op = op;
        statement_.subscripts = subscripts;
        return subscripts == 0 ? StatementKind::Assign : StatementKind::AssignElement;
    }

    StatementKind If() {
        size_t stop = 0;
        if (!Part(1, stop) || !At(stop).IsKeyword(Keyword::Then)) return StatementKind::Walker;
        size_t rest = stop + 1;
        if (EndsLineAt(rest)) return StatementKind::BlockIf;
        auto then = std::make_unique<CompiledStatement>();
        CompileStatement(interp_, tokens_.subspan(rest), *then);
        if (then->kind != StatementKind::Walker) statement_.then = std::move(then);
        return StatementKind::LineIf;
    }

    // Case value [To value], ... (not Case Else).
    StatementKind Case() {
        if (At(1).IsKeyword(Keyword::Else)) return StatementKind::Walker;
        for (size_t position = 1;;) {
            size_t stop = 0;
            if (!Part(position, stop)) return StatementKind::Walker;
            if (At(stop).IsKeyword(Keyword::To) && !Part(stop + 1, stop)) return StatementKind::Walker;
            if (EndsLineAt(stop)) return StatementKind::Case;
            if (At(stop).kind != TokenKind::Comma) return StatementKind::Walker;
            position = stop + 1;
        }
    }

    // Dim, Local or Global of variables without dimensions, each with an
    // optional initializer that is no array literal; one part per initializer.
    StatementKind Declaration() {
        for (size_t position = 1;;) {
            if (At(position).kind != TokenKind::VariableName) return StatementKind::Walker;
            ++position;
            if (At(position).kind == TokenKind::Equal) {
                if (At(position + 1).kind == TokenKind::LeftBracket || !Part(position + 1, position))
                    return StatementKind::Walker;
            }
            if (EndsLineAt(position)) return StatementKind::Declare;
            if (At(position).kind != TokenKind::Comma) return StatementKind::Walker;
            ++position;
        }
    }

    // For $v = start To limit [Step step]; an element as the loop variable
    // and For ... In stay with the walker.
    StatementKind For() {
        if (At(1).kind != TokenKind::VariableName || At(2).kind != TokenKind::Equal) return StatementKind::Walker;
        size_t stop = 0;
        if (!Part(3, stop) || !At(stop).IsKeyword(Keyword::To) || !Part(stop + 1, stop)) return StatementKind::Walker;
        if (At(stop).IsKeyword(Keyword::Step) && !Part(stop + 1, stop)) return StatementKind::Walker;
        return EndsLineAt(stop) ? StatementKind::For : StatementKind::Walker;
    }

    Interpreter& interp_;
    Tokens tokens_;
    CompiledStatement& statement_;
};

}  // namespace

void CompileStatement(Interpreter& interp, Tokens tokens, CompiledStatement& statement) {
    StatementCompiler(interp, tokens, statement).Run();
}

bool RunCompiledStatement(Interpreter& interp, const CompiledStatement& statement, Tokens tokens, size_t& nextLine) {
    ExpressionSource source(statement.parts);
    switch (statement.kind) {
        case StatementKind::Walker:
        case StatementKind::ElseIf:
        case StatementKind::Case: return ExecuteStatement(interp, tokens, nextLine);
        case StatementKind::Assign:
        case StatementKind::AssignElement: return ExecuteAssignment(interp, tokens, source);
        case StatementKind::Call: return ExecuteCallStatement(interp, tokens);
        case StatementKind::BlockIf:
        case StatementKind::LineIf: return ExecuteIf(interp, tokens, nextLine, source, statement.then.get());
        case StatementKind::While: return ExecuteWhile(interp, tokens, nextLine, source);
        case StatementKind::Until: return ExecuteUntil(interp, tokens, nextLine, source);
        case StatementKind::For: return ExecuteFor(interp, tokens, nextLine, source);
        case StatementKind::Next: return ExecuteNext(interp, nextLine);
        case StatementKind::Switch: return ExecuteSwitch(interp, tokens, nextLine, source);
        case StatementKind::Return: return ExecuteReturn(interp, tokens, source);
        case StatementKind::Declare: return ExecuteDeclaration(interp, tokens, source);
    }
    return ExecuteStatement(interp, tokens, nextLine);
}

ExpressionSource BranchExpressions(Interpreter& interp, size_t line) {
    const CompiledStatement* statement = interp.Compiled().Statement(interp, line);
    if (statement && (statement->kind == StatementKind::ElseIf || statement->kind == StatementKind::Case))
        return ExpressionSource(statement->parts);
    return ExpressionSource();
}

bool ExecuteCacheLine(Interpreter& interp, size_t line, size_t& nextLine) {
    const TokenCache& cache = *interp.TokenLines();
    Tokens tokens = cache.Line(line);
    const CompiledStatement* statement = interp.Compiled().Kept(cache, line);
    if (!statement) statement = interp.Compiled().Statement(interp, line);
    if (statement) return RunCompiledStatement(interp, *statement, tokens, nextLine);
    return ExecuteStatement(interp, tokens, nextLine);
}

}  // namespace korvex
