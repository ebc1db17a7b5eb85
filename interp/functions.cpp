// The function table, Func headers, calls, Return and EndFunc.
#include "interp/functions.h"

#include <utility>

#include "host/error_report.h"
#include "interp/array_syntax.h"
#include "interp/evaluator.h"
#include "interp/interpreter.h"
#include "source/keyword_table.h"
#include "value/variant_ops.h"

namespace korvex {

const FunctionRecord* FunctionTable::Find(std::u16string_view upperName) const {
    auto found = index_.find(upperName);
    return found == index_.end() ? nullptr : &records_[found->second];
}

const FunctionRecord* FunctionTable::FindAnyCase(std::u16string_view name) const {
    std::u16string upper(name);
    for (char16_t& unit : upper) {
        if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
    }
    return Find(upper);
}

bool FunctionTable::Add(FunctionRecord record) {
    if (Find(record.name.view())) return false;
    records_.push_back(std::move(record));
    // The view stays valid: a Text keeps its units where they are when the record moves.
    index_.emplace(records_.back().name.view(), records_.size() - 1);
    return true;
}

void FunctionTable::Clear() {
    index_.clear();
    records_.clear();
}

namespace {

// One parameter of a Func header.
struct Parameter {
    const Token* name = nullptr;
    bool byRef = false;
    bool isConst = false;
    size_t defaultAt = 0;  // the first token of the default value (its sign or literal); 0: none

    uint32_t Flags() const { return VariableFlag::Parameter | (isConst ? uint32_t{VariableFlag::Const} : 0u); }
};

// Walks the parameters of a Func line. BuildFunctionTable reads each header
// once with every check; a call reads it again, trusting it.
class HeaderReader {
public:
    explicit HeaderReader(Tokens tokens) : tokens_(tokens) {}

    // The message id of what is wrong after `Func name`, or 0; leaves the
    // position at the '(' of the parameter list.
    int32_t ReadName() {
        if (TokenAt(tokens_, 1).kind != TokenKind::UserFunctionName) return kMsgBadFunc;
        if (TokenAt(tokens_, 2).kind != TokenKind::LeftParen) return kMsgBadFunc;
        position_ = 3;
        if (TokenAt(tokens_, position_).kind == TokenKind::RightParen) finished_ = true;
        return 0;
    }
    bool Finished() const { return finished_; }
    // The position after the ')' once Finished().
    size_t Position() const { return position_ + 1; }

    // Reads the next parameter into `parameter`; the message id of what is
    // wrong, or 0.
    int32_t Next(Parameter& parameter) {
        parameter = Parameter{};
        for (;; ++position_) {
            const Token& token = Current();
            if (token.IsKeyword(Keyword::ByRef)) parameter.byRef = true;
            else if (token.IsKeyword(Keyword::Const)) parameter.isConst = true;
            else if (token.kind == TokenKind::Keyword) return kMsgBadFunc;
            else break;
        }
        if (Current().kind != TokenKind::VariableName) return kMsgBadParameter;
        parameter.name = &Current();
        ++position_;
        if (Current().kind == TokenKind::Equal) {
            if (parameter.byRef) return kMsgBadFunc;
            parameter.defaultAt = ++position_;
            if (Current().kind == TokenKind::Plus || Current().kind == TokenKind::Minus) ++position_;
            if (!IsLiteral(Current())) return kMsgBadFunc;
            ++position_;
        }
        if (Current().kind == TokenKind::RightParen) {
            finished_ = true;
            return 0;
        }
        if (Current().kind != TokenKind::Comma) return kMsgBadFunc;
        ++position_;
        return Current().kind == TokenKind::RightParen ? kMsgBadParameter : 0;
    }

private:
    const Token& Current() const { return TokenAt(tokens_, position_); }

    Tokens tokens_;
    size_t position_ = 0;
    bool finished_ = false;
};

// The value of a parameter's default: its literal, negated after a '-'.
Variant DefaultValue(Tokens header, size_t at) {
    bool negate = header[at].kind == TokenKind::Minus;
    if (header[at].kind == TokenKind::Plus || negate) ++at;
    const Token& literal = header[at];
    Variant value;
    switch (literal.kind) {
        case TokenKind::Int32Literal: value.SetInt32(literal.Int32()); break;
        case TokenKind::Int64Literal: value.SetInt64(literal.integer); break;
        case TokenKind::DoubleLiteral: value.SetDouble(literal.real); break;
        case TokenKind::StringLiteral: value.SetText(literal.text); break;
        default:
            if (literal.integer == Keyword::True || literal.integer == Keyword::False)
                value.SetBool(literal.integer == Keyword::True);
            else
                value.SetKeyword(literal.integer == Keyword::Null ? KeywordRecord::Null() : KeywordRecord::Default());
            break;
    }
    if (negate) Negate(value);
    return value;
}

class TableBuilder {
public:
    TableBuilder(const TokenCache& tokens, FunctionTable& table, ErrorReporter& reporter)
        : tokens_(tokens), table_(table), reporter_(reporter) {}

