// Subscripts, dimension lists and array literals.
#include "interp/array_syntax.h"

#include <algorithm>
#include <utility>

#include "interp/evaluator.h"
#include "source/message_ids.h"

namespace korvex {

namespace {

bool Fail(Interpreter& interp, int32_t messageId, int64_t column) {
    interp.RaiseError(messageId, column);
    return false;
}

// Reads one "[expr" and the ']' after it; `outOfRangeMessage` is what an
// Int64/Ptr outside the Int32 range raises. Leaves the value in `index`.
bool ReadBracketedIndex(Interpreter& interp, Tokens tokens, size_t& position, int32_t outOfRangeMessage,
                        int32_t lowest, int32_t& index, ExpressionSource& source) {
    ++position;  // the '['
    size_t first = position;
    int64_t firstColumn = TokenAt(tokens, first).column;
    Variant value;
    if (!source.Evaluate(interp, tokens, position, value)) return false;
    std::optional<int32_t> converted = ToArrayIndex(value);
    if (!converted) return Fail(interp, outOfRangeMessage, firstColumn);
    if (*converted < lowest) return Fail(interp, kMsgMalformedSubscript, firstColumn);
    // In "[1 2]" the evaluation stops on "2", so the marker lands under "1". If the expression
    // took no tokens, it lands under the current token.
    if (TokenAt(tokens, position).kind != TokenKind::RightBracket) {
        // The marker goes under the last token of the expression.
        return Fail(interp, kMsgMalformedSubscript, TokenAt(tokens, position > first ? position - 1 : position).column);
    }
    ++position;
    index = *converted;
    return true;
}

// The largest number of entries of any list at each depth (1-based) of the
// literal at `literal`, counted without evaluating anything.
void CountLiteralEntries(Tokens tokens, size_t literal, std::array<int32_t, ArrayValue::kMaxDimensions + 1>& largest) {
    // inEntry marks that the current entry has already been counted; a comma clears it.
    struct ListState {
        int32_t entries = 0;
        bool inEntry = false;
    };
    // Walks the tokens from the literal's '[' until that list closes or the line ends. largest is
    // indexed by depth, with slot 0 unused: "[[1,2],[3,4,5]]" gives 2 at depth 1 and 3 at depth 2.
    std::array<ListState, ArrayValue::kMaxDimensions + 1> lists{};
    int depth = 0;       // of [ ] lists
    int64_t parens = 0;  // of ( ) inside an entry
    // Lists deeper than this still change depth, which keeps the brackets balanced, but they are
    // not counted.
    int deepest = ArrayValue::kMaxDimensions;
    // An entry counts on its first token only, so "1 + 2" is one entry.
    auto startEntry = [&] {
        if (depth < 1 || depth > deepest || lists[depth].inEntry) return;
        lists[depth].inEntry = true;
        ++lists[depth].entries;
    };
    for (size_t i = literal; i < tokens.size(); ++i) {
        TokenKind kind = tokens[i].kind;
        if (kind == TokenKind::EndOfLine) return;
        // Tokens inside parentheses belong to one entry, so the commas and brackets of a call like
        // f(a[1], 2) are neither counted nor nested.
        if (parens > 0) {
            if (kind == TokenKind::LeftParen) ++parens;
            if (kind == TokenKind::RightParen) --parens;
            continue;
        }
        switch (kind) {
            case TokenKind::LeftBracket:
                startEntry();  // a nested list is an entry of its parent
                ++depth;
                // Each list starts from zero; largest keeps the biggest count seen at that depth.
                if (depth <= deepest) lists[depth] = ListState{};
                break;
            case TokenKind::RightBracket:
                if (depth <= deepest) largest[depth] = std::max(largest[depth], lists[depth].entries);
                if (--depth == 0) return;
                break;
            case TokenKind::Comma:
                if (depth <= deepest) lists[depth].inEntry = false;
                break;
            case TokenKind::LeftParen:
                startEntry();
                ++parens;
                break;
            default: startEntry(); break;
        }
    }
}

// Reads one list of an array literal at depth `depth` (1-based); `path`
// holds the subscripts of the enclosing lists.
class LiteralReader {
public:
    // position is held by reference, so reading advances the caller's position. Every stored entry
    // uses a full path of dimensions subscripts.
    LiteralReader(Interpreter& interp, Tokens tokens, size_t& position, VariableRecord& variable, int dimensions)
        : interp_(interp), tokens_(tokens), position_(position), variable_(variable), dimensions_(dimensions) {
        path_.count = dimensions;
    }

