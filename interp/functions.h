// User functions: the FunctionTable collected from the Func lines before the
// run, the call from an expression or statement (CallUserFunction) and the
// call the host makes for adlib, hot-key, event, start and exit functions
// (CallEventFunction). Parameters are not stored: each call reads them again
// from the Func line's tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "interp/call_level.h"
#include "source/diagnostics.h"
#include "source/token.h"
#include "value/text.h"
#include "value/variant.h"

namespace korvex {

class DiagnosticSink;
class Interpreter;

struct FunctionRecord {
    Text name;  // upper case
    size_t funcLine = 0;
    size_t endLine = 0;  // its EndFunc
    int32_t parameterCount = 0;
    int32_t requiredCount = 0;  // the parameters before the first one with a default
};

class FunctionTable {
public:
    // nullptr when no function has this (upper-case) name.
    const FunctionRecord* Find(std::u16string_view upperName) const;
    // The same for a name in any letter case, as the host's lists keep them.
    const FunctionRecord* FindAnyCase(std::u16string_view name) const;
    // False when the name is taken.
    bool Add(FunctionRecord record);
    size_t Count() const noexcept { return records_.size(); }
    void Clear();

private:
    std::vector<FunctionRecord> records_;  // in order of definition
    std::unordered_map<std::u16string_view, size_t> index_;  // views into the records' names
};

// Collects every Func line of the script into `table`. Reports the first
// malformed header (105, 114, 131, 132, 145, 171) and returns false.
bool BuildFunctionTable(const TokenCache& tokens, FunctionTable& table, DiagnosticSink& diagnostics);

// The call whose name token is at `position`: binds the arguments, runs the
// body in a nested run loop and leaves `position` after the ')'. False after
// a reported error, when the body was abandoned or the run is stopping.
bool CallUserFunction(Interpreter& interp, std::span<const Token> tokens, size_t& position, Variant& result);

// Runs a function with no arguments on behalf of the host, in between the
// lines of whatever it interrupts, which carries on afterwards as if nothing
// had happened: its line, its open blocks and its wait are put back and its
// @error and @extended are left alone; for an event (not a start or exit
// function) the level slots too. `result`, when given, receives the return
// value. False when the run loop could not be entered (154).
bool CallEventFunction(Interpreter& interp, const FunctionRecord& function, Variant* result = nullptr,
                       CallKind kind = CallKind::Event);

// The statements of function bodies. `tokens` starts with the keyword.
bool ExecuteReturn(Interpreter& interp, std::span<const Token> tokens);
bool ExecuteEndFunc(Interpreter& interp);
// A Func line reached by the flow of the script: the definition is passed over.
bool SkipFunctionDefinition(Interpreter& interp, std::span<const Token> tokens, size_t& nextLine);

}  // namespace korvex
