// CompileExpression: precedence climbing over the tokens, emitting postfix
// code in the order the walker's operator stack reduces. Anything outside
// the forms handled here, and any malformed expression, is refused.
#include "interp/compiler.h"

#include "interp/compiled_statements.h"

#include "interp/evaluator.h"
#include "interp/functions.h"
#include "interp/interpreter.h"
#include "interp/operators.h"
#include "source/builtin_names.h"
#include "source/keyword_table.h"

namespace korvex {

namespace {

// The compiler recurses per parenthesis, prefix operator and precedence
// level; expressions nested deeper than this are left to the walker, whose
// stacks are on the heap.
constexpr int kMaxCompileDepth = 200;

class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    bool TooDeep() const { return depth_ > kMaxCompileDepth; }

private:
    int& depth_;
};

class Compiler {
public:
    Compiler(Interpreter& interp, Tokens tokens, size_t position, size_t end, std::vector<Instruction>& code)
        : interp_(interp), tokens_(tokens), position_(position), end_(end), code_(code) {}

    bool Run(size_t& stop) {
        // The token index is kept in 32 bits.
        if (tokens_.size() >= UINT32_MAX) return false;
        if (!Expression(1) || !AtStop()) return false;
        stop = position_;
        return true;
    }

private:
    const Token& Current() const { return TokenAt(tokens_, position_); }

    // Where the walker's reading ends: the end position, or a token it takes
    // for a terminator.
    bool AtStop() const {
        if (position_ >= end_) return true;
        const Token& token = Current();
        switch (token.kind) {
            case TokenKind::Int32Literal:
            case TokenKind::Int64Literal:
            case TokenKind::DoubleLiteral:
            case TokenKind::StringLiteral:
            case TokenKind::MacroName:
            case TokenKind::VariableName:
            case TokenKind::BuiltinName:
            case TokenKind::UserFunctionName:
            case TokenKind::MemberName:
            case TokenKind::LeftParen:
            case TokenKind::RightParen:
            case TokenKind::LeftBracket:
            case TokenKind::Plus:
            case TokenKind::Minus: return false;
            case TokenKind::Keyword:
                return token.integer != Keyword::And && token.integer != Keyword::Or &&
                       !IsOperandKeyword(token.integer);
            default: return BinaryOperatorOf(token.kind) == kOpParen;
        }
    }

    // The binary operator at the current token, or kOpParen.
    Op BinaryHere() const {
        const Token& token = Current();
        switch (token.kind) {
            case TokenKind::Plus: return kOpAdd;
            case TokenKind::Minus: return kOpSubtract;
            case TokenKind::Keyword:
                return token.integer == Keyword::And ? kOpAnd : token.integer == Keyword::Or ? kOpOr : kOpParen;
            default: return BinaryOperatorOf(token.kind);
        }
    }

    void Emit(Step step, uint8_t argument = 0, size_t token = 0, size_t target = 0) {
        code_.push_back({step, argument, static_cast<uint32_t>(token), static_cast<uint32_t>(target)});
    }

    // A right operand that is one literal number or one variable is only
    // its push, the last instruction: the operator takes it in its place.
    void EmitBinary(uint8_t op) {
        Instruction& last = code_.back();
        if (last.step == Step::PushInt32 || last.step == Step::PushInt64 || last.step == Step::PushDouble)
            last = {Step::BinaryConstant, op, last.token, 0};
        else if (last.step == Step::PushVariable)
            last = {Step::BinaryVariable, op, last.token, 0};
        else
            Emit(Step::Binary, op);
    }

    // Operands joined by binary operators binding at least `minLevel`.
    bool Expression(uint8_t minLevel) {
        DepthGuard depth(depth_);
        if (depth.TooDeep() || !Unary()) return false;
        for (;;) {
            if (AtStop() || Current().kind == TokenKind::RightParen) return true;
            Op op = BinaryHere();
            if (op == kOpParen) return false;  // an operand after an operand, a '[' or '.' here, ...
            if (kLevel[op] < minLevel) return true;
            ++position_;
            if (op == kOpAnd || op == kOpOr) {
                size_t jump = code_.size();
                Emit(Step::ShortCircuit, op);
                size_t skipStop = SkipOperandStop();
                if (!Expression(kLevel[op] + 1)) return false;
                // The walker passes over a decided right operand by its own
                // rule; both must agree on where the operand ends.
                if (skipStop != position_) return false;
                Emit(Step::Binary, op);
                code_[jump].target = static_cast<uint32_t>(code_.size());
            } else {
                if (!Expression(kLevel[op] + 1)) return false;
                EmitBinary(op);
            }
        }
    }

