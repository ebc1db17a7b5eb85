// Interpreter: the single run-time object of a script run. It holds the
// variables, the call frames with @error and @extended, the run-time options,
// the With object and the evaluator's reusable stacks, and it runs lines of
// the token cache. Errors that stop the script go through the ErrorReporter
// it is given; it never touches the system itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "interp/blocks.h"
#include "interp/builtin_table.h"
#include "interp/extension_points.h"
#include "interp/functions.h"
#include "interp/options.h"
#include "interp/process_tables.h"
#include "interp/run_loop.h"
#include "source/token.h"
#include "value/scope.h"
#include "value/variant.h"

namespace korvex {

class ErrorReporter;
class LineStore;

using Tokens = std::span<const Token>;

// The catalogue ids the interpreter core raises.
enum RuntimeMessage : int32_t {
    kMsgBadFunc = 105,
    kMsgMissingRightParen = 107,
    kMsgUnbalancedParens = 109,
    kMsgBadExpression = 110,
    kMsgBadCall = 111,
    kMsgWrongArgumentCount = 112,
    kMsgReDimNotArray = 113,
    kMsgExtraText = 114,
    kMsgIfWithoutEndIf = 115,
    kMsgElseWithoutIf = 116,
    kMsgEndIfWithoutIf = 117,
    kMsgTooManyElse = 118,
    kMsgWhileWithoutWend = 119,
    kMsgWendWithoutWhile = 120,
    kMsgUndeclared = 121,
    kMsgBadSubscript = 122,
    kMsgMalformedSubscript = 123,
    kMsgNotAnArray = 124,
    kMsgTooManySubscripts = 125,
    kMsgMissingDimensions = 126,
    kMsgBadDeclarationList = 127,
    kMsgNotAnAssignment = 128,
    kMsgBadKeyword = 129,
    kMsgArrayTooLarge = 130,
    kMsgFuncWithoutEndFunc = 131,
    kMsgDuplicateFunction = 132,
    kMsgUnknownFunction = 133,
    kMsgUnknownMacro = 134,
    kMsgContinueLoopOutside = 143,
    kMsgBadParameter = 145,
    kMsgDoWithoutUntil = 146,
    kMsgUntilWithoutDo = 147,
    kMsgBadFor = 148,
    kMsgNextWithoutFor = 149,
    kMsgExitLoopOutsideLoop = 150,
    kMsgForWithoutNext = 151,
    kMsgCaseWithoutSelect = 152,
    kMsgEndSelectWithoutSelect = 153,
    kMsgNestingTooDeep = 154,
    kMsgStaticExists = 155,
    kMsgStaticRedeclared = 156,
    kMsgBadEnum = 157,
    kMsgKeywordAfterThen = 159,
    kMsgSelectWithoutEnd = 160,
    kMsgIfWithoutThen = 161,
    kMsgAssignToConst = 163,
    kMsgConstOfVariable = 164,
    kMsgWithNotObject = 165,
    kMsgMemberOutsideWith = 167,
    kMsgNestedWith = 168,
    kMsgNotAnObject = 169,
    kMsgParameterTwice = 171,
    kMsgReDimLiteral = 172,
    kMsgConstRedeclared = 174,
    kMsgParameterRedeclared = 175,
    kMsgConstByRef = 176,
    kMsgSelfInitialisation = 177,
    kMsgEndSwitchWithoutSwitch = 179,
    kMsgSwitchWithoutEnd = 180,
    kMsgContinueCaseOutside = 181,
    kMsgNoSuchFunction = 184,
    kMsgReservedExitCode = 185,
    kMsgCannotParse = 5000,
};

// One per active user-function call, plus the bottom frame of the main script.
struct CallFrame {
    Variant returnValue;
    bool returnSet = false;
    int32_t error = 0;  // @error
    bool errorSetByScript = false;
    Variant extended;  // @extended, normally Int32
    bool extendedSetByScript = false;
};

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

