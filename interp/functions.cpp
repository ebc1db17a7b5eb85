// The function table, Func headers, calls, Return and EndFunc.
#include "interp/functions.h"

#include <utility>

#include "interp/array_syntax.h"
#include "interp/evaluator.h"
#include "interp/interpreter.h"
#include "source/diagnostics.h"
#include "source/keyword_table.h"
#include "source/message_ids.h"
#include "value/variant_ops.h"

namespace korvex {

// The index maps an upper-case name to the record's position in records_, so a lookup stays valid
// while records_ grows; null when the name is absent.
const FunctionRecord* FunctionTable::Find(std::u16string_view upperName) const {
    auto found = index_.find(upperName);
    return found == index_.end() ? nullptr : &records_[found->second];
}

// Upper-cases a name of any case first, so "myfunc" and "MYFUNC" find the same record.
const FunctionRecord* FunctionTable::FindAnyCase(std::u16string_view name) const {
    return Find(AsciiUpper(name).view());
}

// A small cache in front of Find, keyed by where the name token keeps its characters, so a call
// site that runs again skips the map lookup. Names that are not found are never cached, so each
// call of a plug-in or unknown name does the full lookup again.
const FunctionRecord* FunctionTable::FindCallee(const Text& upperName) {
    const char16_t* storage = upperName.data();
    // The slot is the storage address shifted right by 4 bits, modulo the cache size; two names
    // that meet in one slot simply overwrite each other.
    CachedCallee& entry = callees_[(reinterpret_cast<uintptr_t>(storage) >> 4) % kCalleeCacheSize];
    // A hit needs both a filled slot and a cached name whose storage is the very storage of this
    // token; the same spelling held elsewhere misses.
    if (entry.function && entry.name.data() == storage) return entry.function;
    const FunctionRecord* function = Find(upperName.view());
    if (function) entry = CachedCallee{upperName, function};
    return function;
}

// A duplicate name returns false and changes nothing. Otherwise the cache is emptied before the
// push, because a reallocation of records_ would leave cached record pointers dangling.
bool FunctionTable::Add(FunctionRecord record) {
    if (Find(record.name.view())) return false;
    callees_.assign(kCalleeCacheSize, CachedCallee{});  // the records may move
    records_.push_back(std::move(record));
    // The view stays valid: a Text keeps its units where they are when the record moves.
    index_.emplace(records_.back().name.view(), records_.size() - 1);
    return true;
}

// Empties all three structures; TableBuilder calls this before each rebuild.
void FunctionTable::Clear() {
    callees_.assign(kCalleeCacheSize, CachedCallee{});
    index_.clear();
    records_.clear();
}

namespace {

// One parameter of a Func header.
struct Parameter {
    // Points into the header line's tokens, and is only valid while that line lives.
    const Token* name = nullptr;
    bool byRef = false;
    bool isConst = false;
    // Zero can serve as "none" because a parameter's first token is never before position 3.
    size_t defaultAt = 0;  // the first token of the default value (its sign or literal); 0: none
};

// Walks the parameters of a Func line, with every check.
class HeaderReader {
public:
    explicit HeaderReader(Tokens tokens) : tokens_(tokens) {}

