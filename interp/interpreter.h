// Interpreter: the single run-time object of a script run. It holds the
// variables, the call frames with @error and @extended, the run-time options,
// the With object and the evaluator's reusable stacks, and it runs lines of
// the token cache. It owns the run's status (stopping, the exit code, the
// suppression of errors) and hands the errors that stop the script to the
// DiagnosticSink it is given; it never touches the system itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "interp/blocks.h"
#include "interp/call_level.h"
#include "interp/compiler.h"
#include "interp/extension_points.h"
#include "interp/functions.h"
#include "interp/options.h"
#include "interp/process_tables.h"
#include "interp/run_loop.h"
#include "source/token.h"
#include "value/scope.h"
#include "value/variant.h"

namespace korvex {

class BuiltinTable;
class DiagnosticSink;
class LineStore;
struct Diagnostic;

using Tokens = std::span<const Token>;

// What the host knows about the script and the macros show. The host fills
// them before the run; the core only reads them.
struct HostFacts {
    Text scriptFullPath;   // @SCRIPTFULLPATH
    Text scriptName;       // @SCRIPTNAME
    Text scriptDirectory;  // @SCRIPTDIR: no trailing backslash, except for a drive root
    bool compiled = false;             // @COMPILED: the script came from a compiled archive
    const LineStore* lines = nullptr;  // @SCRIPTLINENUMBER reads source line numbers here

    // Records the absolute path of the script and, from it, its file name
    // and directory.
    void SetScriptPath(const Text& fullPath);
};

// What later parts of the language plug in. Each may be missing: the evaluator
// then behaves as if the feature had nothing to offer.
struct InterpreterHooks {
    // Calls the user function whose name token is at `position`: binds the
    // arguments, runs the body and leaves `position` after the closing ')'.
    // A name no script function has goes to the resolvers of
    // interp/extension_points.h, then is unknown (133). Reports its own
    // errors; false on failure.
    // Missing: every user-function name is unknown (133).
    bool (*callUserFunction)(Interpreter&, Tokens tokens, size_t& position, Variant& result) = nullptr;
    // Whether the tray icon shows, and showing or removing it, for
    // Opt("TrayIconHide"). Missing: there is no tray icon; the option reads
    // hidden and setting it changes nothing.
    bool (*trayIconVisible)(Interpreter&) = nullptr;
    void (*showTrayIcon)(Interpreter&, bool show) = nullptr;
    // Receives console output when it is mirrored to the debugger.
    void (*debugOutput)(std::u16string_view text) = nullptr;
};

// The evaluator's stacks and argument lists, kept across evaluations so that
// an expression allocates nothing once they have grown. Nested evaluations
// work above the part their callers use.
struct EvaluationScratch {
    std::vector<Variant> values;
    std::vector<uint8_t> operators;
    std::deque<ArgumentList> argumentLists;  // a deque: growing never moves a list in use
    size_t argumentListsInUse = 0;
};

class Interpreter {
public:
    // Nested evaluations (a call or a subscript inside an expression) allowed
    // within one call level; deeper nesting is reported (154) rather than
    // risking the machine stack.
    static constexpr int kMaxExpressionNesting = 256;

    // The exit code of a runtime error while the SetExitCode option is on is
    // this plus the message id; Exit refuses codes from here on.
    static constexpr int32_t kErrorExitCodeBase = 0x7FFFF000;

