// The lexer: turns one cleaned script line (no comment, no surrounding white
// space, continuations joined) into tokens, and the whole LineStore into the
// TokenCache. It reports nothing itself; callers report the failure it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "source/line_store.h"
#include "source/message_ids.h"
#include "source/token.h"

namespace korvex {

struct TokenizeResult {
    bool ok = true;
    int32_t messageId = 0;  // kMsgCannotParse, kMsgUnclosedString, kMsgMissingName or kMsgBadFollower when !ok
    int32_t column = 0;     // where the report's marker goes (not limited to 16 bits)
};

struct TokenizeScriptResult : TokenizeResult {
    size_t line = 0;  // the failing line, 1-based
};

// Replaces `out` with the tokens of `text`, ending with one EndOfLine token.
// On failure `out` is left empty. `lineNumber` is the LineStore line, or 0 for
// code built at run time; `isLastLine` tells whether it is the store's last
// line (only there may the end-of-file mark U+001A stand, alone).
TokenizeResult TokenizeLine(size_t lineNumber, std::u16string_view text, bool isLastLine, TokenList& out);

// Tokenises lines 1 ... N into `cache`, stopping at the first failure, which
// leaves the cache empty. Once the cache is built a further call does nothing.
TokenizeScriptResult TokenizeScript(const LineStore& lines, TokenCache& cache);

}  // namespace korvex
