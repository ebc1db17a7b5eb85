/*
 * Runs the three preparation steps in order (tokenising, checking the block structure, building
 * the function table) and stops at the first that fails; a lexical failure is reported here, while
 * the two later steps are handed the sink.
 */
#include "interp/script_preparation.h"

#include "interp/blocks.h"
#include "interp/functions.h"
#include "interp/interpreter.h"
#include "source/lexer.h"

namespace korvex {

bool PrepareScript(const LineStore& lines, TokenCache& tokens, Interpreter& interp, DiagnosticSink& diagnostics) {
    TokenizeScriptResult result = TokenizeScript(lines, tokens);
    if (!result.ok) {
        diagnostics.Report(Diagnostic::Lexical(result.messageId, static_cast<int64_t>(result.line), result.column));
        return false;
    }
    return VerifyBlocks(tokens, interp.Structure(), diagnostics) &&
           BuildFunctionTable(tokens, interp.Functions(), diagnostics);
}

}  // namespace korvex
