// The expression evaluator: turns a run of tokens of one line into one
// Variant by operator-precedence parsing over an operator stack and a value
// stack. No tree is built; the tokens are read each time the line runs. All
// arithmetic, comparison and logic are the value operations of Variant.
//
// Every function here that returns false has reported the script error
// through the interpreter (or found the run stopping); its caller abandons the
// statement without a further message.
#pragma once

#include <cstddef>
#include <limits>
#include <span>

#include "interp/interpreter.h"

namespace korvex {

inline constexpr size_t kNoEndPosition = std::numeric_limits<size_t>::max();

// The token at `index`; past the end of a token run (a malformed run without
// its end-of-line token) the end-of-line token.
extern const Token kEndOfLineToken;
inline const Token& TokenAt(Tokens tokens, size_t index) noexcept {
    return index < tokens.size() ? tokens[index] : kEndOfLineToken;
}

// Evaluates the expression starting at `position` into `result`. Stops, without
// consuming it, at a terminator (end of line, ',', ']', a keyword other than
// And/Or/Not/True/False/Default/Null, a compound assignment, ...) or at
// `endPosition`; `position` then indexes that token, which the caller checks.
bool EvaluateExpression(Interpreter& interp, Tokens tokens, size_t& position, Variant& result,
                        size_t endPosition = kNoEndPosition);
// Where a statement takes its expressions from: by default each is read from
// the tokens (EvaluateExpression); a compiled statement hands out the
// programs it keeps, in the order the statement evaluates them, and the
// statement reads on from where each program stopped.
class ExpressionSource {
public:
    ExpressionSource() = default;
    explicit ExpressionSource(std::span<const CompiledExpression> programs) noexcept : programs_(programs) {}

    bool Evaluate(Interpreter& interp, Tokens tokens, size_t& position, Variant& result);
    bool Condition(Interpreter& interp, Tokens tokens, size_t& position, bool& value);
    // How many programs were handed out; Rewind goes back to such a count,
    // for a statement that evaluates the same expressions again.
    size_t Taken() const noexcept { return next_; }
    void Rewind(size_t taken) noexcept { next_ = taken; }

private:
    std::span<const CompiledExpression> programs_;
    size_t next_ = 0;
};

// EvaluateExpression, then the truth of the value.
bool EvaluateCondition(Interpreter& interp, Tokens tokens, size_t& position, bool& value);

// Advances over one operand, tracking ( ) and [ ] together, to the first ','
// or keyword (other than Not, True, False, Default, Null) at depth 0, a
// closing bracket that would go below 0, or the end: how And and Or pass
// over a right operand they do not need. False when the line or `end` comes
// first inside brackets.
bool SkipOperandTokens(Tokens tokens, size_t& position, size_t end) noexcept;

// A literal value: a number, a string, True, False, Default or Null.
bool IsLiteral(const Token& token) noexcept;

// The index of the ')' matching the '(' at `open`, counting parentheses
// only; when the line ends first, the index of its end (a token that is no
// ')').
size_t FindClosingParen(Tokens tokens, size_t open) noexcept;

// Evaluates the argument list "( a, b, ... )" at `position` into `arguments`
// (cleared first), left to right, and leaves `position` after the ')'. A
// missing '(' or ')', an empty argument or a stray token raise 111.
bool EvaluateArgumentList(Interpreter& interp, Tokens tokens, size_t& position, ArgumentList& arguments);
// The same without the report of a fault in the list's syntax: false with
// `faultColumn` at the fault, or -1 when an argument's evaluation failed
// (reported).
bool ReadArgumentList(Interpreter& interp, Tokens tokens, size_t& position, ArgumentList& arguments,
                      int64_t& faultColumn);

// An argument list from the interpreter's pool for the duration of one call:
// nested calls take the next one, and a list keeps its capacity for reuse.
class ArgumentLease {
public:
    explicit ArgumentLease(EvaluationScratch& scratch) : scratch_(scratch) {
        if (scratch.argumentListsInUse == scratch.argumentLists.size()) scratch.argumentLists.emplace_back();
        list_ = &scratch.argumentLists[scratch.argumentListsInUse++];
    }
    ~ArgumentLease() {
        list_->clear();
        --scratch_.argumentListsInUse;
    }
    ArgumentLease(const ArgumentLease&) = delete;
    ArgumentLease& operator=(const ArgumentLease&) = delete;
    ArgumentList& List() noexcept { return *list_; }

private:
    EvaluationScratch& scratch_;
    ArgumentList* list_;
};

}  // namespace korvex
