// RunCompiledExpression: the compiled program run on the evaluator's value
// stack, above the part its callers use, which nested evaluations (the
// arguments of a call) share as the walker's do.
#include <utility>

#include "interp/array_syntax.h"
#include "interp/builtin_dispatch.h"
#include "interp/compiler.h"
#include "interp/evaluator.h"
#include "interp/functions.h"
#include "interp/interpreter.h"
#include "interp/operators.h"
#include "interp/text_expansion.h"
#include "source/message_ids.h"

namespace korvex {

namespace {

// A comparison of two numbers of one kind, in the terms of "less than" and
// "equal" that the generic operations use (which matters for NaN).
template <typename Number>
bool Compare(uint8_t op, Number a, Number b, bool& holds) {
    switch (op) {
        case kOpLess: holds = a < b; return true;
        case kOpGreater: holds = b < a; return true;
        case kOpLessEqual: holds = !(b < a); return true;
        case kOpGreaterEqual: holds = !(a < b); return true;
        case kOpEqual: holds = a == b; return true;
        case kOpNotEqual: holds = !(a == b); return true;
        default: return false;
    }
}

// Int32, Int64 and Double on both sides, the common case of counters,
// subscripts and sums: done here without the generic operations, with the
// same results. Two Int32 stay Int32 when the result fits and become Int64
// otherwise; other integers wrap in 64 bits; a Double on either side makes
// the operation a Double one; division is always of Doubles.
bool NumericBinary(uint8_t op, Variant& left, const Variant& right) {
    VariantType l = left.Type(), r = right.Type();
    bool leftInteger = l == VariantType::Int32 || l == VariantType::Int64;
    bool rightInteger = r == VariantType::Int32 || r == VariantType::Int64;
    if ((!leftInteger && l != VariantType::Double) || (!rightInteger && r != VariantType::Double)) return false;
    bool holds = false;
    if (l == VariantType::Int32 && r == VariantType::Int32 && op != kOpDivide) {
        int64_t a = left.ToInt32(), b = right.ToInt32();
        switch (op) {
            case kOpAdd: left.FromInt64(a + b, 0); return true;
            case kOpSubtract: left.FromInt64(a - b, 0); return true;
            case kOpMultiply: left.FromInt64(a * b, 0); return true;
            default: break;
        }
        if (!Compare(op, a, b, holds)) return false;
        left.SetBool(holds);
        return true;
    }
    if (leftInteger && rightInteger && op != kOpDivide) {
        int64_t a = left.ToInt64(), b = right.ToInt64();
        if (Compare(op, a, b, holds)) {
            left.SetBool(holds);
            return true;
        }
        uint64_t x = static_cast<uint64_t>(a), y = static_cast<uint64_t>(b), exact;
        switch (op) {
            case kOpAdd: exact = x + y; break;
            case kOpSubtract: exact = x - y; break;
            case kOpMultiply: exact = x * y; break;
            default: return false;
        }
        if (l == VariantType::Int32 && r == VariantType::Int32) left.FromInt64(static_cast<int64_t>(exact), 0);
        else left.SetInt64(static_cast<int64_t>(exact));
        return true;
    }
    double a = left.ToDouble(), b = right.ToDouble();
    if (Compare(op, a, b, holds)) {
        left.SetBool(holds);
        return true;
    }
    switch (op) {
        case kOpAdd: left.SetDouble(a + b); return true;
        case kOpSubtract: left.SetDouble(a - b); return true;
        case kOpMultiply: left.SetDouble(a * b); return true;
        case kOpDivide: left.SetDouble(a / b); return true;
        default: return false;
    }
}

// The nesting counted for the subscripts being evaluated, given back
// however the program ends.
class SubscriptNesting {
public:
    explicit SubscriptNesting(Interpreter& interp) : nesting_(interp.Level().expressionNesting) {}
    ~SubscriptNesting() { nesting_ -= entered_; }
    // False when this level is one too many.
    bool Enter() {
        ++entered_;
        return ++nesting_ <= Interpreter::kMaxExpressionNesting;
    }
    void Leave() {
        --entered_;
        --nesting_;
    }

private:
    int& nesting_;
    int entered_ = 0;
};

// A String read from a variable or an element, expanded as the options ask
// (an expansion that comes out empty keeps the text).
void PushExpanded(Interpreter& interp, std::vector<Variant>& values, const Variant& value) {
    Text text = value.ToText();
    values.push_back(StringOperand(interp, text, false));
}

inline void PushRead(Interpreter& interp, std::vector<Variant>& values, const Variant& value) {
    const RuntimeOptions& options = interp.Options();
    if (value.Type() == VariantType::String && (options.expandEnvStrings || options.expandVarStrings))
        PushExpanded(interp, values, value);
    else
        values.push_back(value);
}

// Shrinks the stack to `size`; cheaper than resize, which also serves growth.
inline void PopTo(std::vector<Variant>& values, size_t size) {
    while (values.size() > size) values.pop_back();
}

class StackMark {
public:
    explicit StackMark(std::vector<Variant>& values) : values_(values), base_(values.size()) {}
    ~StackMark() { PopTo(values_, base_); }
    size_t Base() const { return base_; }

private:
    std::vector<Variant>& values_;
    size_t base_;
};

}  // namespace

bool RunCompiledExpression(Interpreter& interp, const CompiledExpression& compiled, Tokens tokens,
                           size_t& position, Variant& result) {
    std::vector<Variant>& values = interp.Scratch().values;
    StackMark mark(values);
    SubscriptNesting nesting(interp);
    const std::vector<Instruction>& code = compiled.code;
    for (size_t pc = 0; pc < code.size(); ++pc) {
        const Instruction& in = code[pc];
        const Token& token = TokenAt(tokens, in.token);
        switch (in.step) {
            case Step::PushInt32: values.emplace_back().SetInt32(token.Int32()); break;
            case Step::PushInt64: values.emplace_back().SetInt64(token.integer); break;
            case Step::PushDouble: values.emplace_back().SetDouble(token.real); break;
            case Step::PushString: values.push_back(StringOperand(interp, token.text, true)); break;
            case Step::PushTrue: values.emplace_back().SetBool(true); break;
            case Step::PushFalse: values.emplace_back().SetBool(false); break;
            case Step::PushDefault: values.emplace_back().SetKeyword(KeywordRecord::Default()); break;
            case Step::PushNull: values.emplace_back().SetKeyword(KeywordRecord::Null()); break;
            case Step::PushVariable: {
                VariableRecord* record = interp.Vars().FindVariable(token.text);
                if (!record) {
                    interp.RaiseError(kMsgUndeclared, token.column);
                    return false;
                }
                PushRead(interp, values, record->Value());
                break;
            }
            case Step::ElementOf: {
                VariableRecord* record = interp.Vars().FindVariable(token.text);
                if (!record) {
                    interp.RaiseError(kMsgUndeclared, token.column);
                    return false;
                }
                if (!record->Value().AsArray()) {
                    interp.RaiseError(kMsgNotAnArray, TokenAt(tokens, in.token + 1).column);
                    return false;
                }
                values.emplace_back().SetReference(&record->Value());
                break;
            }
            case Step::EnterSubscript:
            case Step::EnterArgument:
                if (!nesting.Enter() && in.argument != 0) {
                    ReportNestingTooDeep(interp, token.column);
                    return false;
                }
                break;
            case Step::Subscript: {
                nesting.Leave();
                std::optional<int32_t> index = ToArrayIndex(values.back());
                if (!index || *index < 0) {
                    interp.RaiseError(index ? kMsgMalformedSubscript : kMsgBadSubscript, token.column);
                    return false;
                }
                values.back().SetInt32(*index);
                break;
            }
            case Step::ReadElement: {
                size_t array = values.size() - in.argument - 1;
                SubscriptList subscripts;
                subscripts.count = in.argument;
                for (int i = 0; i < subscripts.count; ++i) subscripts.values[i] = values[array + 1 + i].ToInt32();
                // The subscripts may have run code that changed the array: it is looked at only now.
                const Variant* element =
                    ElementForRead(interp, *values[array].ReferenceTarget(), subscripts, token.column);
                if (!element) return false;
                // The element takes the place of its array reference.
                PushRead(interp, values, *element);
                values[array] = std::move(values.back());
                PopTo(values, array + 1);
                break;
            }
            case Step::PushMacro: {
                Variant value;
                if (!interp.ReadMacro(token.text.view(), value)) {
                    interp.RaiseError(kMsgUnknownMacro, token.column);
                    return false;
                }
                values.push_back(std::move(value));
                break;
            }
            case Step::CallBuiltin: {
                Variant value;
                size_t at = in.token;
                if (CallBuiltin(interp, static_cast<size_t>(token.integer), tokens, at, value) != 0) return false;
                values.push_back(std::move(value));
                break;
            }
            case Step::CallUser: {
                Variant value;
                size_t at = in.token;
                if (!interp.Hooks().callUserFunction(interp, tokens, at, value) || interp.Stopping()) return false;
                values.push_back(std::move(value));
                break;
            }
            case Step::Argument: nesting.Leave(); break;
            case Step::CallScript: {
                const FunctionRecord* function = interp.Functions().FindCallee(token.text);
                if (!function) {
                    interp.RaiseError(kMsgUnknownFunction, token.column);
                    return false;
                }
                size_t base = values.size() - in.argument;
                Variant value;
                // The callee's values go on above the arguments, which are moved out before its body runs.
                if (!CallWithValues(interp, *function, token, std::span(values).subspan(base), value) ||
                    interp.Stopping())
                    return false;
                PopTo(values, base);
                values.push_back(std::move(value));
                break;
            }
            case Step::Binary: {
                size_t n = values.size();
                if (!NumericBinary(in.argument, values[n - 2], values[n - 1]))
                    ApplyBinary(in.argument, values[n - 2], values[n - 1]);
                values.pop_back();
                break;
            }
            case Step::BinaryConstant: {
                Variant right;
                if (token.kind == TokenKind::Int32Literal) right.SetInt32(token.Int32());
                else if (token.kind == TokenKind::Int64Literal) right.SetInt64(token.integer);
                else right.SetDouble(token.real);
                if (!NumericBinary(in.argument, values.back(), right)) ApplyBinary(in.argument, values.back(), right);
                break;
            }
            case Step::BinaryVariable: {
                VariableRecord* record = interp.Vars().FindVariable(token.text);
                if (!record) {
                    interp.RaiseError(kMsgUndeclared, token.column);
                    return false;
                }
                if (NumericBinary(in.argument, values.back(), record->Value())) break;
                // Anything else as a pushed operand would be: a copy, expanded when it is a String.
                PushRead(interp, values, record->Value());
                size_t n = values.size();
                ApplyBinary(in.argument, values[n - 2], values[n - 1]);
                values.pop_back();
                break;
            }
            case Step::Prefix: ApplyPrefix(in.argument, values.back()); break;
            case Step::ShortCircuit: {
                Variant& left = values.back();
                bool truth = left.IsTrue();
                if (in.argument == kOpAnd ? !truth : truth) {
                    left.SetBool(in.argument == kOpOr);
                    pc = in.target - 1;
                }
                break;
            }
        }
    }
    result = std::move(values.back());
    position = compiled.stop;
    return true;
}

}  // namespace korvex
