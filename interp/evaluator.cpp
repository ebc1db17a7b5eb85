// The expression evaluator. One Evaluation works on the shared stacks of the
// interpreter above the part its callers use; operands that need evaluation
// of their own (calls, subscripts) nest a new Evaluation, which is what the
// nesting limit counts. Parentheses never nest calls, so they need no limit.
#include "interp/evaluator.h"

#include <iterator>
#include <utility>

#include "interp/array_syntax.h"
#include "interp/builtin_dispatch.h"
#include "interp/compiler.h"
#include "interp/members.h"
#include "interp/operators.h"
#include "interp/text_expansion.h"
#include "source/builtin_names.h"
#include "source/keyword_table.h"
#include "source/message_ids.h"
#include "value/variant_ops.h"

namespace korvex {

namespace {

// What was read last; decides whether + and - are binary or prefix.
enum class Previous { Start, Operand, CloseParen, Operator };

// Counts one level of nested evaluation for as long as it lives.
class NestingGuard {
public:
    explicit NestingGuard(Interpreter& interp) : nesting_(interp.Level().expressionNesting) { ++nesting_; }
    ~NestingGuard() { --nesting_; }
    bool TooDeep() const { return nesting_ > Interpreter::kMaxExpressionNesting; }

private:
    int& nesting_;
};

class Evaluation {
public:
    Evaluation(Interpreter& interp, Tokens tokens, size_t& position, size_t end)
        : interp_(interp),
          tokens_(tokens),
          position_(position),
          end_(end),
          values_(interp.Scratch().values),
          operators_(interp.Scratch().operators),
          valueBase_(values_.size()),
          operatorBase_(operators_.size()),
          start_(position),
          firstColumn_(TokenAt(tokens, position).column) {}
    // Whatever path the evaluation takes, the stacks go back to where they were.
    ~Evaluation() {
        values_.resize(valueBase_);
        operators_.resize(operatorBase_);
    }

    bool Run(Variant& result);

private:
    const Token& Current() const { return TokenAt(tokens_, position_); }
    size_t ValueCount() const { return values_.size() - valueBase_; }
    bool Fail(int32_t messageId, int64_t column) {
        interp_.RaiseError(messageId, column);
        return false;
    }
    void PushOperand(Variant&& value) {
        values_.push_back(std::move(value));
        previous_ = Previous::Operand;
    }
    Variant& NewOperand() {
        previous_ = Previous::Operand;
        return values_.emplace_back();
    }

    bool ReadToken(const Token& token, bool& finished);
    bool Operator(uint8_t op);
    bool Reduce(uint8_t op);
    bool CloseParen();
    bool Finish(Variant& result);
    bool ShortCircuit(uint8_t op);
    bool SkipOperand();
    bool Variable(const Token& token);
    bool Member(const Token& token);
    bool NotAnObject(const Token& token);
    bool SubscriptValue(const Token& token);
    bool Call(const Token& token);
    void PushText(const Text& text, bool keepWhenEmpty);