    // The message id of what is wrong after `Func name`, or 0; leaves the
    // position at the '(' of the parameter list.
    int32_t ReadName() {
        // Token 0 is Func, token 1 must be the function's name and token 2 must be '('; the
        // parameters start at 3.
        if (TokenAt(tokens_, 1).kind != TokenKind::UserFunctionName) return kMsgBadFunc;
        if (TokenAt(tokens_, 2).kind != TokenKind::LeftParen) return kMsgBadFunc;
        position_ = 3;
        // For "Func f()" the list is finished at once, and Position() gives 4, the token after
        // ')'.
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
        // Any number of ByRef and Const keywords may come first, in any order; any other keyword
        // there is a bad header.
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
        // A default must be one literal with at most one sign, as in "$n = -5"; a ByRef parameter
        // takes no default. Running off the line is harmless, because TokenAt then yields the
        // end-of-line token, which fails these checks.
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
        // A comma directly before ')' is a missing parameter, as in "Func f($a, )".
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
    // Relies on HeaderReader having checked the shape: an optional sign, then one literal. A '+'
    // is skipped with no effect; a '-' applies Negate after the literal is read, so "-5" gives
    // Int32 -5.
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
            // A keyword literal keeps its keyword in `integer`: True and False become Bool, and
            // the others become the Null or Default keyword value.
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
    TableBuilder(const TokenCache& tokens, FunctionTable& table, DiagnosticSink& diagnostics)
        : tokens_(tokens), table_(table), diagnostics_(diagnostics) {}

    // Lines are numbered from 1. Only lines that begin with Func are read, and the first bad
    // header stops the build, leaving the table with the functions collected before it.
    bool Run() {
        table_.Clear();
        for (size_t line = 1; line <= tokens_.LineCount(); ++line) {
            const TokenList& tokens = tokens_.Line(line);
            if (!tokens.empty() && tokens[0].IsKeyword(Keyword::Func) && !Collect(line, tokens)) return false;
        }
        return true;
    }

private:
    // The diagnostic carries the line and, when known, the column; -1 is used when there is no
    // column.
    bool Fail(size_t line, int32_t message, int64_t column = -1) {
        diagnostics_.Report(Diagnostic::Runtime(message, static_cast<int64_t>(line), column));
        return false;
    }

    bool Collect(size_t line, Tokens tokens) {
        HeaderReader header(tokens);
        if (int32_t error = header.ReadName()) return Fail(line, error);
        FunctionRecord record;
        record.name = tokens[1].text;
        // Compares the name with functions collected from earlier lines.
        if (table_.Find(record.name.view())) return Fail(line, kMsgDuplicateFunction);
        bool defaults = false;
        while (!header.Finished()) {
            Parameter parameter;
            if (int32_t error = header.Next(parameter)) return Fail(line, error);
            // Compares the new parameter's name with each variable-name token before it in the
            // header, found by pointer order, so "Func f($a, $b, $a)" fails at the third
            // parameter. Default literals are never variable names, so they cannot match.
            for (size_t earlier = 3; &tokens[earlier] < parameter.name; ++earlier) {
                if (tokens[earlier].kind == TokenKind::VariableName && tokens[earlier].text == parameter.name->text)
                    return Fail(line, kMsgParameterTwice);
            }
            // Once one parameter has a default, every later one must have one. For "($a, $b = 1,
            // $c = 2)" requiredCount becomes 1 and parameterCount becomes 3.
            if (parameter.defaultAt == 0 && defaults) return Fail(line, kMsgBadFunc);
            if (parameter.defaultAt != 0 && !defaults) {
                defaults = true;
                record.requiredCount = record.parameterCount;
            }
            ++record.parameterCount;
            FunctionParameter& kept = record.parameters.emplace_back();
            kept.name = parameter.name->text;
            kept.byRef = parameter.byRef;
            kept.isConst = parameter.isConst;
            kept.hasDefault = parameter.defaultAt != 0;
            if (kept.hasDefault) kept.defaultValue = DefaultValue(tokens, parameter.defaultAt);
            bool added = false;
            // Registers each parameter name in the record's variable layout, in parameter order;
            // DeclareParameters later fills slot i for parameter i.
            record.layout->Add(kept.name, added);
        }
        // Without any default, every parameter is required.
        if (!defaults) record.requiredCount = record.parameterCount;
        const Token& after = TokenAt(tokens, header.Position());
        // Anything after the closing ')' is extra text, reported at its own column.
        if (after.kind != TokenKind::EndOfLine) return Fail(line, kMsgExtraText, after.column);
        record.funcLine = line;
        // A Func with no EndFunc before the next Func or the end of the script is an error, so a
        // record always has a real endLine.
        record.endLine = FindEndFunc(line);
        if (record.endLine == 0) return Fail(line, kMsgFuncWithoutEndFunc);
        // Add cannot refuse here, because duplicates were already rejected above.
        table_.Add(std::move(record));
        return true;
    }

    // The EndFunc that ends the Func at `line`; 0 when another Func or the
    // end of the script comes first.
    size_t FindEndFunc(size_t line) const {
        // The search begins on the line after the header, so "Func" nested before the matching
        // EndFunc ends it with 0.
        for (size_t i = line + 1; i <= tokens_.LineCount(); ++i) {
            const Token& first = TokenAt(tokens_.Line(i), 0);
            if (first.IsKeyword(Keyword::EndFunc)) return i;
            if (first.IsKeyword(Keyword::Func)) return 0;
        }
        return 0;
    }

    const TokenCache& tokens_;
    FunctionTable& table_;
    DiagnosticSink& diagnostics_;
};

// Runs the body at the level just entered and leaves it; the frame's return
// value, or Int32 0 without one, goes to `result`.
bool RunBody(Interpreter& interp, const FunctionRecord& function, Variant* result) {
    // The body starts on the line after the header.
    bool ran = RunLoop(interp, function.funcLine + 1);
    CallFrame& frame = interp.TopFrame();
    // The return value is taken before LeaveLevel, because after leaving, TopFrame is the caller's
    // frame. A null `result` drops the value, as event calls may ask.
    if (result) *result = frame.returnSet ? std::move(frame.returnValue) : Variant();
    interp.LeaveLevel();
    return ran;
}

// Fills the parameter slots of the frame just pushed: an alias for each
// argument bound by reference, the value of each one by value, and the
// default of each optional parameter left out.
void DeclareParameters(Interpreter& interp, const FunctionRecord& function, std::span<Variant> values,
                       std::span<ValueRef> references) {
    Variables& variables = interp.Vars();
    for (uint32_t i = 0; i < function.parameters.size(); ++i) {
        const FunctionParameter& parameter = function.parameters[i];
        // A reference wins over a value, and a value wins over a default; a parameter with none of
        // the three is left undeclared.
        if (i < references.size() && references[i])
            variables.AliasSlot(i, std::move(references[i]), parameter.Flags());
        else if (i < values.size())
            variables.DeclareSlot(i, std::move(values[i]), parameter.Flags());
        else if (parameter.hasDefault)
            variables.DeclareSlot(i, Variant(parameter.defaultValue), parameter.Flags());
    }
}

// The arguments of one call, bound to the function's parameters.
class ArgumentBinder {
public:
    // The argument list is leased from the interpreter's pool for this binder's lifetime and
    // returned when the binder is destroyed.
    ArgumentBinder(Interpreter& interp, Tokens call, const FunctionRecord& function)
        : interp_(interp), call_(call), function_(function), lease_(interp.Scratch()) {}