    // A prefix operator applies to the operand right after it: the walker
    // reduces it before any binary operator.
    bool Unary() {
        DepthGuard depth(depth_);
        if (depth.TooDeep() || AtStop()) return false;
        const Token& token = Current();
        uint8_t prefix = kOpParen;
        if (token.kind == TokenKind::Minus) prefix = kOpNegate;
        else if (token.kind == TokenKind::Plus) prefix = kOpUnaryPlus;
        else if (token.IsKeyword(Keyword::Not)) prefix = kOpNot;
        if (prefix != kOpParen) {
            ++position_;
            if (!Unary()) return false;
            if (prefix != kOpUnaryPlus) Emit(Step::Prefix, prefix);
            return true;
        }
        return Operand();
    }

    bool Operand() {
        const Token& token = Current();
        size_t at = position_;
        switch (token.kind) {
            case TokenKind::Int32Literal: Emit(Step::PushInt32, 0, at); break;
            case TokenKind::Int64Literal: Emit(Step::PushInt64, 0, at); break;
            case TokenKind::DoubleLiteral: Emit(Step::PushDouble, 0, at); break;
            case TokenKind::StringLiteral: Emit(Step::PushString, 0, at); break;
            case TokenKind::MacroName: Emit(Step::PushMacro, 0, at); break;
            case TokenKind::Keyword:
                switch (token.integer) {
                    case Keyword::True: Emit(Step::PushTrue); break;
                    case Keyword::False: Emit(Step::PushFalse); break;
                    case Keyword::Default: Emit(Step::PushDefault); break;
                    case Keyword::Null: Emit(Step::PushNull); break;
                    default: return false;
                }
                break;
            case TokenKind::VariableName: {
                // Members (read even past the end position for an Object)
                // stay with the walker.
                TokenKind next = TokenAt(tokens_, at + 1).kind;
                if (next == TokenKind::LeftBracket && at + 1 < end_) return Element();
                if (next == TokenKind::LeftBracket || next == TokenKind::MemberName || next == TokenKind::LeftParen)
                    return false;
                Emit(Step::PushVariable, 0, at);
                break;
            }
            case TokenKind::LeftParen:
                ++position_;
                if (!Expression(1) || position_ >= end_ || Current().kind != TokenKind::RightParen) return false;
                break;
            case TokenKind::BuiltinName:
                if (token.integer < 0 || static_cast<uint64_t>(token.integer) >= BuiltinCount()) return false;
                return Call(Step::CallBuiltin);
            case TokenKind::UserFunctionName:
                // Calls that end at their ')' whenever they succeed: script
                // functions through the interpreter's own call code.
                if (interp_.Hooks().callUserFunction != CallUserFunction) return false;
                if (const FunctionRecord* function = interp_.Functions().Find(token.text.view()))
                    return TakesReferences(*function) ? Call(Step::CallUser) : ScriptCall();
                return false;
            default: return false;
        }
        ++position_;
        return true;
    }

    // $a[i] or $a[i][j]. The walker reads every '[' that follows, even past
    // the end position, each subscript as an expression of its own; more
    // than two subscripts, and a member or call after the element (read for
    // an Object), stay with it.
    bool Element() {
        size_t name = position_;
        Emit(Step::ElementOf, 0, name);
        ++position_;
        size_t end = end_;
        end_ = kNoEndPosition;
        uint8_t count = 0;
        bool compiled = true;
        while (compiled && Current().kind == TokenKind::LeftBracket) {
            size_t first = ++position_;
            size_t enter = code_.size();
            Emit(Step::EnterSubscript, 0, first);
            compiled = count < 2 && Expression(1) && Current().kind == TokenKind::RightBracket;
            // A lone literal or variable is taken without the nesting count's check.
            code_[enter].argument = static_cast<uint8_t>(code_.size() - enter == 2 && IsSingleOperand(code_.back().step) ? 0 : 1);
            Emit(Step::Subscript, 0, first);
            ++position_;
            ++count;
        }
        end_ = end;
        TokenKind after = Current().kind;
        if (!compiled || after == TokenKind::MemberName || after == TokenKind::LeftParen) return false;
        Emit(Step::ReadElement, count, name + 1);
        return true;
    }

    static bool IsSingleOperand(Step step) {
        return step == Step::PushInt32 || step == Step::PushInt64 || step == Step::PushDouble ||
               step == Step::PushVariable;
    }

    // Whether the call at the current token has its '(' and matching ')',
    // and `close`, that ')'. What follows a call's result ('[' or a member)
    // stays with the walker.
    bool CallCloses(size_t& close) const {
        if (TokenAt(tokens_, position_ + 1).kind != TokenKind::LeftParen) return false;
        close = FindClosingParen(tokens_, position_ + 1);
        if (TokenAt(tokens_, close).kind != TokenKind::RightParen) return false;
        TokenKind next = TokenAt(tokens_, close + 1).kind;
        return !(close + 1 < end_ && (next == TokenKind::LeftBracket || next == TokenKind::MemberName));
    }

