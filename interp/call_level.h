// Call levels: the main script is level 1, and every function call (from the
// script's code, or by the host for an event) runs at a level of its own.
// Everything that belongs to the code running at a level is kept in one
// CallLevel record; the Interpreter enters and leaves levels in one place,
// so that a caller finds its state exactly as it left it.
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "interp/run_loop.h"
#include "value/text.h"
#include "value/variant.h"

namespace korvex {

class Interpreter;

// What a call delivers to its caller: the return value, @error, @extended.
struct CallFrame {
    Variant returnValue;
    bool returnSet = false;
    int32_t error = 0;  // @error
    bool errorSetByScript = false;
    Variant extended;  // @extended, normally Int32
    bool extendedSetByScript = false;
};

// How a level was entered, which decides what it hands back.
enum class CallKind : uint8_t {
    // The main script, and calls from the script's code (Call included): what
    // the function set with SetError and SetExtended reaches its caller.
    Script,
    // Hot-key, adlib, GUI and tray functions, run in between the lines of
    // whatever they interrupt: the interrupted code keeps its @error, and the
    // subsystems' level slots are saved and put back around them.
    Event,
    // Start and exit functions: they interrupt nothing, so the subsystems'
    // state they leave behind stays for what runs next.
    StartOrExit,
};

// State of a subsystem that belongs to the code an event function interrupts
// (the last found window of the window searches, say): an event call saves it
// when the function starts and restores it when the function returns, so that
// a wait in progress goes on as if nothing had happened. The function itself
// starts from the state as it was. Calls from the script's code share it.
class LevelSlot {
public:
    virtual ~LevelSlot() = default;
    virtual std::any Save(Interpreter& interp) = 0;
    virtual void Restore(Interpreter& interp, std::any saved) = 0;
};

struct CallLevel {
    CallFrame frame;
    CallKind kind = CallKind::Script;
    Variant withObject = Variant(Text());  // an Object while a With block is active
    size_t withLine = 0;                   // the line of the active With statement; 0: none
    int32_t numParams = 0;                 // @NUMPARAMS: the arguments this call was given
    int expressionNesting = 0;             // nested evaluations at this level
    ActiveWait wait;                       // what a waiting built-in of this level waits for

    // Where the caller resumes, put back when the level is left.
    size_t callerLine = 0;
    size_t callerBlockBase = 0;
    std::vector<std::pair<LevelSlot*, std::any>> savedSlots;  // event calls only
};

}  // namespace korvex