    // Reads the argument list "( ... )" at `position` and leaves `position`
    // after it.
    bool Read(size_t& position) {
        const Token& open = TokenAt(call_, position);
        if (open.kind != TokenKind::LeftParen) return Fail(kMsgBadCall, open.column);
        // Only parentheses are counted. If the line ends before the match, the token found is not
        // ')', and bad call is reported at its column.
        size_t close = FindClosingParen(call_, position);
        if (TokenAt(call_, close).kind != TokenKind::RightParen) return Fail(kMsgBadCall, TokenAt(call_, close).column);
        ArgumentList& values = lease_.List();
        // Every argument gets a slot in `values`, including a ByRef one, whose slot stays empty
        // while its reference goes to references_. Arguments beyond the parameter count are still
        // evaluated by value; the count check after reading rejects them.
        for (++position; position < close;) {
            size_t index = values.size();
            const FunctionParameter* parameter =
                index < function_.parameters.size() ? &function_.parameters[index] : nullptr;
            values.emplace_back();
            const Token& first = TokenAt(call_, position);
            // A ByRef parameter is bound by reference only when its argument starts with a
            // variable name. Any other argument, by reference or not, is evaluated as an
            // expression that may not pass `close`.
            bool bound = parameter && parameter->byRef && first.kind == TokenKind::VariableName
                             ? BindReference(position, *parameter)
                             : first.kind != TokenKind::Comma &&
                                   EvaluateExpression(interp_, call_, position, values.back(), close);
            // An argument that starts with a comma is empty, as in "f(1,,2)" or "f(,1)", and is
            // reported at that comma. A failed evaluation has already been reported, so it returns
            // false without a further message.
            if (!bound) return first.kind == TokenKind::Comma ? Fail(kMsgBadCall, first.column) : false;
            const Token& separator = TokenAt(call_, position);
            if (position == close) break;
            // After an argument, the next token must be a comma that is not directly before ')'.
            // For "f(1,)" the fault is reported at the ')'.
            if (separator.kind != TokenKind::Comma || position + 1 == close)
                return Fail(kMsgBadCall, position + 1 == close ? TokenAt(call_, close).column : separator.column);
            ++position;
        }
        // Leaves `position` on the token after ')'.
        position = close + 1;
        return true;
    }

