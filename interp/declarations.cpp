// Dim, Local, Global, ReDim, Const, Static and Enum.
#include "interp/declarations.h"

#include <string>
#include <utility>

#include "interp/array_syntax.h"
#include "interp/evaluator.h"
#include "source/keyword_table.h"
#include "source/message_ids.h"
#include "value/variant_ops.h"

namespace korvex {

namespace {

enum class DeclarationKind { Variable, Const, Static, Enum };

// Whether an expression can be complete after this token: no operand may
// follow it directly.
bool EndsValue(const Token& token) {
    switch (token.kind) {
        case TokenKind::MacroName:
        case TokenKind::VariableName:
        case TokenKind::MemberName:
        case TokenKind::RightParen:
        case TokenKind::RightBracket: return true;
        default: return IsLiteral(token);
    }
}

// The end of the initializer that starts at `from`: the next ',' outside
// brackets, or the end of the line. With `beforeNextName`, also a variable
// outside brackets right after a complete value: in an Enum list that can
// only be the next name with its comma missing.
size_t InitializerEnd(Tokens tokens, size_t from, bool beforeNextName = false) {
    int64_t depth = 0;
    for (size_t i = from;; ++i) {
        switch (TokenAt(tokens, i).kind) {
            case TokenKind::EndOfLine: return i;
            case TokenKind::VariableName:
                if (beforeNextName && depth <= 0 && i > from && EndsValue(TokenAt(tokens, i - 1))) return i;
                break;
            case TokenKind::LeftParen:
            case TokenKind::LeftBracket: ++depth; break;
            case TokenKind::RightParen:
            case TokenKind::RightBracket: --depth; break;
            case TokenKind::Comma:
                if (depth <= 0) return i;
                break;
            default: break;
        }
    }
}

class Declaration {
public:
    Declaration(Interpreter& interp, Tokens tokens, ExpressionSource& source)
        : interp_(interp), variables_(interp.Vars()), tokens_(tokens), source_(source) {}
    bool Run();

private:
    const Token& Current() const { return TokenAt(tokens_, position_); }
    bool Fail(int32_t messageId, int64_t column) {
        interp_.RaiseError(messageId, column);
        return false;
    }

    bool ReadKeywords();
    bool DeclareVariable(const Token& variable);
    bool DeclareConst(const Token& variable);
    bool DeclareStatic(const Token& variable);
    bool RunEnum();
    bool ReadDimensionsInto(Variant& target, bool preserve, bool& given);
    bool Initialize(VariableRecord& record, const Text& name, bool resetFirst, bool checkSelfReference);
    bool CheckNoSelfReference(const Text& name);
    void SkipInitializer();