    explicit Interpreter(DiagnosticSink& diagnostics);
    // With nowhere to show errors, for code that runs no script lines
    // (built-in handlers under test): an error still stops the run.
    Interpreter();
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Reports a runtime error at `column` of the current line (-1: no
    // marker); the script stops with the error's exit code. Nothing happens
    // while errors are suppressed or the run is already stopping.
    void RaiseError(int32_t messageId, int64_t column);
    // The same, even while errors are suppressed: for an error that code
    // built at run time must not swallow.
    void RaiseUnsuppressedError(int32_t messageId, int64_t column);
    // An error inside an object statement: message 114, with `text` after
    // the marker in place of the line's text.
    void RaiseErrorText(const Text& text);
    // True once the run is stopping (an error, Exit, the end of the script).
    bool Stopping() const noexcept { return run_.stopRequested; }

    // The lines the host loaded; ExecuteLine runs them.
    void SetTokenCache(const TokenCache* cache) noexcept {
        tokenCache_ = cache;
        compiled_.Forget();
    }
    // Runs line `lineIndex` (1-based) of the token cache as one statement.
    // False when the statement failed (reported) or the run is stopping.
    bool ExecuteLine(size_t lineIndex);
    size_t CurrentLine() const noexcept { return currentLine_; }
    // Errors raised from now on point at this line.
    void SetCurrentLine(size_t lineIndex) noexcept { currentLine_ = lineIndex; }

    Variables& Vars() noexcept { return variables_; }
    RuntimeOptions& Options() noexcept { return options_; }
    HostFacts& Host() noexcept { return host_; }
    InterpreterHooks& Hooks() noexcept { return hooks_; }
    // The handlers of the built-ins. Until a table is set every built-in is
    // without one; the table must outlive the interpreter's use of it.
    const BuiltinTable& Builtins() const noexcept { return *builtins_; }
    void SetBuiltins(const BuiltinTable& table) noexcept { builtins_ = &table; }
    // An Object while a With block is active, else the empty String.
    const Variant& WithObject() const noexcept { return Level().withObject; }
    // What the run holds outside the script's values (files, pipes, caches);
    // torn down after the values, at the end of the run.
    ProcessTables& Tables() noexcept { return tables_; }
    // The line of the active With statement (0: none): leaving a loop that
    // holds it ends the With block.
    size_t WithLine() const noexcept { return Level().withLine; }
    // Starts a With block on the current line; EndWith ends it.
    void BeginWith(Variant object);
    void EndWith();
    EvaluationScratch& Scratch() noexcept { return scratch_; }
    // The expressions compiled so far (interp/compiler.h).
    CompiledCode& Compiled() noexcept { return compiled_; }
    // Nested evaluations of the current call level.
    int ExpressionNesting() const noexcept { return Level().expressionNesting; }

    // ---- the script's structure and the run (blocks, functions, run loop) ----
    const TokenCache* TokenLines() const noexcept { return tokenCache_; }
    BlockMap& Structure() noexcept { return structure_; }
    BlockStack& Blocks() noexcept { return blocks_; }
    FunctionTable& Functions() noexcept { return functions_; }
    RunState& Run() noexcept { return run_; }
    // Drops every value the script holds (variables, frames, the With
    // object, open blocks, event macros) once the run is over.
    void ReleaseScriptValues();

    // ---- call levels (interp/call_level.cpp) ----
    // The record of the current level. A function call enters a level of its
    // own: the caller's line, open blocks and local scope are saved, and the
    // new level starts with a fresh local frame laid out by `layout` (none:
    // the layout of frames that belong to no function), a fresh call frame,
    // no With block, no wait, no nested evaluation and @NumParams =
    // `argumentCount`; an event call also saves the level slots. LeaveLevel puts all of it back, passing
    // what a script call set with SetError and SetExtended to its caller.
    // The main script's level is never left.
    CallLevel& Level() noexcept { return *level_; }
    const CallLevel& Level() const noexcept { return *level_; }
    void EnterLevel(CallKind kind, int32_t argumentCount, FrameLayout* layout = nullptr);
    void LeaveLevel();
    size_t LevelCount() const noexcept { return levelCount_; }
    // The state of a subsystem that event calls save and restore (see
    // LevelSlot); kept for the whole run.
    void AddLevelSlot(LevelSlot& slot) { levelSlots_.push_back(&slot); }

    // ---- call frames: @error and @extended ----
    CallFrame& TopFrame() { return Level().frame; }
    const CallFrame& TopFrame() const { return Level().frame; }
    // @NUMPARAMS: the arguments given to the current user-function call.
    int32_t NumParams() const noexcept { return Level().numParams; }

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

    // ---- macros (interp/macros.cpp) ----
    // The value of a macro (name upper case, without '@'); false if unknown.
    bool ReadMacro(std::u16string_view name, Variant& value);
    // Makes `name` (upper case, without '@') a macro with this value, for
    // the event functions the host calls; it keeps the value until the next
    // publication, for the rest of the run.
    void PublishEventMacro(std::u16string_view name, const Variant& value);
    // Adds a family's macros; `rows` stays the family's (a constant list).
    // They are read after the core's own.
    void AddMacros(std::span<const MacroRow> rows) { macroFamilies_.push_back(rows); }

    // ---- function names the script does not define (interp/extension_points.h) ----
    void AddFunctionResolver(FunctionResolver resolver) { resolvers_.push_back(resolver); }
    void SetNotAnObjectHandler(NotAnObjectHandler handler) { notAnObjectHandler_ = handler; }
    // True when an installed error handler took member syntax on a value
    // that is not an Object; else the caller raises 169.
    bool OfferNotAnObject(std::u16string_view description) {
        return notAnObjectHandler_ && notAnObjectHandler_(*this, description);
    }
    std::span<const FunctionResolver> FunctionResolvers() const noexcept { return resolvers_; }

private:
    void Raise(const Diagnostic& diagnostic);
    static void ResetLevel(CallLevel& level);

    DiagnosticSink& diagnostics_;
    ProcessTables tables_;  // early: destroyed after every value the script holds
    const TokenCache* tokenCache_ = nullptr;
    size_t currentLine_ = 0;
    Variables variables_;
    // A deque, so that the record of a level stays where it is while the
    // levels above it come and go. Records past levelCount_ are kept, reset,
    // for the next calls: a call then allocates no level record.
    std::deque<CallLevel> levels_;
    size_t levelCount_ = 1;
    CallLevel* level_;  // the current level, levels_[levelCount_ - 1]
    std::vector<LevelSlot*> levelSlots_;
    RuntimeOptions options_;
    HostFacts host_;
    std::vector<std::pair<Text, Variant>> eventMacros_;  // a handful, looked up in order
    std::vector<std::span<const MacroRow>> macroFamilies_;
    std::vector<FunctionResolver> resolvers_;
    NotAnObjectHandler notAnObjectHandler_ = nullptr;
    InterpreterHooks hooks_;
    const BuiltinTable* builtins_;
    BlockMap structure_;
    BlockStack blocks_;
    FunctionTable functions_;
    RunState run_;
    EvaluationScratch scratch_;
    CompiledCode compiled_;
};

}  // namespace korvex
