// Token: one lexical item of a script line, and TokenCache: the tokens of
// every loaded line, kept for the whole run. Statements execute from these
// tokens; the text of a line is never scanned again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "value/text.h"

namespace korvex {

// The numeric values are fixed: compiled archives store them.
enum class TokenKind : int16_t {
    Keyword = 0,           // payload: keyword id
    BuiltinName = 1,       // payload: index in the built-in table
    Int32Literal = 5,
    Int64Literal = 16,
    DoubleLiteral = 32,
    // 48 to 63 carry a Text.
    KeywordText = 48,      // archive only: a keyword written as text
    BuiltinText = 49,      // archive only: a built-in name written as text
    MacroName = 50,        // upper case, without '@'
    VariableName = 51,     // upper case, without '$'
    UserFunctionName = 52, // upper case
    MemberName = 53,       // as written, without '.'
    StringLiteral = 54,    // the units between the quotes, doubled quotes made single
    DirectiveLine = 55,    // archive only
    Comma = 64,
    Equal = 65,            // assignment or comparison
    Greater = 66,
    Less = 67,
    NotEqual = 68,
    GreaterEqual = 69,
    LessEqual = 70,
    LeftParen = 71,
    RightParen = 72,
    Plus = 73,
    Minus = 74,
    Divide = 75,
    Multiply = 76,
    Concat = 77,
    LeftBracket = 78,
    RightBracket = 79,
    StrictEqual = 80,
    Power = 81,
    PlusAssign = 82,
    MinusAssign = 83,
    DivideAssign = 84,
    MultiplyAssign = 85,
    ConcatAssign = 86,
    EndOfLine = 127,
};

inline bool CarriesText(TokenKind kind) {
    return static_cast<int16_t>(kind) >= 48 && static_cast<int16_t>(kind) <= 63;
}

// 24 bytes. Copying shares the text block, never the characters.
struct Token {
    TokenKind kind = TokenKind::EndOfLine;
    int16_t column = 0;  // first unit of the token in its line (saturates at 32767)
    union {
        int64_t integer = 0;  // Int32 (sign-extended) and Int64 literals, keyword id, built-in index
        double real;          // DoubleLiteral
    };
    Text text;  // kinds that CarriesText()

    static Token Simple(TokenKind kind, int16_t column) {
        Token t;
        t.kind = kind;
        t.column = column;
        return t;
    }
    static Token WithInteger(TokenKind kind, int16_t column, int64_t value) {
        Token t = Simple(kind, column);
        t.integer = value;
        return t;
    }
    static Token WithDouble(int16_t column, double value) {
        Token t = Simple(TokenKind::DoubleLiteral, column);
        t.real = value;
        return t;
    }
    static Token WithText(TokenKind kind, int16_t column, Text value) {
        Token t = Simple(kind, column);
        t.text = std::move(value);
        return t;
    }

    bool IsKeyword(int32_t id) const { return kind == TokenKind::Keyword && integer == id; }
    int32_t Int32() const { return static_cast<int32_t>(integer); }
};

static_assert(sizeof(Token) <= 24, "tokens are copied in bulk; keep them small");

using TokenList = std::vector<Token>;

// One token list per line of the LineStore, by line number 1 ... N (slot 0
// unused). Filled once, by TokenizeScript or by the archive reader.
class TokenCache {
public:
    bool IsBuilt() const { return !lines_.empty(); }
    size_t LineCount() const { return lines_.empty() ? 0 : lines_.size() - 1; }
    const TokenList& Line(size_t lineNumber) const { return lines_[lineNumber]; }

    void Allocate(size_t lineCount) {
        ++edits_;
        lines_.assign(lineCount + 1, TokenList());
    }
    TokenList& MutableLine(size_t lineNumber) {
        ++edits_;
        return lines_[lineNumber];
    }
    void Clear() {
        ++edits_;
        lines_.clear();
    }
    // Changes whenever the lines may have changed, so that what was derived
    // from them (compiled expressions) can tell it is out of date.
    uint64_t Edits() const noexcept { return edits_; }

private:
    std::vector<TokenList> lines_;
    uint64_t edits_ = 0;
};

}  // namespace korvex