    int32_t Count() { return static_cast<int32_t>(lease_.List().size()); }

    void Declare() { DeclareParameters(interp_, function_, lease_.List(), references_); }

private:
    bool Fail(int32_t messageId, int64_t column) {
        interp_.RaiseError(messageId, column);
        return false;
    }

    // A ByRef parameter given a variable (or one of its elements) refers to
    // its storage; nothing else may follow it in the argument.
    bool BindReference(size_t& position, const FunctionParameter& parameter) {
        const Token& name = TokenAt(call_, position);
        VariableRecord* record = interp_.Vars().FindVariable(name.text);
        if (!record) return Fail(kMsgUndeclared, name.column);
        if (record->Is(VariableFlag::Const) && !parameter.isConst) return Fail(kMsgConstByRef, name.column);
        ++position;
        ValueRef reference(record->Value());
        const Token& bracket = TokenAt(call_, position);
        // Subscripts are read only while the value is an array. Otherwise the '[' stays and the
        // end check below reports bad call.
        if (bracket.kind == TokenKind::LeftBracket && record->Value().AsArray()) {
            SubscriptList subscripts;
            if (!ReadSubscripts(interp_, call_, position, subscripts)) return false;
            ArrayValue* array = record->Value().AsArray();  // looked at again: the subscripts ran code
            // A subscript the array cannot address gives a null reference, reported as a bad
            // subscript at the '['.
            reference = array ? array->ElementReference(subscripts.View()) : ValueRef();
            if (!reference) return Fail(kMsgBadSubscript, bracket.column);
        }
        TokenKind after = TokenAt(call_, position).kind;
        // A ByRef argument must be a bare variable or element. "$a + 1" given to a ByRef parameter
        // is a bad call, not a value.
        if (after != TokenKind::Comma && after != TokenKind::RightParen) return Fail(kMsgBadCall, TokenAt(call_, position).column);
        size_t index = lease_.List().size() - 1;
        // references_ grows only up to this argument. The default entries before it are null, so
        // those arguments bind by value.
        if (references_.size() <= index) references_.resize(index + 1);
        references_[index] = std::move(reference);
        return true;
    }