    Interpreter& interp_;
    Tokens tokens_;
    size_t& position_;
    size_t end_;
    std::vector<Variant>& values_;
    std::vector<uint8_t>& operators_;
    size_t valueBase_;
    size_t operatorBase_;
    size_t start_;
    int64_t firstColumn_;
    Previous previous_ = Previous::Start;
};

bool Evaluation::Run(Variant& result) {
    for (;;) {
        if (position_ >= end_) return Finish(result);
        bool finished = false;
        if (!ReadToken(Current(), finished)) return false;
        if (finished) return Finish(result);
    }
}

// Reads the token at the current position: pushes an operand or resolves an
// operator, or sets `finished` at a terminator.
bool Evaluation::ReadToken(const Token& token, bool& finished) {
    switch (token.kind) {
        case TokenKind::Int32Literal: NewOperand().SetInt32(token.Int32()); break;
        case TokenKind::Int64Literal: NewOperand().SetInt64(token.integer); break;
        case TokenKind::DoubleLiteral: NewOperand().SetDouble(token.real); break;
        case TokenKind::StringLiteral:
            ++position_;
            PushText(token.text, true);
            return true;
        case TokenKind::Keyword:
            switch (token.integer) {
                case Keyword::True: NewOperand().SetBool(true); break;
                case Keyword::False: NewOperand().SetBool(false); break;
                case Keyword::Default: NewOperand().SetKeyword(KeywordRecord::Default()); break;
                case Keyword::Null: NewOperand().SetKeyword(KeywordRecord::Null()); break;
                case Keyword::And: return Operator(kOpAnd);
                case Keyword::Or: return Operator(kOpOr);
                case Keyword::Not: return Operator(kOpNot);
                default: finished = true; return true;
            }
            break;
        case TokenKind::MacroName: {
            Variant value;
            if (!interp_.ReadMacro(token.text.view(), value)) return Fail(kMsgUnknownMacro, token.column);
            PushOperand(std::move(value));
            break;
        }
        case TokenKind::VariableName: return Variable(token);
        case TokenKind::BuiltinName:
        case TokenKind::UserFunctionName: return Call(token);
        case TokenKind::MemberName: return Member(token);
        case TokenKind::LeftParen: return Operator(kOpParen);
        case TokenKind::RightParen: return CloseParen();
        case TokenKind::LeftBracket: return SubscriptValue(token);
        case TokenKind::Plus:
        case TokenKind::Minus: {
            bool binary = previous_ == Previous::Operand || previous_ == Previous::CloseParen;
            if (token.kind == TokenKind::Plus) return Operator(binary ? kOpAdd : kOpUnaryPlus);
            return Operator(binary ? kOpSubtract : kOpNegate);
        }
        default: {
            Op op = BinaryOperatorOf(token.kind);
            if (op == kOpParen) {
                finished = true;  // end of line, ',', ']', a compound assignment, anything else
                return true;
            }
            return Operator(op);
        }
    }
    ++position_;
    return true;
}

// An operator token: prefix operators and '(' are pushed as they come; a
// binary operator first reduces every operator on the stack that binds at
// least as tightly (up to an open parenthesis).
bool Evaluation::Operator(uint8_t op) {
    ++position_;
    if (op != kOpParen && !IsPrefix(op)) {
        while (operators_.size() > operatorBase_) {
            uint8_t top = operators_.back();
            if (top == kOpParen || kLevel[top] < kLevel[op]) break;
            operators_.pop_back();
            if (!Reduce(top)) return false;
        }
    }
    operators_.push_back(op);
    previous_ = Previous::Operator;
    if ((op == kOpAnd || op == kOpOr) && ValueCount() > 0) return ShortCircuit(op);
    return true;
}

bool Evaluation::Reduce(uint8_t op) {
    if (IsPrefix(op)) {
        if (ValueCount() < 1) return Fail(kMsgBadExpression, firstColumn_);
        ApplyPrefix(op, values_.back());
        return true;
    }
    if (ValueCount() < 2) return Fail(kMsgBadExpression, firstColumn_);
    size_t n = values_.size();
    ApplyBinary(op, values_[n - 2], values_[n - 1]);
    values_.pop_back();
    return true;
}

bool Evaluation::CloseParen() {
    for (;;) {
        if (operators_.size() == operatorBase_) return Fail(kMsgUnbalancedParens, firstColumn_);
        uint8_t top = operators_.back();
        operators_.pop_back();
        if (top == kOpParen) break;
        if (!Reduce(top)) return false;
    }
    ++position_;
    previous_ = Previous::CloseParen;
    return true;
}

bool Evaluation::Finish(Variant& result) {
    while (operators_.size() > operatorBase_) {
        uint8_t top = operators_.back();
        operators_.pop_back();
        if (top == kOpParen) return Fail(kMsgMissingRightParen, firstColumn_);
        if (!Reduce(top)) return false;
    }
    if (ValueCount() != 1) return Fail(kMsgBadExpression, firstColumn_);
    result = std::move(values_.back());
    return true;
}

// Right after And or Or was pushed the top value is its complete left
// operand. When that already decides the result, the right operand is passed
// over unevaluated: its calls and side effects do not happen.
bool Evaluation::ShortCircuit(uint8_t op) {
    bool truth = values_.back().IsTrue();
    bool decided = op == kOpAnd ? !truth : truth;
    if (!decided) return true;
    if (!SkipOperand()) return false;
    values_.back().SetBool(op == kOpOr);
    operators_.pop_back();
    previous_ = Previous::Operand;
    return true;
}

bool Evaluation::SkipOperand() {
    if (SkipOperandTokens(tokens_, position_, end_)) return true;
    return Fail(kMsgBadExpression, Current().column);
}

// A string operand, expanded as the options ask. A variable's value whose
// expansion comes out empty keeps its unexpanded text.
void Evaluation::PushText(const Text& text, bool keepWhenEmpty) {
    PushOperand(StringOperand(interp_, text, keepWhenEmpty));
}

bool Evaluation::Variable(const Token& token) {
    VariableRecord* record = interp_.Vars().FindVariable(token.text);
    if (!record) return Fail(kMsgUndeclared, token.column);
    ++position_;
    const Token& bracket = Current();
    const Variant* source = &record->Value();
    if (bracket.kind == TokenKind::LeftBracket && position_ < end_) {
        if (!source->AsArray()) return Fail(kMsgNotAnArray, bracket.column);
        SubscriptList subscripts;
        if (!ReadSubscripts(interp_, tokens_, position_, subscripts)) return false;
        // The subscripts may have run code that changed the array: look again.
        source = ElementForRead(interp_, record->Value(), subscripts, bracket.column);
        if (!source) return false;
    }
    if (source->Type() == VariantType::String && (interp_.Options().expandEnvStrings || interp_.Options().expandVarStrings)) {
        Text text = source->ToText();
        PushText(text, false);
        return true;
    }
    if (source->Type() != VariantType::Object) {
        values_.push_back(*source);
        previous_ = Previous::Operand;
        return true;
    }
    Variant object = *source;
    if (!ReadMemberChain(interp_, tokens_, position_, object)) return false;
    PushOperand(std::move(object));
    return true;
}

// Member syntax at `token` on the value on top of the stack, which is no
// Object: 169, unless the script's COM error handler takes it; the member
// chain then gives "" and evaluation goes on after it.
bool Evaluation::NotAnObject(const Token& token) {
    if (!interp_.OfferNotAnObject(u"Variable is not of type 'Object'.")) return Fail(kMsgNotAnObject, token.column);
    values_.back() = Variant(Text());
    SkipMemberChain(tokens_, position_);
    return true;
}

// A '.name' token. After ')' or ']' it applies to the value just produced;
// after a variable, or a member whose value was no Object, there is no
// Object to apply it to; anywhere else it applies to the With object.
bool Evaluation::Member(const Token& token) {
    bool afterValue = previous_ == Previous::Operand || previous_ == Previous::CloseParen;
    TokenKind before = position_ > start_ ? TokenAt(tokens_, position_ - 1).kind : TokenKind::EndOfLine;
    if (afterValue && (before == TokenKind::RightParen || before == TokenKind::RightBracket)) {
        if (ValueCount() == 0) return Fail(kMsgBadExpression, token.column);
        // An Object whose copy failed holds nothing to ask either.
        if (!values_.back().AsObject()) return NotAnObject(token);
        Variant object = std::move(values_.back());
        values_.pop_back();
        if (!ReadMemberChain(interp_, tokens_, position_, object)) return false;
        PushOperand(std::move(object));
        return true;
    }
    if (afterValue && (before == TokenKind::VariableName || before == TokenKind::MemberName))
        return NotAnObject(token);
    if (interp_.WithObject().Type() != VariantType::Object) return Fail(kMsgMemberOutsideWith, token.column);
    Variant object = interp_.WithObject();
    if (!object.AsObject()) {
        PushOperand(Variant(Text()));
        return NotAnObject(token);
    }
    if (!ReadMemberChain(interp_, tokens_, position_, object)) return false;
    PushOperand(std::move(object));
    return true;
}

// '[' after a value: the value just produced (a call's result, a
// parenthesised expression) is replaced by one of its elements.
bool Evaluation::SubscriptValue(const Token& token) {
    bool afterValue = previous_ == Previous::Operand || previous_ == Previous::CloseParen;
    if (!afterValue || ValueCount() == 0) return Fail(kMsgBadExpression, token.column);
    SubscriptList subscripts;
    if (!ReadSubscripts(interp_, tokens_, position_, subscripts)) return false;
    const Variant* element = ElementForRead(interp_, values_.back(), subscripts, token.column);
    if (!element) return false;
    Variant copy = *element;  // the element lives inside the value it replaces
    values_.back() = std::move(copy);
    previous_ = Previous::Operand;
    return true;
}

bool Evaluation::Call(const Token& token) {
    Variant result;
    if (token.kind == TokenKind::BuiltinName) {
        if (token.integer < 0 || static_cast<uint64_t>(token.integer) >= BuiltinCount())
            return Fail(kMsgUnknownFunction, token.column);
        if (CallBuiltin(interp_, static_cast<size_t>(token.integer), tokens_, position_, result) != 0) return false;
    } else {
        auto callUserFunction = interp_.Hooks().callUserFunction;
        if (!callUserFunction) return Fail(kMsgUnknownFunction, token.column);
        size_t at = position_;
        if (!callUserFunction(interp_, tokens_, position_, result) || interp_.Stopping()) return false;
        if (position_ <= at) return Fail(kMsgBadCall, token.column);  // a call consumes at least its name
    }
    PushOperand(std::move(result));
    return true;
}

// Whether `token` certainly ends an expression (the common terminators; the
// evaluator itself decides the rest).
bool EndsExpression(const Token& token) {
    switch (token.kind) {
        case TokenKind::EndOfLine:
        case TokenKind::Comma:
        case TokenKind::RightBracket: return true;
        case TokenKind::Keyword:
            return token.integer != Keyword::And && token.integer != Keyword::Or && !IsOperandKeyword(token.integer);
        default: return false;
    }
}

// Most expressions are one literal or one plain variable (an argument, the
// right-hand side of an assignment): those are taken without the stacks.
bool TakeSingleOperand(Interpreter& interp, Tokens tokens, size_t& position, Variant& result, size_t end) {
    if (position + 1 < end && !EndsExpression(TokenAt(tokens, position + 1))) return false;
    const Token& token = TokenAt(tokens, position);
    switch (token.kind) {
        case TokenKind::Int32Literal: result.SetInt32(token.Int32()); break;
        case TokenKind::Int64Literal: result.SetInt64(token.integer); break;
        case TokenKind::DoubleLiteral: result.SetDouble(token.real); break;
        case TokenKind::VariableName: {
            const RuntimeOptions& options = interp.Options();
            if (options.expandEnvStrings || options.expandVarStrings) return false;
            VariableRecord* record = interp.Vars().FindVariable(token.text);
            if (!record || record->Value().Type() == VariantType::Object) return false;
            result = record->Value();
            break;
        }
        default: return false;
    }
    ++position;
    return true;
}

}  // namespace

const Token kEndOfLineToken;

bool EvaluateExpression(Interpreter& interp, Tokens tokens, size_t& position, Variant& result, size_t endPosition) {
    if (position < endPosition && TakeSingleOperand(interp, tokens, position, result, endPosition)) return true;
    NestingGuard nesting(interp);
    if (nesting.TooDeep()) {
        ReportNestingTooDeep(interp, TokenAt(tokens, position).column);
        return false;
    }
    if (const CompiledExpression* compiled = interp.Compiled().Find(interp, tokens, position, endPosition))
        return RunCompiledExpression(interp, *compiled, tokens, position, result);
    Evaluation evaluation(interp, tokens, position, endPosition);
    return evaluation.Run(result);
}

bool ExpressionSource::Evaluate(Interpreter& interp, Tokens tokens, size_t& position, Variant& result) {
    if (next_ >= programs_.size()) return EvaluateExpression(interp, tokens, position, result);
    // Counted as EvaluateExpression counts it, so that the nesting limit
    // falls at the same depth.
    NestingGuard nesting(interp);
    return RunCompiledExpression(interp, programs_[next_++], tokens, position, result);
}

bool ExpressionSource::Condition(Interpreter& interp, Tokens tokens, size_t& position, bool& value) {
    Variant result;
    if (!Evaluate(interp, tokens, position, result)) return false;
    value = result.IsTrue();
    return true;
}

bool EvaluateCondition(Interpreter& interp, Tokens tokens, size_t& position, bool& value) {
    Variant result;
    if (!EvaluateExpression(interp, tokens, position, result)) return false;
    value = result.IsTrue();
    return true;
}

bool SkipOperandTokens(Tokens tokens, size_t& position, size_t end) noexcept {
    int64_t depth = 0;
    for (;; ++position) {
        const Token& token = TokenAt(tokens, position);
        bool atEnd = position >= end || token.kind == TokenKind::EndOfLine;
        if (atEnd) return depth == 0;
        switch (token.kind) {
            case TokenKind::LeftParen:
            case TokenKind::LeftBracket: ++depth; break;
            case TokenKind::RightParen:
            case TokenKind::RightBracket:
                if (depth == 0) return true;
                --depth;
                break;
            case TokenKind::Comma:
                if (depth == 0) return true;
                break;
            case TokenKind::Keyword:
                if (depth == 0 && !IsOperandKeyword(token.integer)) return true;
                break;
            default: break;
        }
    }
}


bool IsLiteral(const Token& token) noexcept {
    switch (token.kind) {
        case TokenKind::Int32Literal:
        case TokenKind::Int64Literal:
        case TokenKind::DoubleLiteral:
        case TokenKind::StringLiteral: return true;
        case TokenKind::Keyword: return token.integer != Keyword::Not && IsOperandKeyword(token.integer);
        default: return false;
    }
}

size_t FindClosingParen(Tokens tokens, size_t open) noexcept {
    int64_t depth = 0;
    for (size_t i = open; i < tokens.size(); ++i) {
        switch (tokens[i].kind) {
            case TokenKind::LeftParen: ++depth; break;
            case TokenKind::RightParen:
                if (--depth == 0) return i;
                break;
            case TokenKind::EndOfLine: return i;
            default: break;
        }
    }
    return tokens.size();
}

bool ReadArgumentList(Interpreter& interp, Tokens tokens, size_t& position, ArgumentList& arguments,
                      int64_t& faultColumn) {
    faultColumn = -1;
    arguments.clear();
    const Token& open = TokenAt(tokens, position);
    if (open.kind != TokenKind::LeftParen) {
        faultColumn = open.column;
        return false;
    }
    size_t close = FindClosingParen(tokens, position);
    if (TokenAt(tokens, close).kind != TokenKind::RightParen) {
        faultColumn = TokenAt(tokens, close).column;
        return false;
    }
    ++position;
    while (position != close) {
        const Token& first = TokenAt(tokens, position);
        if (first.kind == TokenKind::Comma) {  // an empty argument
            faultColumn = first.column;
            return false;
        }
        arguments.emplace_back();
        if (!EvaluateExpression(interp, tokens, position, arguments.back(), close)) return false;
        if (position == close) break;
        const Token& separator = TokenAt(tokens, position);
        if (position > close || separator.kind != TokenKind::Comma || position + 1 == close) {
            // A stray token, or a ',' right before the ')' (a trailing empty argument).
            faultColumn = position + 1 == close ? TokenAt(tokens, close).column : separator.column;
            return false;
        }
        ++position;
    }
    position = close + 1;
    return true;
}

bool EvaluateArgumentList(Interpreter& interp, Tokens tokens, size_t& position, ArgumentList& arguments) {
    int64_t faultColumn;
    if (ReadArgumentList(interp, tokens, position, arguments, faultColumn)) return true;
    if (faultColumn >= 0) interp.RaiseError(kMsgBadCall, faultColumn);
    return false;
}

}  // namespace korvex
