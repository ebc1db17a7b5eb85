#include "source/lexer.h"

#include <cstdint>
#include <iterator>
#include <limits>

#include "source/builtin_names.h"
#include "source/keyword_table.h"
#include "source/message_ids.h"
#include "value/number_text.h"

namespace korvex {

namespace {

constexpr char16_t kEndOfFileMark = u'\x1A';
// Longer than any keyword or built-in name: a longer word is a user function.
constexpr size_t kLongestLookupWord = 64;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsHexDigit(char16_t c) { return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool IsLetterOrUnderscore(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }
bool IsNameUnit(char16_t c) { return IsLetterOrUnderscore(c) || IsDigit(c); }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Token columns are 16 bits; on very long lines they stop at the largest
// value rather than wrap to a negative or wrong position.
int16_t TokenColumn(size_t index) {
    constexpr size_t kMax = std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(index < kMax ? index : kMax);
}
int32_t ReportColumn(size_t index) {
    constexpr size_t kMax = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(index < kMax ? index : kMax);
}

struct OperatorSpelling {
    char16_t first;
    char16_t second;  // 0 for a one-unit operator
    TokenKind kind;
};
// Two-unit spellings first, so that the longest match wins.
constexpr OperatorSpelling kOperators[] = {
    {u'&', u'=', TokenKind::ConcatAssign}, {u'*', u'=', TokenKind::MultiplyAssign},
    {u'+', u'=', TokenKind::PlusAssign},   {u'-', u'=', TokenKind::MinusAssign},
    {u'/', u'=', TokenKind::DivideAssign}, {u'<', u'=', TokenKind::LessEqual},
    {u'<', u'>', TokenKind::NotEqual},     {u'=', u'=', TokenKind::StrictEqual},
    {u'>', u'=', TokenKind::GreaterEqual}, {u'&', 0, TokenKind::Concat},
    {u'(', 0, TokenKind::LeftParen},       {u')', 0, TokenKind::RightParen},
    {u'*', 0, TokenKind::Multiply},        {u'+', 0, TokenKind::Plus},
    {u',', 0, TokenKind::Comma},           {u'-', 0, TokenKind::Minus},
    {u'/', 0, TokenKind::Divide},          {u'<', 0, TokenKind::Less},
    {u'=', 0, TokenKind::Equal},           {u'>', 0, TokenKind::Greater},
    {u'[', 0, TokenKind::LeftBracket},     {u']', 0, TokenKind::RightBracket},
    {u'^', 0, TokenKind::Power},
};

// True when a '-' after this token is a sign rather than a subtraction: the
// token cannot end an operand. That holds for the operators and separators
// (everything from ',' to '&=' except the closing brackets) and for the
// keywords other than the four that are values themselves.
bool PrecedesSign(const Token& token) {
    if (token.kind == TokenKind::Keyword) {
        int32_t id = token.Int32();
        return id != Keyword::True && id != Keyword::False && id != Keyword::Default && id != Keyword::Null;
    }
    int16_t kind = static_cast<int16_t>(token.kind);
    return kind >= static_cast<int16_t>(TokenKind::Comma) && kind <= static_cast<int16_t>(TokenKind::ConcatAssign) &&
           token.kind != TokenKind::RightParen && token.kind != TokenKind::RightBracket;
}

// True when a '.' after this token can only be a member access: the token
// ends an operand that may hold an object (a variable, a macro, a member, a
// call's result or an array element). Such a '.' must be followed by a name;
// elsewhere (after an operator, a keyword, a literal, or at the start of a
// statement) a lone '.' is read as the number 0.
bool EndsObjectOperand(TokenKind kind) {
    return kind == TokenKind::VariableName || kind == TokenKind::MacroName || kind == TokenKind::MemberName ||
           kind == TokenKind::RightParen || kind == TokenKind::RightBracket;
}

class LineScanner {
public:
    LineScanner(std::u16string_view text, TokenList& out) : text_(text), out_(out) {}

    TokenizeResult Run(bool acceptEndOfFileMark) {
        out_.clear();
        if (text_.size() == 1 && text_[0] == kEndOfFileMark) {
            if (!acceptEndOfFileMark) {
                Fail(kMsgCannotParse, 0);
                return result_;
            }
            pos_ = text_.size();
        }
        for (;;) {
            while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
            if (pos_ == text_.size()) {
                out_.push_back(Token::Simple(TokenKind::EndOfLine, TokenColumn(pos_)));
                return {};
            }
            char16_t c = text_[pos_];
            bool ok;
            if (IsDigit(c) || c == u'.') ok = ScanNumberOrMember();
            else if (IsLetterOrUnderscore(c)) ok = ScanWord();
            else if (c == u'"' || c == u'\'') ok = ScanString();
            else if (c == u'$') ok = ScanPrefixedName(TokenKind::VariableName);
            else if (c == u'@') ok = ScanPrefixedName(TokenKind::MacroName);
            else ok = ScanOperator();
            if (!ok) {
                out_.clear();
                return result_;
            }
        }
    }

private:
    bool Fail(int32_t messageId, size_t column) {
        result_ = {false, messageId, ReportColumn(column)};
        return false;
    }

    size_t NameEnd(size_t from) const {
        while (from < text_.size() && IsNameUnit(text_[from])) ++from;
        return from;
    }
    bool IsUnaryMinusBefore() const {
        if (out_.empty() || out_.back().kind != TokenKind::Minus) return false;
        return out_.size() == 1 || PrecedesSign(out_[out_.size() - 2]);
    }
    // A sign folded into its literal: the '-' becomes '+' and the value is
    // negated, so -2147483648 can be an Int32 literal.
    void PushNegatedLiteral(size_t start, int64_t magnitude) {
        out_.back().kind = TokenKind::Plus;
        int64_t value = -magnitude;
        bool fits = value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
        out_.push_back(Token::WithInteger(fits ? TokenKind::Int32Literal : TokenKind::Int64Literal,
                                          TokenColumn(start), value));
    }

    // A number, or failing that after a '.', a member name.
    bool ScanNumberOrMember() {
        size_t start = pos_;
        if (TryNumber(start)) return true;
        if (text_[start] != u'.') return Fail(kMsgCannotParse, start);
        return ScanPrefixedName(TokenKind::MemberName);
    }

    // Reads the number at `start` and returns true, or returns false having
    // read nothing.
    bool TryNumber(size_t start) {
        if (text_[start] == u'0' && start + 1 < text_.size() && (text_[start + 1] == u'x' || text_[start + 1] == u'X'))
            return TryHexNumber(start);

        size_t i = start;
        size_t digits = 0;
        for (; i < text_.size() && IsDigit(text_[i]); ++i) ++digits;
        bool isDouble = false;
        if (i < text_.size() && text_[i] == u'.') {
            isDouble = true;
            for (++i; i < text_.size() && IsDigit(text_[i]); ++i) ++digits;
        }
        if (digits == 0) {
            // A '.' before a name is a member; a lone '.' reads as 0, except
            // where it can only be a member access that lacks its name.
            bool beforeName = i < text_.size() && IsNameUnit(text_[i]);
            if (beforeName || (!out_.empty() && EndsObjectOperand(out_.back().kind))) return false;
            out_.push_back(Token::WithDouble(TokenColumn(start), 0.0));
            pos_ = i;
            return true;
        }
        if (i < text_.size() && (text_[i] == u'e' || text_[i] == u'E')) {
            isDouble = true;
            ++i;
            if (i < text_.size() && (text_[i] == u'+' || text_[i] == u'-')) ++i;
            size_t exponentStart = i;
            while (i < text_.size() && IsDigit(text_[i])) ++i;
            if (i == exponentStart) return false;
        }
        if (i < text_.size() && IsLetterOrUnderscore(text_[i])) return false;
        pos_ = i;
        std::u16string_view spelling = text_.substr(start, i - start);
        if (isDouble) out_.push_back(Token::WithDouble(TokenColumn(start), ParseDoublePrefix(spelling)));
        else PushDecimalInteger(start, spelling);
        return true;
    }

    void PushDecimalInteger(size_t start, std::u16string_view digits) {
        constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
        int64_t value = 0;
        for (char16_t c : digits) {
            int digit = c - u'0';
            value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
        }
        constexpr int64_t kInt32Limit = std::numeric_limits<int32_t>::max();
        if (IsUnaryMinusBefore() && value <= kInt32Limit + 1) {
            PushNegatedLiteral(start, value);
            return;
        }
        TokenKind kind = value > kInt32Limit ? TokenKind::Int64Literal : TokenKind::Int32Literal;
        out_.push_back(Token::WithInteger(kind, TokenColumn(start), value));
    }

    bool TryHexNumber(size_t start) {
        size_t i = start + 2;
        uint64_t value = 0;
        size_t digits = 0;
        for (; i < text_.size() && IsHexDigit(text_[i]); ++i, ++digits) {
            char16_t c = text_[i];
            unsigned digit = IsDigit(c) ? c - u'0' : (c | 0x20) - u'a' + 10;
            value = (value << 4) | digit;
        }
        // A letter right after the digits (0x1G) is a malformed number, as for decimals.
        if (digits > 16 || (i < text_.size() && IsLetterOrUnderscore(text_[i]))) return false;
        pos_ = i;
        if (digits > 8) {
            out_.push_back(Token::WithInteger(TokenKind::Int64Literal, TokenColumn(start), static_cast<int64_t>(value)));
            return true;
        }
        int32_t low = static_cast<int32_t>(static_cast<uint32_t>(value));
        if (IsUnaryMinusBefore()) PushNegatedLiteral(start, low);
        else out_.push_back(Token::WithInteger(TokenKind::Int32Literal, TokenColumn(start), low));
        return true;
    }

    // A keyword, or a function name that must be followed by its call.
    bool ScanWord() {
        size_t start = pos_;
        size_t end = NameEnd(start);
        std::u16string_view word = text_.substr(start, end - start);
        bool atEnd = end == text_.size();
        char16_t next = atEnd ? 0 : text_[end];

        char16_t upper[kLongestLookupWord];
        std::u16string_view upperWord;  // stays empty for a word too long to be a keyword or built-in
        if (word.size() <= kLongestLookupWord) {
            for (size_t i = 0; i < word.size(); ++i) upper[i] = AsciiUpper(word[i]);
            upperWord = {upper, word.size()};
        }
        pos_ = end;
        if (int32_t keyword = upperWord.empty() ? 0 : LookupKeyword(upperWord)) {
            bool mayFollow = atEnd || IsBlank(next) || next == u'(' || next == u')' || next == u',' || next == u'=' ||
                             next == u']';
            if (!mayFollow) return Fail(kMsgBadFollower, end);
            out_.push_back(Token::WithInteger(TokenKind::Keyword, TokenColumn(start), keyword));
            return true;
        }
        if (atEnd || !(IsBlank(next) || next == u'(')) return Fail(kMsgBadFollower, end);
        int32_t builtin = upperWord.empty() ? -1 : LookupBuiltin(upperWord);
        if (builtin >= 0) out_.push_back(Token::WithInteger(TokenKind::BuiltinName, TokenColumn(start), builtin));
        else out_.push_back(Token::WithText(TokenKind::UserFunctionName, TokenColumn(start), AsciiUpper(word)));
        return true;
    }

    // '$', '@' or '.' and a name: upper case for variables and macros, as
    // written for members.
    bool ScanPrefixedName(TokenKind kind) {
        size_t start = pos_;
        size_t end = NameEnd(start + 1);
        if (end == start + 1) return Fail(kMsgMissingName, start);
        std::u16string_view name = text_.substr(start + 1, end - start - 1);
        out_.push_back(Token::WithText(kind, TokenColumn(start),
                                       kind == TokenKind::MemberName ? Text(name) : AsciiUpper(name)));
        pos_ = end;
        return true;
    }

    bool ScanString() {
        size_t start = pos_;
        char16_t quote = text_[start];
        size_t close = start + 1;
        bool hasDoubledQuotes = false;
        for (;;) {
            close = text_.find(quote, close);
            if (close == std::u16string_view::npos) return Fail(kMsgUnclosedString, start);
            if (close + 1 < text_.size() && text_[close + 1] == quote) {
                hasDoubledQuotes = true;
                close += 2;
                continue;
            }
            break;
        }
        std::u16string_view inside = text_.substr(start + 1, close - start - 1);
        Text value;
        if (!hasDoubledQuotes) {
            value = Text(inside);
        } else {
            value.Reserve(inside.size());
            for (size_t from = 0; from < inside.size();) {
                size_t q = inside.find(quote, from);
                if (q == std::u16string_view::npos) {
                    value.Append(inside.substr(from));
                    break;
                }
                value.Append(inside.substr(from, q + 1 - from));  // the text and one quote of the pair
                from = q + 2;
            }
        }
        out_.push_back(Token::WithText(TokenKind::StringLiteral, TokenColumn(start), std::move(value)));
        pos_ = close + 1;
        return true;
    }

    bool ScanOperator() {
        char16_t c = text_[pos_];
        char16_t next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : 0;
        for (const OperatorSpelling& op : kOperators) {
            if (op.first != c || (op.second != 0 && op.second != next)) continue;
            out_.push_back(Token::Simple(op.kind, TokenColumn(pos_)));
            pos_ += op.second != 0 ? 2 : 1;
            return true;
        }
        return Fail(kMsgCannotParse, pos_);
    }

    std::u16string_view text_;
    TokenList& out_;
    size_t pos_ = 0;
    TokenizeResult result_;
};

}  // namespace

TokenizeResult TokenizeLine(size_t lineNumber, std::u16string_view text, bool isLastLine, TokenList& out) {
    // Run-time code (line 0) is never the end of the script file.
    return LineScanner(text, out).Run(lineNumber != 0 && isLastLine);
}

TokenizeScriptResult TokenizeScript(const LineStore& lines, TokenCache& cache) {
    if (cache.IsBuilt()) return {};
    size_t count = lines.LineCount();
    cache.Allocate(count);
    TokenList scratch;  // reused, so that each stored line is allocated once and exactly
    for (size_t line = 1; line <= count; ++line) {
        TokenizeResult result = TokenizeLine(line, lines.LineText(line).view(), line == count, scratch);
        if (!result.ok) {
            cache.Clear();
            return TokenizeScriptResult{result, line};
        }
        TokenList& stored = cache.MutableLine(line);
        stored.reserve(scratch.size());
        stored.assign(std::make_move_iterator(scratch.begin()), std::make_move_iterator(scratch.end()));
    }
    return {};
}

}  // namespace korvex