    bool Run() {
        table_.Clear();
        for (size_t line = 1; line <= tokens_.LineCount(); ++line) {
            const TokenList& tokens = tokens_.Line(line);
            if (!tokens.empty() && tokens[0].IsKeyword(Keyword::Func) && !Collect(line, tokens)) return false;
        }
        return true;
    }

private:
    bool Fail(size_t line, int32_t message, int64_t column = -1) {
        reporter_.SetCurrentLine(static_cast<int64_t>(line));
        reporter_.ReportRuntimeError(message, column);
        return false;
    }

    bool Collect(size_t line, Tokens tokens) {
        HeaderReader header(tokens);
        if (int32_t error = header.ReadName()) return Fail(line, error);
        FunctionRecord record;
        record.name = tokens[1].text;
        if (table_.Find(record.name.view())) return Fail(line, kMsgDuplicateFunction);
        bool defaults = false;
        while (!header.Finished()) {
            Parameter parameter;
            if (int32_t error = header.Next(parameter)) return Fail(line, error);
            for (size_t earlier = 3; &tokens[earlier] < parameter.name; ++earlier) {
                if (tokens[earlier].kind == TokenKind::VariableName && tokens[earlier].text == parameter.name->text)
                    return Fail(line, kMsgParameterTwice);
            }
            if (parameter.defaultAt == 0 && defaults) return Fail(line, kMsgBadFunc);
            if (parameter.defaultAt != 0 && !defaults) {
                defaults = true;
                record.requiredCount = record.parameterCount;
            }
            ++record.parameterCount;
        }
        if (!defaults) record.requiredCount = record.parameterCount;
        const Token& after = TokenAt(tokens, header.Position());
        if (after.kind != TokenKind::EndOfLine) return Fail(line, kMsgExtraText, after.column);
        record.funcLine = line;
        record.endLine = FindEndFunc(line);
        if (record.endLine == 0) return Fail(line, kMsgFuncWithoutEndFunc);
        table_.Add(std::move(record));
        return true;
    }

    // The EndFunc that ends the Func at `line`; 0 when another Func or the
    // end of the script comes first.
    size_t FindEndFunc(size_t line) const {
        for (size_t i = line + 1; i <= tokens_.LineCount(); ++i) {
            const Token& first = TokenAt(tokens_.Line(i), 0);
            if (first.IsKeyword(Keyword::EndFunc)) return i;
            if (first.IsKeyword(Keyword::Func)) return 0;
        }
        return 0;
    }

    const TokenCache& tokens_;
    FunctionTable& table_;
    ErrorReporter& reporter_;
};

// What a call changes in the interpreter and puts back when the body ends,
// whichever way: the caller's open blocks, its line, its call frame, its
// local scope (pushed by the caller, with the parameters in it), its With
// block, its @NumParams, its expression nesting and its wait.
class CallLevel {
public:
    // `passErrors`: the caller receives what the function set with SetError
    // and SetExtended (the host's calls leave the interrupted code alone).
    CallLevel(Interpreter& interp, int32_t argumentCount, bool passErrors)
        : interp_(interp),
          passErrors_(passErrors),
          line_(interp.CurrentLine()),
          blockBase_(interp.Blocks().EnterLevel()),
          with_(std::exchange(interp.WithObject(), Variant(Text()))),
          withLine_(std::exchange(interp.WithLine(), 0)),
          numParams_(std::exchange(interp.NumParams(), argumentCount)),
          nesting_(std::exchange(interp.ExpressionNesting(), 0)),
          wait_(std::exchange(interp.Run().wait, RunState::Wait{})) {
        interp.PushFrame();
    }
    ~CallLevel() {
        interp_.Blocks().LeaveLevel(blockBase_);
        interp_.SetCurrentLine(line_);
        PopFrame();
        interp_.Vars().PopScope();
        interp_.WithObject() = std::move(with_);
        interp_.WithLine() = withLine_;
        interp_.NumParams() = numParams_;
        interp_.ExpressionNesting() = nesting_;
        interp_.Run().wait = wait_;
    }
    CallLevel(const CallLevel&) = delete;
    CallLevel& operator=(const CallLevel&) = delete;