    explicit Interpreter(ErrorReporter& reporter);
    // With a reporter of its own over an empty line store, for code that runs
    // no script lines (built-in handlers under test).
    Interpreter();
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    ErrorReporter& Reporter() noexcept { return reporter_; }
    // Reports a runtime error at `column` of the current line (-1: no
    // marker); the script stops. Nothing is shown while errors are suppressed
    // or the run is already stopping.
    void RaiseError(int32_t messageId, int64_t column);
    // True once the run is stopping (an error, Exit, the end of the script).
    bool Stopping() const noexcept;

    // The lines the host loaded; ExecuteLine runs them.
    void SetTokenCache(const TokenCache* cache) noexcept { tokenCache_ = cache; }
    // Runs line `lineIndex` (1-based) of the token cache as one statement.
    // False when the statement failed (reported) or the run is stopping.
    bool ExecuteLine(size_t lineIndex);
    size_t CurrentLine() const noexcept { return currentLine_; }
    // Also tells the reporter, so that errors point at this line.
    void SetCurrentLine(size_t lineIndex) noexcept;

    Variables& Vars() noexcept { return variables_; }
    RuntimeOptions& Options() noexcept { return options_; }
    HostFacts& Host() noexcept { return host_; }
    InterpreterHooks& Hooks() noexcept { return hooks_; }
    // An Object while a With block is active, else the empty String.
    Variant& WithObject() noexcept { return withObject_; }
    EvaluationScratch& Scratch() noexcept { return scratch_; }
    // What the run holds outside the script's values (files, pipes, caches);
    // torn down after the values, at the end of the run.
    ProcessTables& Tables() noexcept { return tables_; }
    // Nested evaluations of the current call level. A user-function call
    // saves it, starts its body at 0 and restores it on return.
    int& ExpressionNesting() noexcept { return expressionNesting_; }
    // The line of the active With statement (0: none): leaving a loop that
    // holds it ends the With block.
    size_t& WithLine() noexcept { return withLine_; }

    // ---- the script's structure and the run (blocks, functions, run loop) ----
    const TokenCache* TokenLines() const noexcept { return tokenCache_; }
    BlockMap& Structure() noexcept { return structure_; }
    BlockStack& Blocks() noexcept { return blocks_; }
    FunctionTable& Functions() noexcept { return functions_; }
    RunState& Run() noexcept { return run_; }
    // Drops every value the script holds (variables, frames, the With
    // object, open blocks, event macros) once the run is over.
    void ReleaseScriptValues();

    // ---- call frames: @error and @extended ----
    CallFrame& TopFrame() { return frames_.back(); }
    const CallFrame& TopFrame() const { return frames_.back(); }
    void PushFrame() { frames_.emplace_back(); }
    // The bottom frame (the main script) is never popped.
    void PopFrame() {
        if (frames_.size() > 1) frames_.pop_back();
    }
    size_t FrameCount() const noexcept { return frames_.size(); }
    // @NUMPARAMS: the arguments given to the current user-function call; a
    // call saves it, sets it and restores it on return.
    int32_t& NumParams() noexcept { return numParams_; }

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
    std::span<const FunctionResolver> FunctionResolvers() const noexcept { return resolvers_; }

private:
    struct OwnReporter;
    std::unique_ptr<OwnReporter> ownReporter_;  // before reporter_, which may refer into it
    ErrorReporter& reporter_;
    ProcessTables tables_;  // early: destroyed after every value the script holds
    const TokenCache* tokenCache_ = nullptr;
    size_t currentLine_ = 0;
    Variables variables_;
    std::vector<CallFrame> frames_;
    RuntimeOptions options_;
    HostFacts host_;
    std::vector<std::pair<Text, Variant>> eventMacros_;  // a handful, looked up in order
    std::vector<std::span<const MacroRow>> macroFamilies_;
    std::vector<FunctionResolver> resolvers_;
    InterpreterHooks hooks_;
    Variant withObject_;
    size_t withLine_ = 0;
    BlockMap structure_;
    BlockStack blocks_;
    FunctionTable functions_;
    RunState run_;
    EvaluationScratch scratch_;
    int expressionNesting_ = 0;
    int32_t numParams_ = 0;
};

}  // namespace korvex
