/*
 * Tests the line tokenizer and the script-wide token cache. TokenizeLine turns one line into a
 * TokenList that ends in EndOfLine and returns a result holding ok, messageId and column. Dump
 * renders the tokens as one compact string, so each case is a single comparison. TokenizeScript
 * walks a LineStore and fills a TokenCache once, stopping at the first failing line. Cases cover
 * keywords and names, number forms and overflow, folding of unary minus into literals, doubled
 * quotes, columns and error positions.
 */
#include "source/lexer.h"

#include <gtest/gtest.h>

#include <string>

#include "source/builtin_names.h"
#include "source/keyword_table.h"
#include "value/number_text.h"

using namespace korvex;

namespace {

// Converts to UTF-8 for failure messages.
std::string Utf8(std::u16string_view units) { return Text(units).ToUtf8(); }

// One word a token: KW:IF FN:MSGBOX I32:5 I64:5 D:0.5 @NAME $NAME UF:NAME
// .Name S<text>, operators as spelled, EOL.
std::string Dump(const TokenList& tokens) {
    // Spellings for the token kinds that carry no payload. A kind missing from this table adds
    // nothing to the dump but still gets its separating space.
    static const std::pair<TokenKind, const char*> operators[] = {
        {TokenKind::Comma, ","},         {TokenKind::Equal, "="},           {TokenKind::Greater, ">"},
        {TokenKind::Less, "<"},          {TokenKind::NotEqual, "<>"},       {TokenKind::GreaterEqual, ">="},
        {TokenKind::LessEqual, "<="},    {TokenKind::LeftParen, "("},       {TokenKind::RightParen, ")"},
        {TokenKind::Plus, "+"},          {TokenKind::Minus, "-"},           {TokenKind::Divide, "/"},
        {TokenKind::Multiply, "*"},      {TokenKind::Concat, "&"},          {TokenKind::LeftBracket, "["},
        {TokenKind::RightBracket, "]"},  {TokenKind::StrictEqual, "=="},    {TokenKind::Power, "^"},
        {TokenKind::PlusAssign, "+="},   {TokenKind::MinusAssign, "-="},    {TokenKind::DivideAssign, "/="},
        {TokenKind::MultiplyAssign, "*="}, {TokenKind::ConcatAssign, "&="}, {TokenKind::EndOfLine, "EOL"},
    };
    std::string out;
    for (const Token& t : tokens) {
        if (!out.empty()) out += ' ';
        switch (t.kind) {
        // Keyword and BuiltinName tokens carry their table index in Int32(), so the dump shows the
        // table's uppercase spelling, not the source spelling.
        case TokenKind::Keyword: out += "KW:" + Utf8(KeywordTable[t.Int32()]); break;
        case TokenKind::BuiltinName: out += "FN:" + Utf8(BuiltinNames()[t.Int32()].name); break;
        case TokenKind::Int32Literal: out += "I32:" + std::to_string(t.Int32()); break;
        // Int64 literals are read from the integer field and doubles from real, while Int32
        // literals go through Int32().
        case TokenKind::Int64Literal: out += "I64:" + std::to_string(t.integer); break;
        case TokenKind::DoubleLiteral: out += "D:" + FormatDouble(t.real); break;
        case TokenKind::MacroName: out += "@" + t.text.ToUtf8(); break;
        case TokenKind::VariableName: out += "$" + t.text.ToUtf8(); break;
        case TokenKind::UserFunctionName: out += "UF:" + t.text.ToUtf8(); break;
        case TokenKind::MemberName: out += "." + t.text.ToUtf8(); break;
        case TokenKind::StringLiteral: out += "S<" + t.text.ToUtf8() + ">"; break;
        default:
            // Linear search; at most one entry matches a kind.
            for (const auto& [kind, spelling] : operators)
                if (kind == t.kind) out += spelling;
        }
    }
    return out;
}

// Keeps the result next to the tokens so a case can check both.
struct Lexed {
    TokenizeResult result;
    TokenList tokens;
};
Lexed Lex(std::u16string_view line, bool isLastLine = false, size_t lineNumber = 1) {
    Lexed l;
    l.result = TokenizeLine(lineNumber, line, isLastLine, l.tokens);
    return l;
}

struct TokenCase {
    std::u16string_view line;
    std::string tokens;
};
// Checks success first and prints the messageId if it failed, then compares the whole dump.
void ExpectTokens(const TokenCase& c) {
    Lexed l = Lex(c.line);
    EXPECT_TRUE(l.result.ok) << Utf8(c.line) << " failed with " << l.result.messageId;
    EXPECT_EQ(Dump(l.tokens), c.tokens) << Utf8(c.line);
}

}  // namespace

