// Interpreter: the single run-time object of a script run. (Skeleton: the
// evaluator, statements and functions extend it.)
#pragma once

#include <cstdint>
#include <vector>

#include "value/variant.h"

namespace korvex {

// One per active user-function call, plus the bottom frame of the main script.
struct CallFrame {
    Variant returnValue;
    bool returnSet = false;
    int32_t error = 0;  // @error
    bool errorSetByScript = false;
    Variant extended;  // @extended, normally Int32
    bool extendedSetByScript = false;
};

class Interpreter {
public:
    Interpreter() : frames_(1) {}

    CallFrame& TopFrame() { return frames_.back(); }
    const CallFrame& TopFrame() const { return frames_.back(); }

    // @error and @extended of the top frame. Built-ins report their failures
    // with setByScript false; SetError/SetExtended set it.
    void SetErrorValue(int32_t code, bool setByScript = false) {
        TopFrame().error = code;
        TopFrame().errorSetByScript = setByScript;
    }
    void SetExtendedValue(int32_t code, bool setByScript = false) {
        TopFrame().extended.SetInt32(code);
        TopFrame().extendedSetByScript = setByScript;
    }
    // For extended information that is not an Int32 (a 64-bit count, say).
    void SetExtendedVariant(const Variant& value) {
        TopFrame().extended = value;
        TopFrame().extendedSetByScript = false;
    }

private:
    std::vector<CallFrame> frames_;
};

}  // namespace korvex
