// The expression compiler: a line's expression is read from its tokens once
// and kept as a short postfix program beside the token cache; later runs of
// the line execute the program instead of parsing the tokens again.
//
// How it fits the token walker (interp/evaluator.cpp)
// - The walker stays the definition of the language. The compiler accepts
//   only expressions it can prove well formed and whose every token it
//   understands; for anything else it says no, and that expression keeps
//   running through the walker, now and on every later run. Kinds are added
//   one at a time, and each step ships on its own.
// - Because only well-formed expressions are compiled, a compiled program
//   never meets a syntax error: the walker raises those, with their message
//   and column, at the moment it always has. The errors a program can raise
//   are the run-time ones (an undeclared variable, an unknown macro, what a
//   call reports), at the same token and in the same order, since the
//   program pushes operands and applies operators in exactly the order the
//   walker's operator stack does.
// - A program also records where the walker would have stopped, including
//   the place where And/Or skip their right operand, so the statement that
//   asked for the expression goes on from the same token.
// - Calls are delegated: a built-in or user-function call runs through the
//   existing call code, which reads its own argument list (and compiles the
//   arguments in turn, being nested expressions of the same line).
//
// Where programs live
// - Per line of the token cache, keyed by the start and end of the
//   expression, made on first execution. Only tokens that are the token
//   cache's own line are compiled: Execute and Eval build token runs that
//   live for one call and keep going through the walker. Whether a span is
//   the cache's is checked by address, so a temporary run can never hit an
//   entry made for another.
//
// The road from here (each step keeps the walker as the fallback, and the
// differential fuzzers, tests/fuzz/evaluator.cpp for expressions and
// tests/fuzz/statements.cpp for whole scripts, compare both paths on the
// same generated input: value or output, stopping position, reported error,
// variables afterwards)
// 1. Done: literals, variables, macros, every operator with the
//    short-circuit of And/Or, parentheses, built-in and user-function calls
//    as delegated operands; Int32, Int64 and Double arithmetic and
//    comparison inline.
// 2. Done: element reads with integer subscripts (1-D and 2-D); statements
//    (interp/compiled_statements.h): assignment to variables and elements,
//    call statements, If/ElseIf/Case tests, While, Until, For, Next, Switch
//    Return and Dim/Local/Global with initializers, run from a per-line
//    record; a binary operator takes a literal or variable right operand
//    in place. Still to come: members, and statements that need no block
//    record (a block If without Else).
// 3. Done in part: each function has a frame layout (value/scope.h:
//    parameters first, then the names it declares or creates, in order of
//    first appearance) and a call's locals are slots of one shared stack;
//    a token's name resolves once to a slot of a layout or a global record,
//    dropped only when a layout gains a name. Still to come: references
//    compiled to a slot index, without the lookup cache.
// 4. Done in part: Func headers are read once at load, call sites bind
//    their FunctionRecord once, arguments are moved into the callee's
//    slots, level records are reused, and the run loop serves messages
//    every few lines on a counter. A call of a function without ByRef
//    parameters, inside an expression, runs its arguments' programs in line
//    and moves their values into the callee's slots. Still to come: the
//    same for call statements and ByRef arguments.
// The walker is removed only after the differential fuzzer has run a million
// inputs clean against the finished compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "source/token.h"
#include "value/variant.h"