// Entry 0 is an empty placeholder, so keyword ids start at 1 and Keyword::None cannot collide with
// a real keyword. Lookup is exact against the uppercase table: "If" and "ENDIFX" both miss.
TEST(KeywordTable, EveryIdLooksUpToItself) {
    ASSERT_EQ(KeywordTable.size(), 44u);
    EXPECT_EQ(KeywordTable[0], u"");
    for (size_t id = 1; id < KeywordTable.size(); ++id) EXPECT_EQ(LookupKeyword(KeywordTable[id]), int32_t(id));
    EXPECT_EQ(KeywordTable[Keyword::Default], u"DEFAULT");
    EXPECT_EQ(KeywordTable[Keyword::Enum], u"ENUM");
    for (std::u16string_view word : {u"", u"If", u"ENDIFX", u"A", u"ZZZ"}) EXPECT_EQ(LookupKeyword(word), Keyword::None);
}

// Keywords, built-in names, variables, macros and user function names are matched without regard
// to case and dumped in uppercase. Member names after '.' keep their case. A member name may start
// with digits, so ".1x" after a name is a member and not a number. A word that is neither a
// keyword nor a built-in becomes UserFunctionName when '(' follows, even after blanks.
TEST(TokenizeLine, WordsAndNames) {
    const TokenCase cases[] = {
        {u"", "EOL"},
        {u"If $x = 1 Then", "KW:IF $X = I32:1 KW:THEN EOL"},
        {u"if\t$x\tthen", "KW:IF $X KW:THEN EOL"},
        {u"Else", "KW:ELSE EOL"},
        {u"If(1)", "KW:IF ( I32:1 ) EOL"},
        {u"Dim $a=[True,False,Null]", "KW:DIM $A = [ KW:TRUE , KW:FALSE , KW:NULL ] EOL"},
        {u"MsgBox (0, 'a', \"b\")", "FN:MSGBOX ( I32:0 , S<a> , S<b> ) EOL"},
        {u"sleep(10)", "FN:SLEEP ( I32:10 ) EOL"},
        {u"SLEEP\t(10)", "FN:SLEEP ( I32:10 ) EOL"},
        {u"MyFunc()", "UF:MYFUNC ( ) EOL"},
        {u"_my_Func2 ()", "UF:_MY_FUNC2 ( ) EOL"},
        {u"$obj.Name.sub_1", "$OBJ .Name .sub_1 EOL"},
        {u"$o.e5 + $o.1x", "$O .e5 + $O .1x EOL"},  // not numbers, so members
        {u"With $o", "KW:WITH $O EOL"},
        {u".Visible = 1", ".Visible = I32:1 EOL"},
        {u"@ScriptDir & $v_1", "@SCRIPTDIR & $V_1 EOL"},
        {u"$a+=$b-=$c*=$d/=$e&=$f", "$A += $B -= $C *= $D /= $E &= $F EOL"},
        {u"$a==$b<>$c>=$d<=$e<$f>$g=$h", "$A == $B <> $C >= $D <= $E < $F > $G = $H EOL"},
        {u"$a^$b/$c*$d&$e+$f-$g", "$A ^ $B / $C * $D & $E + $F - $G EOL"},
        {u"$a[$i]", "$A [ $I ] EOL"},
    };
    for (const TokenCase& c : cases) ExpectTokens(c);
}

