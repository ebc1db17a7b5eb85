// User functions: the FunctionTable collected from the Func lines before the
// run, the call from an expression or statement (CallUserFunction) and the
// call the host makes for adlib, hot-key, event, start and exit functions
// (CallEventFunction). The header is read once, when the table is built: a
// call binds its arguments from the parameters kept in the FunctionRecord
// straight into the slots of the callee's frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "interp/call_level.h"
#include "source/diagnostics.h"
#include "source/token.h"
#include "value/scope.h"
#include "value/text.h"
#include "value/variant.h"

namespace korvex {

class DiagnosticSink;
class Interpreter;
class ExpressionSource;

struct FunctionParameter {
    Text name;  // upper case, without the '$'
    bool byRef = false;
    bool isConst = false;
    bool hasDefault = false;
    Variant defaultValue;

    uint32_t Flags() const { return VariableFlag::Parameter | (isConst ? uint32_t{VariableFlag::Const} : 0u); }
};

struct FunctionRecord {
    Text name;  // upper case
    size_t funcLine = 0;
    size_t endLine = 0;  // its EndFunc
    int32_t parameterCount = 0;
    int32_t requiredCount = 0;  // the parameters before the first one with a default
    std::vector<FunctionParameter> parameters;
    // The slots of its calls' local variables: the parameters first, in
    // order, then the names the body declares, as the calls meet them.
    std::shared_ptr<FrameLayout> layout = std::make_shared<FrameLayout>();
};

class FunctionTable {
public:
    // nullptr when no function has this (upper-case) name.
    const FunctionRecord* Find(std::u16string_view upperName) const;
    // The same for a name in any letter case, as the host's lists keep them.
    const FunctionRecord* FindAnyCase(std::u16string_view name) const;
    // Find for the name of a call site's token: the record is remembered by
    // the name's storage, so a call site hashes its name once.
    const FunctionRecord* FindCallee(const Text& upperName);
    // False when the name is taken.
    bool Add(FunctionRecord record);
    size_t Count() const noexcept { return records_.size(); }
    void Clear();

private:
    std::vector<FunctionRecord> records_;  // in order of definition
    std::unordered_map<std::u16string_view, size_t> index_;  // views into the records' names
    // Holds a share of each name, so its storage cannot serve another name.
    struct CachedCallee {
        Text name;
        const FunctionRecord* function = nullptr;
    };
    static constexpr size_t kCalleeCacheSize = 64;
    std::vector<CachedCallee> callees_ = std::vector<CachedCallee>(kCalleeCacheSize);
};

// Collects every Func line of the script into `table`. Reports the first
// malformed header (105, 114, 131, 132, 145, 171) and returns false.
bool BuildFunctionTable(const TokenCache& tokens, FunctionTable& table, DiagnosticSink& diagnostics);

// The call whose name token is at `position`: binds the arguments, runs the
// body in a nested run loop and leaves `position` after the ')'. False after
// a reported error, when the body was abandoned or the run is stopping.
bool CallUserFunction(Interpreter& interp, std::span<const Token> tokens, size_t& position, Variant& result);

// The call of `function` named at `name` with the values of its arguments,
// all by value (the compiled call of a function with no ByRef parameter):
// checks the count, moves the values into the callee's slots (they are
// left empty) and runs the body. As CallUserFunction.
bool CallWithValues(Interpreter& interp, const FunctionRecord& function, const Token& name,
                    std::span<Variant> arguments, Variant& result);

// Runs a function with no arguments on behalf of the host, in between the
// lines of whatever it interrupts, which carries on afterwards as if nothing
// had happened: its line, its open blocks and its wait are put back and its
// @error and @extended are left alone; for an event (not a start or exit
// function) the level slots too. `result`, when given, receives the return
// value. `arguments`, when given, go to the parameters in order; the
// parameters after them take their defaults, or 0. False when the run loop
// could not be entered (154).
bool CallEventFunction(Interpreter& interp, const FunctionRecord& function, Variant* result = nullptr,
                       CallKind kind = CallKind::Event, std::span<const Variant> arguments = {});

// The statements of function bodies. `tokens` starts with the keyword;
// Return takes its value from `source`.
bool ExecuteReturn(Interpreter& interp, std::span<const Token> tokens, ExpressionSource& source);
bool ExecuteEndFunc(Interpreter& interp);
// A Func line reached by the flow of the script: the definition is passed over.
bool SkipFunctionDefinition(Interpreter& interp, std::span<const Token> tokens, size_t& nextLine);

}  // namespace korvex