    // The call reads its own argument list, even past the end position, and
    // goes on after its ')'.
    bool Call(Step step) {
        size_t at = position_, close = 0;
        if (!CallCloses(close)) return false;
        Emit(step, 0, at, close + 1);
        position_ = close + 1;
        return true;
    }

    static bool TakesReferences(const FunctionRecord& function) {
        for (const FunctionParameter& parameter : function.parameters)
            if (parameter.byRef) return true;
        return false;
    }

    // A script function's call with its arguments compiled in line: each one
    // ends at its ',' or at the ')', as the walker reads them. A list the
    // walker would reject (an empty argument, a stray token) stays with it.
    bool ScriptCall() {
        size_t at = position_, close = 0;
        if (!CallCloses(close)) return false;
        size_t end = end_;
        end_ = close;
        position_ = at + 2;
        uint8_t count = 0;
        bool compiled = true;
        while (compiled && position_ < close) {
            if (count == UINT8_MAX || Current().kind == TokenKind::Comma) {
                compiled = false;
                break;
            }
            size_t enter = code_.size();
            Emit(Step::EnterArgument, 1, position_);
            compiled = Expression(1);
            if (!compiled) break;
            // A lone literal or variable is taken without the nesting count's check.
            if (code_.size() - enter == 2 && IsSingleOperand(code_.back().step)) code_[enter].argument = 0;
            Emit(Step::Argument);
            ++count;
            if (position_ == close) break;
            compiled = Current().kind == TokenKind::Comma && position_ + 1 < close;
            ++position_;
        }
        end_ = end;
        if (!compiled) return false;
        Emit(Step::CallScript, count, at, close + 1);
        position_ = close + 1;
        return true;
    }

    // Where the walker's skip of a decided And/Or operand starting here
    // stops; SIZE_MAX when it would fail.
    size_t SkipOperandStop() const {
        size_t at = position_;
        return SkipOperandTokens(tokens_, at, end_) ? at : SIZE_MAX;
    }

    Interpreter& interp_;
    Tokens tokens_;
    size_t position_;
    size_t end_;
    std::vector<Instruction>& code_;
    int depth_ = 0;
};

}  // namespace

bool CompileExpression(Interpreter& interp, Tokens tokens, size_t position, size_t end,
                       CompiledExpression& compiled) {
    compiled.code.clear();
    return Compiler(interp, tokens, position, end, compiled.code).Run(compiled.stop);
}

void CompiledCode::Follow(const TokenCache& cache) {
    if (cache.Edits() == cacheEdits_) return;
    Forget();
    cacheEdits_ = cache.Edits();
}

const CompiledStatement* CompiledCode::Statement(Interpreter& interp, size_t line) {
    const TokenCache* cache = interp.TokenLines();
    if (mode_ != Mode::CacheLines || !cache || line < 1 || line > cache->LineCount()) return nullptr;
    Follow(*cache);
    if (statements_.size() <= line) statements_.resize(cache->LineCount() + 1);
    std::unique_ptr<CompiledStatement>& statement = statements_[line];
    if (!statement) {
        statement = std::make_unique<CompiledStatement>();
        CompileStatement(interp, cache->Line(line), *statement);
    }
    return statement.get();
}

const CompiledExpression* CompiledCode::Find(Interpreter& interp, Tokens tokens, size_t position, size_t end) {
    size_t slot = 0;
    if (mode_ == Mode::Off) return nullptr;
    if (mode_ == Mode::CacheLines) {
        const TokenCache* cache = interp.TokenLines();
        slot = interp.CurrentLine();
        if (!cache || slot < 1 || slot > cache->LineCount() || cache->Line(slot).data() != tokens.data()) return nullptr;
        Follow(*cache);
        if (lines_.size() <= slot) lines_.resize(cache->LineCount() + 1);
    } else if (lines_.empty()) {
        lines_.resize(1);
    }
    std::vector<Entry>& entries = lines_[slot];
    // Token runs outside the cache may come and go at one address: in Always
    // every evaluation compiles afresh, and the programs are kept until Forget.
    if (mode_ == Mode::CacheLines) {
        for (const Entry& entry : entries)
            if (entry.tokens == tokens.data() && entry.position == position && entry.end == end)
                return entry.program.get();
    }
    auto program = std::make_unique<CompiledExpression>();
    if (!CompileExpression(interp, tokens, position, end, *program)) program.reset();
    entries.push_back({tokens.data(), position, end, std::move(program)});
    return entries.back().program.get();
}

}  // namespace korvex