namespace korvex {

class Interpreter;
using Tokens = std::span<const Token>;

enum class Step : uint8_t {
    PushInt32,    // the token's literal
    PushInt64,
    PushDouble,
    PushString,   // expanded as the options ask
    PushTrue,
    PushFalse,
    PushDefault,
    PushNull,
    PushVariable,  // by the token's name
    // An element read, $a[i] or $a[i][j]: ElementOf designates the variable
    // (token: its name), each subscript's program runs between
    // EnterSubscript and Subscript (token: the subscript's first token;
    // EnterSubscript's argument 1: its nesting is checked), and ReadElement
    // (token: the '[', argument: the subscript count) replaces them all by
    // the element.
    ElementOf,
    EnterSubscript,
    Subscript,
    ReadElement,
    PushMacro,
    CallBuiltin,   // the call at `token`, which ends before `target`
    CallUser,
    // The call of a script function with no ByRef parameter: each
    // argument's program runs between EnterArgument (argument 1: its
    // nesting is checked) and Argument, and CallScript (token: the name,
    // argument: the count, target: the token after the ')') moves their
    // values into the callee's frame.
    EnterArgument,
    Argument,
    CallScript,
    Binary,        // `argument`: the operator
    // A Binary whose right operand is the number literal or the plain
    // variable at `token`, read where it is rather than pushed first.
    BinaryConstant,
    BinaryVariable,
    Prefix,
    ShortCircuit,  // `argument`: the operator (And/Or); jump to `target` when decided
};

struct Instruction {
    Step step;
    uint8_t argument = 0;
    uint32_t token = 0;   // the token the instruction reads, an index into the line
    uint32_t target = 0;  // ShortCircuit: where to go on; calls: the token after the ')'
};

struct CompiledExpression {
    std::vector<Instruction> code;
    size_t stop = 0;  // where the walker stops after the expression
};

enum class StatementKind : uint8_t {
    Walker,         // ExecuteStatement runs the line
    Assign,         // $v op expr
    AssignElement,  // $v[i] op expr, $v[i][j] op expr
    Call,           // a built-in or user-function call as a statement
    BlockIf,        // If cond Then
    LineIf,         // If cond Then statement
    Next,
    // Branch lines, run by the walker when the flow reaches them; the
    // statement that opens their block tests them with these programs.
    ElseIf,         // ElseIf cond Then
    Case,           // Case value [To value], ...
    While,
    Until,
    For,            // For $v = start To limit [Step step]
    Switch,
    Return,
    Declare,        // Dim, Local or Global of plain variables, each with an optional "= expr"
};

struct CompiledStatement {
    StatementKind kind = StatementKind::Walker;
    TokenKind op = TokenKind::Equal;  // the assignment operator
    uint8_t subscripts = 0;           // AssignElement: 1 or 2
    // In the order the walker evaluates them: subscripts, then the value;
    // the condition; start, limit and step; the subject.
    std::vector<CompiledExpression> parts;
    std::unique_ptr<CompiledStatement> then;  // LineIf: the statement after Then
};

// Compiles the expression at `position` (ending as EvaluateExpression would,
// at a terminator or at `end`). False when the compiler does not handle it:
// the caller then uses the token walker.
bool CompileExpression(Interpreter& interp, Tokens tokens, size_t position, size_t end,
                       CompiledExpression& compiled);

// Runs a compiled expression on the evaluator's stacks: the result, or false
// after the error was reported; `position` ends at `compiled.stop`.
bool RunCompiledExpression(Interpreter& interp, const CompiledExpression& compiled, Tokens tokens,
                           size_t& position, Variant& result);

// The compiled expressions of a run.
class CompiledCode {
public:
    enum class Mode : uint8_t {
        Off,        // everything through the token walker
        CacheLines, // compile the token cache's lines (the default)
        Always,     // compile every evaluation of any token run (for the differential fuzzer)
    };

    void SetMode(Mode mode) {
        mode_ = mode;
        Forget();
    }
    Mode CurrentMode() const noexcept { return mode_; }
    // The program for this expression, compiled on first use; nullptr when
    // the walker must run it.
    const CompiledExpression* Find(Interpreter& interp, Tokens tokens, size_t position, size_t end);
    // The statement of line `line` of the token cache, compiled on first
    // use; nullptr outside CacheLines.
    const CompiledStatement* Statement(Interpreter& interp, size_t line);
    // The statement already kept for line `line` of `cache`, or nullptr:
    // what every run of a line asks first.
    const CompiledStatement* Kept(const TokenCache& cache, size_t line) const noexcept {
        return line < statements_.size() && cache.Edits() == cacheEdits_ ? statements_[line].get() : nullptr;
    }
    // Drops every program (a new token cache, or the token runs of Always).
    void Forget() {
        lines_.clear();
        statements_.clear();
    }

private:
    struct Entry {
        const Token* tokens;
        size_t position;
        size_t end;
        std::unique_ptr<CompiledExpression> program;  // nullptr: not compiled
    };
    Mode mode_ = Mode::CacheLines;
    uint64_t cacheEdits_ = 0;  // the token cache's Edits() when the programs were made
    std::vector<std::vector<Entry>> lines_;  // by line number; Always uses slot 0
    std::vector<std::unique_ptr<CompiledStatement>> statements_;  // by line number

    // Drops what was made for an earlier state of the cache.
    void Follow(const TokenCache& cache);
};

}  // namespace korvex