    bool ReadList(int depth);

private:
    const Token& Current() const { return TokenAt(tokens_, position_); }
    // Read afresh for each entry, so it follows whatever the variable holds after entry
    // expressions have run. It is 0 when the variable no longer holds an array, which puts any
    // entry out of range.
    int32_t DimensionSize(int depth) {
        const ArrayValue* array = variable_.Value().AsArray();
        return array ? array->DimensionSize(depth) : 0;
    }
    bool StoreEntry();

    Interpreter& interp_;
    Tokens tokens_;
    size_t& position_;
    VariableRecord& variable_;
    int dimensions_;
    SubscriptList path_;
};

// "[]" stores nothing. Entries fill indices from 0 in order: fewer than the dimension size leave
// the rest untouched, and more raise kMsgBadSubscript.
bool LiteralReader::ReadList(int depth) {
    ++position_;  // the '['
    if (Current().kind == TokenKind::RightBracket) {
        ++position_;
        return true;
    }
    for (int32_t index = 0;; ++index) {
        const Token& entry = Current();
        bool isList = entry.kind == TokenKind::LeftBracket;
        // A 2-D array needs lists one level down. "[[1,2],[3]]" is accepted, "[1,2]" raises
        // kMsgMissingDimensions at "1", and a third level of brackets raises
        // kMsgTooManySubscripts.
        if (depth == dimensions_ && isList) return Fail(interp_, kMsgTooManySubscripts, entry.column);
        if (depth < dimensions_ && !isList) return Fail(interp_, kMsgMissingDimensions, entry.column);
        if (index >= DimensionSize(depth)) return Fail(interp_, kMsgBadSubscript, entry.column);
        path_.values[depth - 1] = index;
        if (!(isList ? ReadList(depth + 1) : StoreEntry())) return false;
        const Token& next = Current();
        if (next.kind == TokenKind::RightBracket) {
            ++position_;
            return true;
        }
        // Anything but ',' or ']' after an entry ends the literal with an error.
        if (next.kind != TokenKind::Comma) return Fail(interp_, kMsgMissingRightParen, next.column);
        ++position_;
    }
}

bool LiteralReader::StoreEntry() {
    int64_t column = Current().column;
    Variant value;
    // The element is looked up only after the expression has been evaluated, so no element pointer
    // is held while that script code runs.
    if (!EvaluateExpression(interp_, tokens_, position_, value)) return false;
    Variant* element = ElementForWrite(interp_, variable_.Value(), path_, column);
    if (!element) return false;
    *element = std::move(value);
    return true;
}

}  // namespace

bool ReadSubscripts(Interpreter& interp, Tokens tokens, size_t& position, SubscriptList& subscripts) {
    ExpressionSource source;
    return ReadSubscripts(interp, tokens, position, subscripts, source);
}

bool ReadSubscripts(Interpreter& interp, Tokens tokens, size_t& position, SubscriptList& subscripts,
                    ExpressionSource& source) {
    subscripts.count = 0;
    while (TokenAt(tokens, position).kind == TokenKind::LeftBracket) {
        if (subscripts.count == ArrayValue::kMaxDimensions)
            return Fail(interp, kMsgBadSubscript, TokenAt(tokens, position).column);
        int32_t index = 0;
        // Negative subscripts are malformed; values outside the Int32 range are bad subscripts.
        if (!ReadBracketedIndex(interp, tokens, position, kMsgBadSubscript, 0, index, source)) return false;
        subscripts.values[subscripts.count++] = index;
    }
    return true;
}

const Variant* ElementForRead(Interpreter& interp, const Variant& value, const SubscriptList& subscripts,
                              int64_t column) {
    // A value that is not an array, or subscripts that ArrayValue refuses, raise kMsgBadSubscript
    // at column and give nullptr.
    const ArrayValue* array = value.AsArray();
    const Variant* element = array ? array->ElementForRead(subscripts.View()) : nullptr;
    if (!element) interp.RaiseError(kMsgBadSubscript, column);
    return element;
}

Variant* ElementForWrite(Interpreter& interp, Variant& value, const SubscriptList& subscripts, int64_t column) {
    ArrayValue* array = value.AsArray();
    Variant* element = array ? array->ElementForWrite(subscripts.View()) : nullptr;
    if (!element) interp.RaiseError(kMsgBadSubscript, column);
    return element;
}

bool ReadDimensions(Interpreter& interp, Tokens tokens, size_t& position, DimensionList& dimensions) {
    dimensions.count = 0;
    dimensions.emptyPairColumn = -1;
    ExpressionSource source;
    while (TokenAt(tokens, position).kind == TokenKind::LeftBracket) {
        const Token& open = TokenAt(tokens, position);
        if (dimensions.count == ArrayValue::kMaxDimensions) return Fail(interp, kMsgTooManySubscripts, open.column);
        int32_t size = 0;
        // An empty pair "[]" records size 0 for SizeEmptyPairsFromLiteral to fill. Given sizes
        // must be at least 1, and sizes beyond Int32 raise kMsgArrayTooLarge.
        if (TokenAt(tokens, position + 1).kind == TokenKind::RightBracket) {
            if (dimensions.emptyPairColumn < 0) dimensions.emptyPairColumn = open.column;
            position += 2;
        } else if (!ReadBracketedIndex(interp, tokens, position, kMsgArrayTooLarge, 1, size, source)) {
            return false;
        }
        dimensions.sizes[dimensions.count++] = size;
    }
    return true;
}

bool SizeEmptyPairsFromLiteral(Interpreter& interp, Tokens tokens, size_t literal, DimensionList& dimensions) {
    // Without an empty pair nothing is read. Otherwise a literal must follow, and each zero size
    // takes the largest count at its depth: "[][2]" with "[[1,2],[3,4],[5,6]]" becomes 3 by 2.
    if (dimensions.emptyPairColumn < 0) return true;
    if (TokenAt(tokens, literal).kind != TokenKind::LeftBracket)
        return Fail(interp, kMsgMalformedSubscript, dimensions.emptyPairColumn);
    std::array<int32_t, ArrayValue::kMaxDimensions + 1> largest{};
    CountLiteralEntries(tokens, literal, largest);
    for (int d = 0; d < dimensions.count; ++d) {
        // Given sizes are kept even if the literal is longer; ReadList then rejects the excess
        // entries.
        if (dimensions.sizes[d] != 0) continue;
        dimensions.sizes[d] = largest[d + 1];
        // A depth where every list is empty, as in "[[]]", leaves size 0 and fails.
        if (dimensions.sizes[d] < 1) return Fail(interp, kMsgMalformedSubscript, dimensions.emptyPairColumn);
    }
    return true;
}

bool DimensionArray(Interpreter& interp, Variant& target, const DimensionList& dimensions, bool preserve,
                    int64_t column) {
    // With preserve and an existing array, that array's Resize is used; otherwise CreateArray
    // makes target a new array. Either one failing raises kMsgArrayTooLarge.
    ArrayValue* existing = target.AsArray();
    bool created = preserve && existing ? existing->Resize(dimensions.View()) : CreateArray(target, dimensions.View());
    return created || Fail(interp, kMsgArrayTooLarge, column);
}

bool ReadArrayLiteral(Interpreter& interp, Tokens tokens, size_t& position, VariableRecord& variable) {
    // The variable must already hold an array, and its dimension count sets how deeply the literal
    // must nest.
    const ArrayValue* array = variable.Value().AsArray();
    int dimensions = array ? array->DimensionCount() : 0;
    if (dimensions == 0) return Fail(interp, kMsgNotAnArray, TokenAt(tokens, position).column);
    LiteralReader reader(interp, tokens, position, variable, dimensions);
    return reader.ReadList(1);
}

}  // namespace korvex