    // Runs the body; the frame's return value, or Int32 0 without one, goes
    // to `result`.
    bool Run(const FunctionRecord& function, Variant* result) {
        bool ran = RunLoop(interp_, function.funcLine + 1);
        CallFrame& frame = interp_.TopFrame();
        if (result) *result = frame.returnSet ? std::move(frame.returnValue) : Variant();
        return ran;
    }

private:
    // Only what the function set with SetError and SetExtended reaches the
    // caller; failures of built-ins inside it do not.
    void PopFrame() {
        CallFrame& callee = interp_.TopFrame();
        int32_t error = callee.errorSetByScript ? callee.error : 0;
        Variant extended = callee.extendedSetByScript ? std::move(callee.extended) : Variant();
        interp_.PopFrame();
        if (!passErrors_) return;
        CallFrame& caller = interp_.TopFrame();
        caller.error = error;
        caller.extended = std::move(extended);
        caller.errorSetByScript = false;
        caller.extendedSetByScript = false;
    }

    Interpreter& interp_;
    bool passErrors_;
    size_t line_;
    size_t blockBase_;
    Variant with_;
    size_t withLine_;
    int32_t numParams_;
    int nesting_;
    RunState::Wait wait_;
};

// The arguments of one call, bound to the header's parameters.
class ArgumentBinder {
public:
    ArgumentBinder(Interpreter& interp, Tokens call, const FunctionRecord& function)
        : interp_(interp),
          call_(call),
          header_(interp.TokenLines()->Line(function.funcLine)),
          lease_(interp.Scratch()) {}

    // Reads the argument list "( ... )" at `position` and leaves `position`
    // after it.
    bool Read(size_t& position) {
        const Token& open = TokenAt(call_, position);
        if (open.kind != TokenKind::LeftParen) return Fail(kMsgBadCall, open.column);
        size_t close = FindClosingParen(call_, position);
        if (TokenAt(call_, close).kind != TokenKind::RightParen) return Fail(kMsgBadCall, TokenAt(call_, close).column);
        HeaderReader header(header_);
        header.ReadName();
        ArgumentList& values = lease_.List();
        for (++position; position < close;) {
            Parameter parameter;
            if (!header.Finished()) header.Next(parameter);
            values.emplace_back();
            const Token& first = TokenAt(call_, position);
            bool bound = parameter.byRef && first.kind == TokenKind::VariableName
                             ? BindReference(position, parameter)
                             : first.kind != TokenKind::Comma &&
                                   EvaluateExpression(interp_, call_, position, values.back(), close);
            if (!bound) return first.kind == TokenKind::Comma ? Fail(kMsgBadCall, first.column) : false;
            const Token& separator = TokenAt(call_, position);
            if (position == close) break;
            if (separator.kind != TokenKind::Comma || position + 1 == close)
                return Fail(kMsgBadCall, position + 1 == close ? TokenAt(call_, close).column : separator.column);
            ++position;
        }
        position = close + 1;
        return true;
    }

    int32_t Count() { return static_cast<int32_t>(lease_.List().size()); }

    // Declares the parameters in the new local scope: an alias for each
    // argument bound by reference, a copy for each one by value, and the
    // default of each optional parameter left out.
    void Declare() {
        HeaderReader header(header_);
        header.ReadName();
        ArgumentList& values = lease_.List();
        for (size_t i = 0; !header.Finished(); ++i) {
            Parameter parameter;
            header.Next(parameter);
            uint32_t flags = parameter.Flags();
            Variables& variables = interp_.Vars();
            if (i < references_.size() && references_[i])
                variables.MakeAlias(parameter.name->text, std::move(references_[i]), flags, LookupMode::Current);
            else if (i < values.size())
                variables.DeclareVariable(parameter.name->text, values[i], flags, LookupMode::Current);
            else if (parameter.defaultAt != 0)
                variables.DeclareVariable(parameter.name->text, DefaultValue(header_, parameter.defaultAt), flags,
                                          LookupMode::Current);
        }
    }

private:
    bool Fail(int32_t messageId, int64_t column) {
        interp_.RaiseError(messageId, column);
        return false;
    }