// Decimal integers are Int32 up to 2147483647, then Int64, and saturate at the Int64 maximum. A
// hex literal of up to eight digits stays Int32 and wraps, so 0xFFFFFFFF is -1. Nine or more
// digits give Int64 even with a leading zero, and "0x" alone is 0. An exponent or a dot makes a
// double, and a second dot starts a new literal: 1.5.3 gives 1.5 and 0.3. A lone dot is 0, leading
// zeros stay decimal, and 1e999 becomes infinity.
TEST(TokenizeLine, Numbers) {
    const TokenCase cases[] = {
        {u"0", "I32:0 EOL"},
        {u"2147483647", "I32:2147483647 EOL"},
        {u"2147483648", "I64:2147483648 EOL"},
        {u"99999999999999999999", "I64:9223372036854775807 EOL"},
        {u"0x10", "I32:16 EOL"},
        {u"0XfF", "I32:255 EOL"},
        {u"0x", "I32:0 EOL"},
        {u"0xFFFFFFFF", "I32:-1 EOL"},
        {u"0x0FFFFFFFF", "I64:4294967295 EOL"},
        {u"0xFFFFFFFFF", "I64:68719476735 EOL"},
        {u"0xFFFFFFFFFFFFFFFF", "I64:-1 EOL"},
        {u"1e3", "D:1000 EOL"},
        {u"1E+2 2e-1", "D:100 D:0.2 EOL"},
        {u".5", "D:0.5 EOL"},
        {u"1.", "D:1 EOL"},
        {u"1.e2", "D:100 EOL"},
        {u"1.5.3", "D:1.5 D:0.3 EOL"},
        {u"007", "I32:7 EOL"},
        {u".", "D:0 EOL"},
        {u"$a = .", "$A = D:0 EOL"},
        {u"$a = 1 + .", "$A = I32:1 + D:0 EOL"},
        {u"1e999", "D:1.#INF EOL"},
    };
    for (const TokenCase& c : cases) ExpectTokens(c);
}

// The sign of a literal is folded into it only where the '-' is unary.
TEST(TokenizeLine, NegativeLiterals) {
    // A folded minus becomes a Plus token before the negated literal, so the token count is
    // unchanged. Decimal 2147483648 folds to Int32 -2147483648, but 2147483649 keeps a separate
    // '-'. Hex 0x80000000 is Int32 -2147483648, and negating it yields Int64 2147483648.
    // 0xFFFFFFFF is -1 and folds to 1. Doubles and larger Int64 literals such as 0x100000000 are
    // never folded. Folding happens at the line start and after '=', '(', ',', '[', Return or
    // another operator.
    const TokenCase cases[] = {
        {u"$x=-5", "$X = + I32:-5 EOL"},
        {u"-2147483648", "+ I32:-2147483648 EOL"},
        {u"-2147483649", "- I64:2147483649 EOL"},
        {u"-0x80000000", "+ I64:2147483648 EOL"},
        {u"-0xFFFFFFFF", "+ I32:1 EOL"},
        {u"-0x100000000", "- I64:4294967296 EOL"},
        {u"-1.5", "- D:1.5 EOL"},
        {u"Foo(1, -2)", "UF:FOO ( I32:1 , + I32:-2 ) EOL"},
        {u"$a[-1]", "$A [ + I32:-1 ] EOL"},
        {u"(-1)", "( + I32:-1 ) EOL"},
        {u"Return -1", "KW:RETURN + I32:-1 EOL"},
        {u"5 - -3", "I32:5 - + I32:-3 EOL"},
        {u"$x -= -5", "$X -= + I32:-5 EOL"},
        {u"$x = 2 ^ -2", "$X = I32:2 ^ + I32:-2 EOL"},
        // Binary minus: left alone, so 10 - 2 ^ 2 keeps its precedence.
        {u"10 - 2 ^ 2", "I32:10 - I32:2 ^ I32:2 EOL"},
        {u"10-2", "I32:10 - I32:2 EOL"},
        {u"$x - 2147483648", "$X - I64:2147483648 EOL"},
        {u"$x - 0x10", "$X - I32:16 EOL"},
        {u"($a) - 1", "( $A ) - I32:1 EOL"},
        {u"$a[1] - 1", "$A [ I32:1 ] - I32:1 EOL"},
        {u"@error - 1", "@ERROR - I32:1 EOL"},
        {u"$o.n - 1", "$O .n - I32:1 EOL"},
        {u"'a' - 1", "S<a> - I32:1 EOL"},
        {u"True - 2 ^ 2", "KW:TRUE - I32:2 ^ I32:2 EOL"},
        {u"Default - 1", "KW:DEFAULT - I32:1 EOL"},
    };
    for (const TokenCase& c : cases) ExpectTokens(c);
}

// A quote inside a string is written twice, and this applies only to the quote kind that opened
// the string. The other kind and ';' are plain text inside it.
TEST(TokenizeLine, Strings) {
    const TokenCase cases[] = {
        {u"'It''s'", "S<It's> EOL"},
        {u"\"say \"\"hi\"\"\"", "S<say \"hi\"> EOL"},
        {u"\"it's\" 'a \"b\"'", "S<it's> S<a \"b\"> EOL"},
        {u"\"\" ''", "S<> S<> EOL"},
        {u"''''", "S<'> EOL"},
        {u"\"a;b\"&\"\"\"\"", "S<a;b> & S<\"> EOL"},
    };
    for (const TokenCase& c : cases) ExpectTokens(c);
}

