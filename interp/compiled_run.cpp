// RunCompiledExpression: the compiled program run on the evaluator's value
// stack, above the part its callers use, which nested evaluations (the
// arguments of a call) share as the walker's do.
#include <utility>

#include "interp/builtin_dispatch.h"
#include "interp/compiler.h"
#include "interp/evaluator.h"
#include "interp/interpreter.h"
#include "interp/operators.h"
#include "interp/text_expansion.h"
#include "source/message_ids.h"

namespace korvex {

namespace {

// Int32 on both sides is the common case of counters and subscripts: done
// here without the generic operations, with the same results (a sum that
// leaves Int32 becomes Int64, exactly as Arithmetic does).
bool Int32Binary(uint8_t op, Variant& left, const Variant& right) {
    if (left.Type() != VariantType::Int32 || right.Type() != VariantType::Int32) return false;
    int64_t a = left.ToInt32(), b = right.ToInt32();
    switch (op) {
        case kOpAdd: left.FromInt64(a + b, 0); return true;
        case kOpSubtract: left.FromInt64(a - b, 0); return true;
        case kOpMultiply: left.FromInt64(a * b, 0); return true;
        case kOpLess: left.SetBool(a < b); return true;
        case kOpGreater: left.SetBool(a > b); return true;
        case kOpLessEqual: left.SetBool(a <= b); return true;
        case kOpGreaterEqual: left.SetBool(a >= b); return true;
        case kOpEqual: left.SetBool(a == b); return true;
        case kOpNotEqual: left.SetBool(a != b); return true;
        default: return false;
    }
}

class StackMark {
public:
    explicit StackMark(std::vector<Variant>& values) : values_(values), base_(values.size()) {}
    ~StackMark() { values_.resize(base_); }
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
                const Variant& value = record->Value();
                const RuntimeOptions& options = interp.Options();
                if (value.Type() == VariantType::String && (options.expandEnvStrings || options.expandVarStrings)) {
                    Text text = value.ToText();
                    values.push_back(StringOperand(interp, text, false));
                } else {
                    values.push_back(value);
                }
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
            case Step::Binary: {
                size_t n = values.size();
                if (!Int32Binary(in.argument, values[n - 2], values[n - 1]))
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