    // A ByRef parameter given a variable (or one of its elements) refers to
    // its storage; nothing else may follow it in the argument.
    bool BindReference(size_t& position, const Parameter& parameter) {
        const Token& name = TokenAt(call_, position);
        VariableRecord* record = interp_.Vars().FindVariable(name.text);
        if (!record) return Fail(kMsgUndeclared, name.column);
        if (record->Is(VariableFlag::Const) && !parameter.isConst) return Fail(kMsgConstByRef, name.column);
        ++position;
        ValueRef reference(record->Value());
        const Token& bracket = TokenAt(call_, position);
        if (bracket.kind == TokenKind::LeftBracket && record->Value().AsArray()) {
            SubscriptList subscripts;
            if (!ReadSubscripts(interp_, call_, position, subscripts)) return false;
            ArrayValue* array = record->Value().AsArray();  // looked at again: the subscripts ran code
            reference = array ? array->ElementReference(subscripts.View()) : ValueRef();
            if (!reference) return Fail(kMsgBadSubscript, bracket.column);
        }
        TokenKind after = TokenAt(call_, position).kind;
        if (after != TokenKind::Comma && after != TokenKind::RightParen) return Fail(kMsgBadCall, TokenAt(call_, position).column);
        size_t index = lease_.List().size() - 1;
        if (references_.size() <= index) references_.resize(index + 1);
        references_[index] = std::move(reference);
        return true;
    }

    Interpreter& interp_;
    Tokens call_;
    Tokens header_;
    ArgumentLease lease_;
    std::vector<ValueRef> references_;  // by argument index; only as long as needed
};

}  // namespace

bool BuildFunctionTable(const TokenCache& tokens, FunctionTable& table, ErrorReporter& reporter) {
    return TableBuilder(tokens, table, reporter).Run();
}

bool CallUserFunction(Interpreter& interp, Tokens tokens, size_t& position, Variant& result) {
    const Token& name = TokenAt(tokens, position);
    const FunctionRecord* function = interp.Functions().Find(name.text.view());
    if (!function) return CallResolvedFunction(interp, tokens, position, result);
    ++position;
    ArgumentBinder arguments(interp, tokens, *function);
    if (!arguments.Read(position)) return false;
    if (arguments.Count() < function->requiredCount || arguments.Count() > function->parameterCount) {
        interp.RaiseError(kMsgWrongArgumentCount, name.column);
        return false;
    }
    if (NestingLimitReached(interp, name.column)) return false;
    interp.Vars().PushScope();
    arguments.Declare();
    CallLevel level(interp, arguments.Count(), true);
    return level.Run(*function, &result) && !interp.Stopping();
}

bool CallEventFunction(Interpreter& interp, const FunctionRecord& function, Variant* result) {
    if (NestingLimitReached(interp, -1)) return false;
    interp.Vars().PushScope();
    // No arguments: the optional parameters get their defaults.
    Tokens header = interp.TokenLines()->Line(function.funcLine);
    HeaderReader reader(header);
    reader.ReadName();
    while (!reader.Finished()) {
        Parameter parameter;
        reader.Next(parameter);
        if (parameter.defaultAt != 0)
            interp.Vars().DeclareVariable(parameter.name->text, DefaultValue(header, parameter.defaultAt),
                                          parameter.Flags(), LookupMode::Current);
    }
    CallLevel level(interp, 0, false);
    return level.Run(function, result);
}

bool ExecuteReturn(Interpreter& interp, Tokens tokens) {
    if (interp.FrameCount() <= 1) {
        interp.RaiseError(kMsgBadKeyword, TokenAt(tokens, 0).column);
        return false;
    }
    size_t position = 1;
    if (TokenAt(tokens, position).kind != TokenKind::EndOfLine) {
        Variant value;
        if (!EvaluateExpression(interp, tokens, position, value)) return false;
        const Token& end = TokenAt(tokens, position);
        if (end.kind != TokenKind::EndOfLine) {
            interp.RaiseError(kMsgExtraText, end.column);
            return false;
        }
        // Set only now: the expression may have called functions with frames of their own.
        CallFrame& frame = interp.TopFrame();
        frame.returnValue = std::move(value);
        frame.returnSet = true;
    }
    interp.Run().returnFlag = true;
    return true;
}

bool ExecuteEndFunc(Interpreter& interp) {
    interp.Run().returnFlag = true;
    return true;
}

bool SkipFunctionDefinition(Interpreter& interp, Tokens tokens, size_t& nextLine) {
    const FunctionRecord* function = interp.Functions().Find(TokenAt(tokens, 1).text.view());
    if (!function) {
        interp.RaiseError(kMsgBadFunc, -1);
        return false;
    }
    nextLine = function->endLine + 1;
    return true;
}

}  // namespace korvex