    Interpreter& interp_;
    Variables& variables_;
    Tokens tokens_;
    ExpressionSource& source_;  // the initializers' expressions
    size_t position_ = 0;
    int64_t firstKeyword_ = Keyword::None;
    DeclarationKind kind_ = DeclarationKind::Variable;
    LookupMode mode_ = LookupMode::Any;
};

bool Declaration::Run() {
    if (!ReadKeywords()) return false;
    if (kind_ == DeclarationKind::Enum) return RunEnum();
    for (;;) {
        const Token& variable = Current();
        if (variable.kind != TokenKind::VariableName) return Fail(kMsgBadDeclarationList, variable.column);
        ++position_;
        bool declared = kind_ == DeclarationKind::Const    ? DeclareConst(variable)
                        : kind_ == DeclarationKind::Static ? DeclareStatic(variable)
                                                           : DeclareVariable(variable);
        if (!declared) return false;
        const Token& next = Current();
        if (next.kind == TokenKind::EndOfLine) return true;
        if (next.kind != TokenKind::Comma) return Fail(kMsgBadDeclarationList, next.column);
        ++position_;
    }
}

// The first keyword picks the lookup mode, a second one may turn the
// statement into Const, Static or Enum. A keyword that fits no form is left
// for the variable check, which reports it (127).
bool Declaration::ReadKeywords() {
    firstKeyword_ = TokenAt(tokens_, 0).integer;
    position_ = 1;
    switch (firstKeyword_) {
        case Keyword::Local: mode_ = LookupMode::Current; break;
        case Keyword::Global: mode_ = LookupMode::Global; break;
        case Keyword::Const: kind_ = DeclarationKind::Const; break;
        case Keyword::Static: kind_ = DeclarationKind::Static; mode_ = LookupMode::Current; break;
        case Keyword::Enum: kind_ = DeclarationKind::Enum; break;
        default: break;  // Dim, ReDim: mode any
    }
    const Token& second = Current();
    if (second.kind != TokenKind::Keyword) return true;
    int64_t id = second.integer;
    switch (firstKeyword_) {
        case Keyword::Dim:
        case Keyword::Local:
        case Keyword::Global:
            if (id == Keyword::Static && firstKeyword_ == Keyword::Dim) return Fail(kMsgBadExpression, second.column);
            if (id == Keyword::Const) kind_ = DeclarationKind::Const;
            else if (id == Keyword::Static) kind_ = DeclarationKind::Static;
            else if (id == Keyword::Enum) kind_ = DeclarationKind::Enum;
            else return true;
            break;
        case Keyword::Const:
            if (id != Keyword::Enum) return true;
            kind_ = DeclarationKind::Enum;
            break;
        case Keyword::Static:
            if (id == Keyword::Dim) return Fail(kMsgBadExpression, second.column);
            if (id != Keyword::Local && id != Keyword::Global) return Fail(kMsgBadDeclarationList, second.column);
            mode_ = id == Keyword::Global ? LookupMode::Global : LookupMode::Current;
            break;
        default: return true;  // ReDim; Enum reads its own Step
    }
    ++position_;
    return true;
}

// Dim, Local, Global and ReDim of one variable.
bool Declaration::DeclareVariable(const Token& variable) {
    const Text& name = variable.text;
    bool redim = firstKeyword_ == Keyword::ReDim;
    VariableRecord* record = variables_.FindVariable(name.view(), mode_);
    bool existed = record != nullptr;
    if (record) {
        if (record->Is(VariableFlag::Const)) return Fail(kMsgConstRedeclared, variable.column);
        if (record->Is(VariableFlag::Static) && !redim) return Fail(kMsgStaticRedeclared, variable.column);
    } else {
        if (redim) return Fail(kMsgUndeclared, variable.column);
        record = &variables_.DeclareVariable(name, Variant(Text()), 0, mode_);
    }
    bool parameterHere = existed && firstKeyword_ == Keyword::Local && record->Is(VariableFlag::Parameter);
    if (firstKeyword_ == Keyword::Global && variables_.InCall()) {
        const VariableRecord* local = variables_.CurrentLocal()->Find(name.view());
        parameterHere = local && local->Is(VariableFlag::Parameter);
    }
    if (parameterHere) return Fail(kMsgParameterRedeclared, variable.column);
    if (redim && !record->Value().AsArray()) return Fail(kMsgReDimNotArray, variable.column);

    bool dimensioned = false;
    if (!ReadDimensionsInto(record->Value(), redim, dimensioned)) return false;
    // A new shape from Dim/Local/Global is kept; anything else that existed
    // starts again from the empty String before its initializer.
    bool resetFirst = existed && !(dimensioned && !redim);
    return Initialize(*record, name, resetFirst, interp_.Options().mustDeclareVars);
}

bool Declaration::DeclareConst(const Token& variable) {
    const Text& name = variable.text;
    if (VariableRecord* existing = variables_.FindVariable(name.view(), mode_)) {
        return Fail(existing->Is(VariableFlag::Const) ? kMsgConstRedeclared : kMsgConstOfVariable, variable.column);
    }
    VariableRecord& record = variables_.DeclareVariable(name, Variant(Text()), VariableFlag::Const, mode_);
    bool dimensioned = false;
    if (!ReadDimensionsInto(record.Value(), false, dimensioned)) return false;
    if (Current().kind != TokenKind::Equal) return Fail(kMsgNotAnAssignment, Current().column);
    return Initialize(record, name, false, true);
}

// The storage of a Static variable lives in the statics table under
// "line.NAME"; the variable itself is an alias to it. Only the first
// execution of the statement dimensions and initializes that storage.
bool Declaration::DeclareStatic(const Token& variable) {
    const Text& name = variable.text;
    LookupMode target = mode_ == LookupMode::Global ? LookupMode::Global : LookupMode::Current;
    if (variables_.FindVariable(name.view(), target)) return Fail(kMsgStaticExists, variable.column);

    Text key = Text::FromUtf8(std::to_string(interp_.CurrentLine()) + ".");
    key.Append(name);
    VariableRecord* storage = variables_.FindVariable(key.view(), LookupMode::Statics);
    bool firstTime = storage == nullptr;
    if (firstTime) storage = &variables_.DeclareVariable(key, Variant(Text()), 0, LookupMode::Statics);
    VariableRecord& alias = variables_.MakeAlias(name, ValueRef(storage->value), VariableFlag::Static, target);
    if (!firstTime) {
        SkipInitializer();
        return true;
    }
    bool dimensioned = false;
    if (!ReadDimensionsInto(alias.Value(), false, dimensioned)) return false;
    return Initialize(alias, name, false, true);
}

// Enum [Step [+|-|*]n] $A [= expr], $B, ...: Const variables counting up
// from 0 (from 1 when multiplying).
bool Declaration::RunEnum() {
    TokenKind stepOperator = TokenKind::Plus;
    Variant step, running;
    step.SetInt32(1);
    if (Current().IsKeyword(Keyword::Step)) {
        ++position_;
        TokenKind kind = Current().kind;
        if (kind == TokenKind::Plus || kind == TokenKind::Minus || kind == TokenKind::Multiply) {
            stepOperator = kind;
            ++position_;
        }
        if (Current().kind != TokenKind::Int32Literal) return Fail(kMsgBadEnum, Current().column);
        step.SetInt32(Current().Int32());
        ++position_;
    }
    running.SetInt32(stepOperator == TokenKind::Multiply ? 1 : 0);
    for (;;) {
        const Token& variable = Current();
        if (variable.kind != TokenKind::VariableName) return Fail(kMsgBadEnum, variable.column);
        ++position_;
        if (Current().kind == TokenKind::Equal) {
            ++position_;
            size_t end = InitializerEnd(tokens_, position_, true);
            if (!EvaluateExpression(interp_, tokens_, position_, running, end)) return false;
        }
        if (variables_.FindVariable(variable.text.view(), mode_)) return Fail(kMsgAssignToConst, variable.column);
        variables_.DeclareVariable(variable.text, running, VariableFlag::Const, mode_);
        if (stepOperator == TokenKind::Plus) Add(running, step);
        else if (stepOperator == TokenKind::Minus) Subtract(running, step);
        else Multiply(running, step);

        const Token& next = Current();
        if (next.kind == TokenKind::EndOfLine) return true;
        if (next.kind != TokenKind::Comma) return Fail(kMsgBadEnum, next.column);
        ++position_;
    }
}

// An optional dimension list after the variable; `given` tells whether there was one.
bool Declaration::ReadDimensionsInto(Variant& target, bool preserve, bool& given) {
    given = Current().kind == TokenKind::LeftBracket;
    if (!given) return true;
    int64_t column = Current().column;
    DimensionList dimensions;
    if (!ReadDimensions(interp_, tokens_, position_, dimensions)) return false;
    size_t literal = Current().kind == TokenKind::Equal ? position_ + 1 : position_;
    if (!SizeEmptyPairsFromLiteral(interp_, tokens_, literal, dimensions)) return false;
    return DimensionArray(interp_, target, dimensions, preserve, column);
}

// The optional "= initializer": an array literal for an Array, an expression
// for anything else. The value is stored directly, past any Const flag.
bool Declaration::Initialize(VariableRecord& record, const Text& name, bool resetFirst, bool checkSelfReference) {
    if (Current().kind != TokenKind::Equal) return true;
    if (resetFirst) record.Value().SetText(Text());
    ++position_;
    const Token& initializer = Current();
    if (initializer.kind == TokenKind::LeftBracket) {
        if (firstKeyword_ == Keyword::ReDim) return Fail(kMsgReDimLiteral, initializer.column);
        if (!record.Value().AsArray()) return Fail(kMsgNotAnArray, initializer.column);
        return ReadArrayLiteral(interp_, tokens_, position_, record);
    }
    if (record.Value().AsArray()) return Fail(kMsgMissingDimensions, initializer.column);
    if (checkSelfReference && !CheckNoSelfReference(name)) return false;
    Variant value;
    if (!source_.Evaluate(interp_, tokens_, position_, value)) return false;
    record.Value() = std::move(value);
    return true;
}

// The initializer, up to the next ',' outside brackets, must not read the
// variable it initializes.
bool Declaration::CheckNoSelfReference(const Text& name) {
    size_t end = InitializerEnd(tokens_, position_);
    for (size_t i = position_; i < end; ++i) {
        const Token& token = TokenAt(tokens_, i);
        if (token.kind == TokenKind::VariableName && token.text == name)
            return Fail(kMsgSelfInitialisation, token.column);
    }
    return true;
}

// Later executions of a Static statement pass over its dimensions and
// initializer without evaluating them.
void Declaration::SkipInitializer() { position_ = InitializerEnd(tokens_, position_); }

}  // namespace

bool IsDeclarationKeyword(int64_t id) noexcept {
    switch (id) {
        case Keyword::Dim:
        case Keyword::ReDim:
        case Keyword::Local:
        case Keyword::Global:
        case Keyword::Const:
        case Keyword::Static:
        case Keyword::Enum: return true;
        default: return false;
    }
}

bool ExecuteDeclaration(Interpreter& interp, Tokens tokens) {
    ExpressionSource fromTokens;
    return ExecuteDeclaration(interp, tokens, fromTokens);
}

bool ExecuteDeclaration(Interpreter& interp, Tokens tokens, ExpressionSource& source) {
    Declaration declaration(interp, tokens, source);
    return declaration.Run();
}

}  // namespace korvex