    Interpreter& interp_;
    Tokens call_;
    const FunctionRecord& function_;
    ArgumentLease lease_;
    std::vector<ValueRef> references_;  // by argument index; only as long as needed
};

}  // namespace

bool BuildFunctionTable(const TokenCache& tokens, FunctionTable& table, DiagnosticSink& diagnostics) {
    return TableBuilder(tokens, table, diagnostics).Run();
}

// The callee is looked up through the cache. On a miss, `position` still indexes the name, as a
// FunctionResolver expects.
bool CallUserFunction(Interpreter& interp, Tokens tokens, size_t& position, Variant& result) {
    const Token& name = TokenAt(tokens, position);
    const FunctionRecord* function = interp.Functions().FindCallee(name.text);
    if (!function) return CallResolvedFunction(interp, tokens, position, result);
    ++position;
    {
        // The argument list goes back to the pool before the body runs.
        ArgumentBinder arguments(interp, tokens, *function);
        if (!arguments.Read(position)) return false;
        // Every argument has already been evaluated, with its side effects, before a wrong count
        // is reported.
        if (arguments.Count() < function->requiredCount || arguments.Count() > function->parameterCount) {
            interp.RaiseError(kMsgWrongArgumentCount, name.column);
            return false;
        }
        if (NestingLimitReached(interp, name.column)) return false;
        // The new level is entered before Declare, because the parameter slots belong to the new
        // frame.
        interp.EnterLevel(CallKind::Script, arguments.Count(), function->layout.get());
        arguments.Declare();
    }
    // A body that ran to its end still fails the call while the run is stopping.
    return RunBody(interp, *function, &result) && !interp.Stopping();
}

// Takes values that are already evaluated, so no parameter is bound by reference. Each argument is
// moved into its slot, leaving the caller's values moved from.
bool CallWithValues(Interpreter& interp, const FunctionRecord& function, const Token& name,
                    std::span<Variant> arguments, Variant& result) {
    auto count = static_cast<int32_t>(arguments.size());
    if (count < function.requiredCount || count > function.parameterCount) {
        interp.RaiseError(kMsgWrongArgumentCount, name.column);
        return false;
    }
    if (NestingLimitReached(interp, name.column)) return false;
    interp.EnterLevel(CallKind::Script, count, function.layout.get());
    DeclareParameters(interp, function, arguments, {});
    return RunBody(interp, function, &result) && !interp.Stopping();
}

// Unlike a script call, the argument count is not checked, and the level is entered with a count
// of 0. Arguments are copied into the slots, and the run's stopping state is not checked after the
// body.
bool CallEventFunction(Interpreter& interp, const FunctionRecord& function, Variant* result, CallKind kind,
                       std::span<const Variant> arguments) {
    if (NestingLimitReached(interp, -1)) return false;
    interp.EnterLevel(kind, 0, function.layout.get());
    // The parameters past the arguments get their defaults; without any
    // arguments the others are left undeclared, as for the host's events.
    for (uint32_t i = 0; i < function.parameters.size(); ++i) {
        const FunctionParameter& parameter = function.parameters[i];
        if (i < arguments.size()) {
            interp.Vars().DeclareSlot(i, Variant(arguments[i]), parameter.Flags());
        } else if (parameter.hasDefault) {
            interp.Vars().DeclareSlot(i, Variant(parameter.defaultValue), parameter.Flags());
        } else if (!arguments.empty()) {
            interp.Vars().DeclareSlot(i, Variant(), parameter.Flags());
        }
    }
    return RunBody(interp, function, result);
}

bool ExecuteReturn(Interpreter& interp, Tokens tokens, ExpressionSource& source) {
    // A single level means the code is not inside a function, so Return there is a misplaced
    // keyword, reported at its column.
    if (interp.LevelCount() <= 1) {
        interp.RaiseError(kMsgBadKeyword, TokenAt(tokens, 0).column);
        return false;
    }
    size_t position = 1;
    // A bare Return leaves the frame's value unset, so RunBody hands out an empty Variant.
    if (TokenAt(tokens, position).kind != TokenKind::EndOfLine) {
        Variant value;
        if (!source.Evaluate(interp, tokens, position, value)) return false;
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
    // The flag tells the running body to stop at this line.
    interp.Run().returnFlag = true;
    return true;
}

bool ExecuteEndFunc(Interpreter& interp) {
    // Reaching EndFunc ends the body like a bare Return.
    interp.Run().returnFlag = true;
    return true;
}

// Normal flow that meets a Func line jumps to the line after its EndFunc, found through the table
// built before the run.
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