// Columns are zero-based code-unit offsets of each token's first unit. The final EndOfLine sits at
// 23, the length of the line.
TEST(TokenizeLine, Columns) {
    Lexed l = Lex(u"$x = \"a\" & 12\t+ Foo(.5)");
    ASSERT_TRUE(l.result.ok);
    std::vector<int> columns;
    for (const Token& t : l.tokens) columns.push_back(t.column);
    EXPECT_EQ(columns, (std::vector<int>{0, 3, 5, 9, 11, 14, 16, 19, 20, 22, 23}));

    // Negative literals keep the columns of their sign and digits.
    l = Lex(u"$x=-5");
    // In "$x=-5" the Plus takes the '-' at offset 3 and the literal the digit at 4.
    EXPECT_EQ(l.tokens[2].column, 3);
    EXPECT_EQ(l.tokens[3].column, 4);
}

TEST(TokenizeLine, LongLineColumnsSaturate) {
    // The string token spans 40002 units, so every later token starts beyond 32767.
    std::u16string line = u"'" + std::u16string(40000, u'a') + u"' & 1";
    Lexed l = Lex(line);
    ASSERT_TRUE(l.result.ok);
    ASSERT_EQ(Dump(l.tokens), "S<" + std::string(40000, 'a') + "> & I32:1 EOL");
    EXPECT_EQ(l.tokens[0].column, 0);
    // Token columns saturate at 32767 rather than wrapping.
    for (size_t i = 1; i < l.tokens.size(); ++i) EXPECT_EQ(l.tokens[i].column, 32767);

    // The error column is not limited to 16 bits.
    l = Lex(std::u16string(40000, u' ') + u"#");
    EXPECT_FALSE(l.result.ok);
    EXPECT_EQ(l.result.column, 40000);
}

// A failed line leaves the token list empty. 5002 lines report the column of the opening quote.
// Malformed numbers report the number's first unit, as 5 in "$a = 1e". The 5004 cases report the
// unit right after a keyword or name: the ',' at 6 in "MsgBox, 1", the '$' at 2 in "If$x", or the
// line end at 5 in "Sleep". A member dot with no name after it reports the dot.
TEST(TokenizeLine, Errors) {
    struct Case {
        std::u16string_view line;
        int32_t messageId;
        int32_t column;
    };
    const Case cases[] = {
        {u"#include", 5000, 0},
        {u"$a ~ 1", 5000, 3},
        {u"$a = \u00e4", 5000, 5},
        {u"$na\u00efve = 1", 5000, 3},
        {u"$a\r", 5000, 2},
        {u"$a = 1\x1A", 5000, 6},
        {u"\x1A\x1A", 5000, 0},
        {u"$a = 1e", 5000, 5},
        {u"1e+", 5000, 0},
        {u"1x", 5000, 0},
        {u"12abc", 5000, 0},
        {u"1.5_", 5000, 0},
        {u"1e5e3", 5000, 0},
        {u"0x1G", 5000, 0},
        {u"0x12345678901234567", 5000, 0},
        {u"\"abc", 5002, 0},
        {u"$a = 'x\"", 5002, 5},
        {u"'a''", 5002, 0},
        {u"$", 5003, 0},
        {u"$a = @ ", 5003, 5},
        {u"$ a", 5003, 0},
        {u"$obj.", 5003, 4},
        {u"$obj. = 1", 5003, 4},
        {u"@macro.", 5003, 6},
        {u"$o.a.", 5003, 4},
        {u"Foo().", 5003, 5},
        {u"$a[1].", 5003, 5},
        {u"MsgBox, 1", 5004, 6},
        {u"If$x", 5004, 2},
        {u"Sleep", 5004, 5},
        {u"$a = Foo", 5004, 8},
        {u"$a = Foo.b", 5004, 8},
        {u"Then.", 5004, 4},
        {u"EndIf;", 5004, 5},
    };
    for (const Case& c : cases) {
        Lexed l = Lex(c.line);
        EXPECT_FALSE(l.result.ok) << Utf8(c.line);
        EXPECT_EQ(l.result.messageId, c.messageId) << Utf8(c.line);
        EXPECT_EQ(l.result.column, c.column) << Utf8(c.line);
        EXPECT_TRUE(l.tokens.empty()) << Utf8(c.line);
    }
}

