// While, Do, For and For ... In with their closing statements, ExitLoop and
// ContinueLoop. A loop runs while its record is on the BlockStack: the
// closing statement tests (or steps) and jumps back to the line after the
// opening one, or pops the record and goes on after itself.
#include "interp/block_statements.h"
#include "source/message_ids.h"

#include "interp/array_syntax.h"
#include "interp/evaluator.h"
#include "interp/statements.h"
#include "source/keyword_table.h"
#include "value/payloads.h"
#include "value/variant_ops.h"

namespace korvex {

namespace {

// The end of the loop opened on the current line; reports `unclosed` when
// the script has none for it.
size_t LoopEnd(Interpreter& interp, int32_t unclosed) {
    size_t end = interp.Structure().EndOf(interp.CurrentLine());
    if (end == 0) interp.RaiseError(unclosed, -1);
    return end;
}

// Leaving a loop's body leaves a With block begun inside it.
void LeaveWithInside(Interpreter& interp, const BlockRecord& loop) {
    size_t with = interp.WithLine();
    if (with > loop.startLine && with < loop.endLine) interp.EndWith();
}

}  // namespace

bool ExecuteWhile(Interpreter& interp, Tokens tokens, size_t& nextLine, ExpressionSource& source) {
    size_t position = 1;
    bool holds = false;
    if (!source.Condition(interp, tokens, position, holds) || !EndsLine(interp, tokens, position)) return false;
    size_t line = interp.CurrentLine();
    size_t end = LoopEnd(interp, kMsgWhileWithoutWend);
    if (end == 0) return false;
    if (holds) interp.Blocks().Push(BlockKind::While, line, end);
    else nextLine = end + 1;
    return true;
}

namespace {

// The condition of the While line is evaluated again, as an error there
// shows.
bool ExecuteWend(Interpreter& interp, size_t& nextLine) {
    BlockRecord* loop = OpenBlockOf(interp, BlockKind::While, kMsgWendWithoutWhile);
    if (!loop) return false;
    size_t start = loop->startLine;
    size_t end = loop->endLine;
    interp.SetCurrentLine(start);
    size_t position = 1;
    bool holds = false;
    // The While line's own program, when it was compiled.
    const CompiledStatement* compiled = interp.Compiled().Statement(interp, start);
    ExpressionSource source;
    if (compiled && compiled->kind == StatementKind::While) source = ExpressionSource(compiled->parts);
    if (!source.Condition(interp, interp.TokenLines()->Line(start), position, holds)) return false;
    if (holds) {
        nextLine = start + 1;
    } else {
        interp.Blocks().Pop();
        nextLine = end + 1;
    }
    return true;
}

bool ExecuteDo(Interpreter& interp) {
    size_t end = LoopEnd(interp, kMsgDoWithoutUntil);
    if (end == 0) return false;
    interp.Blocks().Push(BlockKind::Do, interp.CurrentLine(), end);
    return true;
}

}  // namespace

bool ExecuteUntil(Interpreter& interp, Tokens tokens, size_t& nextLine, ExpressionSource& source) {
    BlockRecord* loop = OpenBlockOf(interp, BlockKind::Do, kMsgUntilWithoutDo);
    if (!loop) return false;
    size_t start = loop->startLine;
    size_t position = 1;
    bool done = false;
    if (!source.Condition(interp, tokens, position, done) || !EndsLine(interp, tokens, position)) return false;
    if (done) interp.Blocks().Pop();
    else nextLine = start + 1;
    return true;
}

namespace {

// Whether a numeric For loop goes on: up to the limit, or down to it with a
// negative step.
bool ForContinues(const Variant& variable, const Variant& limit, const Variant& step) {
    // Most loops count Int32 by Int32, which compares directly.
    if (variable.Type() == VariantType::Int32 && limit.Type() == VariantType::Int32 &&
        step.Type() == VariantType::Int32) {
        return step.ToInt32() < 0 ? variable.ToInt32() >= limit.ToInt32() : variable.ToInt32() <= limit.ToInt32();
    }
    Variant negative = step;
    Variant zero;
    zero.SetDouble(0.0);
    LessThan(negative, zero);
    Variant past = negative.IsTrue() ? variable : limit;
    LessThan(past, negative.IsTrue() ? limit : variable);
    return !past.IsTrue();
}

// The loop variable of a For: created in the current scope when missing, or
// an element of an array.
bool ForVariable(Interpreter& interp, Tokens tokens, size_t& position, ValueRef& variable) {
    const Token& name = TokenAt(tokens, position);
    if (name.kind != TokenKind::VariableName) return RaiseAndFail(interp, kMsgBadFor, name.column);
    Variables& variables = interp.Vars();
    VariableRecord* record = variables.FindVariable(name.text.view(), LookupMode::Current);
    if (!record) record = &variables.DeclareVariable(name.text, Variant(), 0, LookupMode::Current);
    if (record->Is(VariableFlag::Const)) return RaiseAndFail(interp, kMsgAssignToConst, name.column);
    ++position;
    const Token& bracket = TokenAt(tokens, position);
    if (bracket.kind != TokenKind::LeftBracket) {
        variable = ValueRef(record->Value());
        return true;
    }
    if (!record->Value().AsArray()) return RaiseAndFail(interp, kMsgNotAnArray, bracket.column);
    SubscriptList subscripts;
    if (!ReadSubscripts(interp, tokens, position, subscripts)) return false;
    ArrayValue* array = record->Value().AsArray();  // the subscripts ran code: look again
    variable = array ? array->ElementReference(subscripts.View()) : ValueRef();
    return variable || RaiseAndFail(interp, kMsgBadSubscript, bracket.column);
}

// The next item of an object's enumerator; at the end (or on a failure,
// reported by the object) the enumerator is let go.
bool NextEnumerated(Interpreter& interp, Variant& enumerator, Variant& variable) {
    ObjectPayload* object = enumerator.AsObject();
    if (object && object->NextItem(interp, variable)) return true;
    enumerator = Variant();
    return false;
}

// For $v In expr: a copy of a one-dimensional array is walked element by
// element, an Object through the enumerator it gives. A collection with
// nothing to give passes the loop over.
bool ExecuteForIn(Interpreter& interp, Tokens tokens, size_t position, ValueRef variable, size_t& nextLine) {
    int64_t column = TokenAt(tokens, position).column;
    Variant collection;
    if (!EvaluateExpression(interp, tokens, position, collection) || !EndsLine(interp, tokens, position)) return false;
    const ArrayValue* array = collection.AsArray();
    if (!array && collection.Type() != VariantType::Object &&
        !interp.OfferNotAnObject(u"Incorrect Object type in FOR..IN loop"))
        return RaiseAndFail(interp, kMsgNotAnObject, column);
    size_t line = interp.CurrentLine();
    size_t end = LoopEnd(interp, kMsgForWithoutNext);
    if (end == 0) return false;
    auto items = array ? std::make_unique<ArrayIteration>(*array) : nullptr;
    Variant enumerator;
    bool first;
    if (items) {
        first = items->Next(*variable);
    } else {
        ObjectPayload* object = collection.AsObject();
        first = object && object->Enumerate(interp, enumerator) && NextEnumerated(interp, enumerator, *variable);
        if (interp.Stopping()) return false;
    }
    if (!first) {
        *variable = Variant(Text());
        nextLine = end + 1;
        return true;
    }
    BlockRecord& loop = interp.Blocks().Push(BlockKind::For, line, end);
    loop.variable = std::move(variable);
    loop.items = std::move(items);
    loop.enumerator = std::move(enumerator);
    return true;
}

}  // namespace

// For $v = start To limit [Step step]: the limit and the step are evaluated
// once; a String start or limit counts as a Double.
bool ExecuteFor(Interpreter& interp, Tokens tokens, size_t& nextLine, ExpressionSource& source) {
    size_t position = 1;
    ValueRef variable;
    if (!ForVariable(interp, tokens, position, variable)) return false;
    const Token& after = TokenAt(tokens, position);
    if (after.IsKeyword(Keyword::In)) return ExecuteForIn(interp, tokens, position + 1, std::move(variable), nextLine);
    if (after.kind == TokenKind::Keyword) return RaiseAndFail(interp, kMsgBadFor, after.column);
    ++position;  // the '='
    Variant start;
    if (!source.Evaluate(interp, tokens, position, start)) return false;
    if (start.Type() == VariantType::String) start.MakeDouble();
    *variable = std::move(start);
    const Token& to = TokenAt(tokens, position);
    if (!to.IsKeyword(Keyword::To)) return RaiseAndFail(interp, kMsgBadFor, to.column);
    ++position;
    Variant limit;
    if (!source.Evaluate(interp, tokens, position, limit)) return false;
    if (limit.Type() == VariantType::String) limit.MakeDouble();
    Variant step;
    step.SetInt32(1);
    if (TokenAt(tokens, position).IsKeyword(Keyword::Step)) {
        ++position;
        if (!source.Evaluate(interp, tokens, position, step)) return false;
    }
    if (!EndsLine(interp, tokens, position)) return false;
    size_t line = interp.CurrentLine();
    size_t end = LoopEnd(interp, kMsgForWithoutNext);
    if (end == 0) return false;
    if (!ForContinues(*variable, limit, step)) {
        nextLine = end + 1;
        return true;
    }
    BlockRecord& loop = interp.Blocks().Push(BlockKind::For, line, end);
    loop.variable = std::move(variable);
    loop.limit = std::move(limit);
    loop.step = std::move(step);
    return true;
}

namespace {

// Steps an Int32 counter by an Int32 step, as Add would: a sum that leaves
// the Int32 range becomes Int64. False when the values are of other types.
bool StepInt32Counter(Variant& variable, const Variant& step, const Variant& limit) {
    if (variable.Type() != VariantType::Int32 || step.Type() != VariantType::Int32 ||
        limit.Type() != VariantType::Int32)
        return false;
    variable.FromInt64(int64_t{variable.ToInt32()} + step.ToInt32(), 0);
    return true;
}

}  // namespace

bool ExecuteNext(Interpreter& interp, size_t& nextLine) {
    BlockRecord* loop = OpenBlockOf(interp, BlockKind::For, kMsgNextWithoutFor);
    if (!loop) return false;
    bool again;
    if (loop->items) {
        again = loop->items->Next(*loop->variable);
    } else if (loop->enumerator.Type() == VariantType::Object) {
        again = NextEnumerated(interp, loop->enumerator, *loop->variable);
        if (interp.Stopping()) return false;
    } else {
        if (!StepInt32Counter(*loop->variable, loop->step, loop->limit)) Add(*loop->variable, loop->step);
        again = ForContinues(*loop->variable, loop->limit, loop->step);
    }
    if (again) {
        nextLine = loop->startLine + 1;
    } else {
        interp.Blocks().Pop();  // the current line is the Next: on after it
    }
    return true;
}

namespace {

// The level count of ExitLoop and ContinueLoop: 1 when omitted.
bool LoopLevels(Interpreter& interp, Tokens tokens, int32_t& levels) {
    size_t position = 1;
    levels = 1;
    if (TokenAt(tokens, position).kind == TokenKind::EndOfLine) return true;
    Variant value;
    if (!EvaluateExpression(interp, tokens, position, value) || !EndsLine(interp, tokens, position)) return false;
    levels = value.ToInt32();
    return true;
}

// Leaves `levels` loops, and every other block inside them, and goes on
// after the end of the outermost.
bool ExecuteExitLoop(Interpreter& interp, Tokens tokens, size_t& nextLine) {
    int32_t levels = 0;
    if (!LoopLevels(interp, tokens, levels)) return false;
    BlockStack& blocks = interp.Blocks();
    for (int32_t left = 0; left < levels;) {
        if (blocks.Empty()) return RaiseAndFail(interp, kMsgExitLoopOutsideLoop, TokenAt(tokens, 0).column);
        BlockRecord& block = blocks.Top();
        if (IsLoop(block.kind)) {
            ++left;
            nextLine = block.endLine + 1;
            LeaveWithInside(interp, block);
        }
        blocks.Pop();
    }
    return true;
}

// Goes on at the end of the loop `levels` out (its Wend, Until or Next tests
// or steps as usual); the loops inside it are left.
bool ExecuteContinueLoop(Interpreter& interp, Tokens tokens, size_t& nextLine) {
    int32_t levels = 0;
    if (!LoopLevels(interp, tokens, levels)) return false;
    BlockStack& blocks = interp.Blocks();
    size_t line = interp.CurrentLine();
    for (int32_t level = 1; level <= levels; ++level) {
        while (!blocks.Empty() && !IsLoop(blocks.Top().kind)) blocks.Pop();
        if (blocks.Empty()) return RaiseAndFail(interp, kMsgExitLoopOutsideLoop, TokenAt(tokens, 0).column);
        BlockRecord& loop = blocks.Top();
        if (line < loop.startLine || line >= loop.endLine) return RaiseAndFail(interp, kMsgContinueLoopOutside, -1);
        nextLine = loop.endLine;
        LeaveWithInside(interp, loop);
        if (level < levels) blocks.Pop();
    }
    return true;
}

}  // namespace

bool IsLoopKeyword(int64_t id) noexcept {
    switch (id) {
        case Keyword::While:
        case Keyword::WEnd:
        case Keyword::Do:
        case Keyword::Until:
        case Keyword::For:
        case Keyword::Next:
        case Keyword::ExitLoop:
        case Keyword::ContinueLoop: return true;
        default: return false;
    }
}

bool ExecuteLoopStatement(Interpreter& interp, Tokens tokens, size_t& nextLine) {
    ExpressionSource source;
    switch (TokenAt(tokens, 0).integer) {
        case Keyword::While: return ExecuteWhile(interp, tokens, nextLine, source);
        case Keyword::WEnd: return ExecuteWend(interp, nextLine);
        case Keyword::Do: return ExecuteDo(interp);
        case Keyword::Until: return ExecuteUntil(interp, tokens, nextLine, source);
        case Keyword::For: return ExecuteFor(interp, tokens, nextLine, source);
        case Keyword::Next: return ExecuteNext(interp, nextLine);
        case Keyword::ExitLoop: return ExecuteExitLoop(interp, tokens, nextLine);
        default: return ExecuteContinueLoop(interp, tokens, nextLine);
    }
}

}  // namespace korvex