// A lone 0x1A is accepted on the last line of a numbered script and yields only EndOfLine. It
// fails in a middle line, at line number 0, and after code, where the column points at the mark.
TEST(TokenizeLine, EndOfFileMarkOnlyAloneOnTheLastLine) {
    Lexed last = Lex(u"\x1A", /*isLastLine=*/true);
    EXPECT_TRUE(last.result.ok);
    EXPECT_EQ(Dump(last.tokens), "EOL");

    Lexed middle = Lex(u"\x1A", /*isLastLine=*/false);
    EXPECT_FALSE(middle.result.ok);
    EXPECT_EQ(middle.result.messageId, 5000);

    Lexed runTime = Lex(u"\x1A", /*isLastLine=*/true, /*lineNumber=*/0);
    EXPECT_FALSE(runTime.result.ok);

    Lexed withCode = Lex(u"$a\x1A", /*isLastLine=*/true);
    EXPECT_FALSE(withCode.result.ok);
    EXPECT_EQ(withCode.result.column, 2);
}

// The second call leaves only its own tokens, so TokenizeLine clears the list before filling it.
TEST(TokenizeLine, ReplacesPreviousContents) {
    TokenList tokens;
    ASSERT_TRUE(TokenizeLine(1, u"$a = 1", false, tokens).ok);
    ASSERT_TRUE(TokenizeLine(1, u"Exit", false, tokens).ok);
    EXPECT_EQ(Dump(tokens), "KW:EXIT EOL");
}

namespace {
// Numbers the lines from 1 and ties none of them to a file.
LineStore StoreOf(std::initializer_list<std::u16string_view> lines) {
    LineStore store;
    int32_t number = 0;
    for (std::u16string_view line : lines) store.AppendLine(Text(line), ++number, LineStore::kNoFile);
    return store;
}
}  // namespace

// Cache lines are indexed from 1, and the final 0x1A line holds a lone EndOfLine. A built cache is
// not rebuilt, so the appended "#bad" line is never tokenized and the count stays 4. An empty
// store still marks the cache built, with no lines.
TEST(TokenizeScript, BuildsEveryLineOnce) {
    LineStore store = StoreOf({u"$a = 1", u"Foo($a)", u"Exit", u"\x1A"});
    TokenCache cache;
    TokenizeScriptResult result = TokenizeScript(store, cache);
    ASSERT_TRUE(result.ok);
    ASSERT_TRUE(cache.IsBuilt());
    ASSERT_EQ(cache.LineCount(), 4u);
    EXPECT_EQ(Dump(cache.Line(1)), "$A = I32:1 EOL");
    EXPECT_EQ(Dump(cache.Line(2)), "UF:FOO ( $A ) EOL");
    EXPECT_EQ(Dump(cache.Line(3)), "KW:EXIT EOL");
    EXPECT_EQ(Dump(cache.Line(4)), "EOL");

    // A second call leaves the cache alone, even though the store has changed.
    store.AppendLine(Text(u"#bad"), 5, LineStore::kNoFile);
    EXPECT_TRUE(TokenizeScript(store, cache).ok);
    EXPECT_EQ(cache.LineCount(), 4u);

    TokenCache empty;
    EXPECT_TRUE(TokenizeScript(LineStore(), empty).ok);
    EXPECT_TRUE(empty.IsBuilt());
    EXPECT_EQ(empty.LineCount(), 0u);
}

TEST(TokenizeScript, StopsAtTheFirstFailingLine) {
    const struct {
        LineStore store;
        size_t line;
        int32_t messageId;
        int32_t column;
    } cases[] = {
        {StoreOf({u"$a = 1", u"$b = 'x", u"#c"}), 2, 5002, 5},
        {StoreOf({u"\x1A", u"$a = 1"}), 1, 5000, 0},
    };
    for (const auto& c : cases) {
        TokenCache cache;
        TokenizeScriptResult result = TokenizeScript(c.store, cache);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.line, c.line);
        EXPECT_EQ(result.messageId, c.messageId);
        EXPECT_EQ(result.column, c.column);
        EXPECT_FALSE(cache.IsBuilt());
    }
}
