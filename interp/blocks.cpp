// VerifyBlocks, the BlockMap it fills and the BlockStack.
#include "interp/blocks.h"

#include <algorithm>
#include <array>

#include "interp/interpreter.h"
#include "source/diagnostics.h"
#include "source/keyword_table.h"
#include "source/message_ids.h"

namespace korvex {

// BlockVerifier walks the script once, line by line, keeping a stack of open blocks with the
// branch lines seen so far and a count of open blocks per kind. Closing a block links its opening
// line to its end line and branches in the BlockMap, whose entries point into one flat vector of
// branch lines. Reset must run before any Link, since Link indexes the entries by line number
// without growing them. At run time, BlockStack holds BlockRecords, and a base index separates the
// call levels, which EnterLevel and LeaveLevel save and restore in pairs.
std::span<const size_t> BlockMap::BranchesOf(size_t line) const noexcept {
    if (line >= ends_.size()) return {};
    const Entry& entry = ends_[line];
    return std::span<const size_t>(branches_).subspan(entry.firstBranch, entry.branchCount);
}

void BlockMap::Reset(size_t lineCount) {
    ends_.assign(lineCount + 1, Entry{});
    branches_.clear();
}

void BlockMap::Link(size_t openLine, size_t endLine, std::span<const size_t> branches) {
    Entry& entry = ends_[openLine];
    entry.end = endLine;
    // The block's branches start where the flat vector ends now: with 3 lines stored and a block
    // of 2 branches, the entry gets firstBranch 3 and count 2, and the vector grows to 5.
    entry.firstBranch = static_cast<uint32_t>(branches_.size());
    entry.branchCount = static_cast<uint32_t>(branches.size());
    branches_.insert(branches_.end(), branches.begin(), branches.end());
}

namespace {

// One counter per BlockKind enumerator, indexed by the kind's value.
constexpr size_t kKindCount = 6;

// The order in which a block left open is reported, with its message.
struct Unclosed {
    BlockKind kind;
    int32_t message;
};
// When several kinds are left open, the first kind in this list with an open block is reported,
// whatever the nesting: an If left open inside an unclosed While reports the While.
constexpr Unclosed kUnclosedOrder[] = {
    {BlockKind::Do, kMsgDoWithoutUntil},         {BlockKind::While, kMsgWhileWithoutWend},
    {BlockKind::For, kMsgForWithoutNext},        {BlockKind::Select, kMsgSelectWithoutEnd},
    {BlockKind::Switch, kMsgSwitchWithoutEnd},   {BlockKind::If, kMsgIfWithoutEndIf},
};

// The keywords a one-line If may run after Then.
bool AllowedAfterThen(int64_t id) {
    switch (id) {
        case Keyword::ExitLoop:
        case Keyword::ContinueLoop:
        case Keyword::ContinueCase:
        case Keyword::Dim:
        case Keyword::ReDim:
        case Keyword::Local:
        case Keyword::Global:
        case Keyword::Const:
        case Keyword::Return:
        case Keyword::Exit: return true;
        default: return false;
    }
}

// A line is alone when nothing but an EndOfLine token follows its keyword.
bool Alone(const TokenList& tokens) { return tokens.size() < 2 || tokens[1].kind == TokenKind::EndOfLine; }

class BlockVerifier {
public:
    BlockVerifier(const TokenCache& tokens, BlockMap& map, DiagnosticSink& diagnostics)
        : tokens_(tokens), map_(map), diagnostics_(diagnostics) {}

    bool Run() {
        map_.Reset(tokens_.LineCount());
        for (size_t line = 1; line <= tokens_.LineCount(); ++line) {
            const TokenList& tokens = tokens_.Line(line);
            // Only lines that begin with a keyword matter, and the first error ends the check.
            if (!tokens.empty() && tokens[0].kind == TokenKind::Keyword && !CheckLine(line, tokens)) return false;
        }
        // Errors found at the end of the script are reported one line past its last line.
        size_t pastEnd = tokens_.LineCount() + 1;
        if (inFunc_) return Fail(pastEnd, kMsgFuncWithoutEndFunc);
        return NothingOpen(pastEnd);
    }

private:
    bool Fail(size_t line, int32_t message) {
        diagnostics_.Report(Diagnostic::Runtime(message, static_cast<int64_t>(line), -1));
        return false;
    }
    int& Count(BlockKind kind) { return counts_[static_cast<size_t>(kind)]; }
    // Any loop open anywhere in the stack counts, not only the innermost block.
    bool LoopOpen() { return Count(BlockKind::While) + Count(BlockKind::Do) + Count(BlockKind::For) > 0; }
    bool InnermostIs(BlockKind kind) const { return !open_.empty() && open_.back().kind == kind; }

    void Open(BlockKind kind, size_t line) {
        open_.push_back({kind, line, {}});
        ++Count(kind);
    }
    // The innermost open block must be of `kind`.
    bool Close(BlockKind kind, size_t line, int32_t message) {
        if (!InnermostIs(kind)) return Fail(line, message);
        // The branch lines gathered while the block was open are stored with its end.
        map_.Link(open_.back().line, line, open_.back().branches);
        open_.pop_back();
        --Count(kind);
        return true;
    }
    bool Branch(bool allowed, size_t line, int32_t message) {
        if (!allowed) return Fail(line, message);
        // Callers pass InnermostIs, which is false on an empty stack, so back() is only reached
        // when a block is open.
        open_.back().branches.push_back(line);
        return true;
    }
    // At Func, EndFunc and the end of the script no block may be open.
    bool NothingOpen(size_t line) {
        if (open_.empty()) return true;
        for (const Unclosed& kind : kUnclosedOrder) {
            if (Count(kind.kind) > 0) return Fail(line, kind.message);
        }
        return true;
    }

    bool CheckIf(size_t line, const TokenList& tokens) {
        auto then = std::find_if(tokens.begin(), tokens.end(), [](const Token& t) { return t.IsKeyword(Keyword::Then); });
        if (then == tokens.end()) return Fail(line, kMsgIfWithoutThen);
        // When Then is the last token, `after` is Then itself, a keyword that AllowedAfterThen
        // rejects.
        const Token& after = *(then + 1 < tokens.end() ? then + 1 : then);
        // Then at the end of the line opens a block If; any other If is one line and opens
        // nothing, and a non-keyword statement after Then is not checked here.
        if (after.kind == TokenKind::EndOfLine) {
            Open(BlockKind::If, line);
            return true;
        }
        if (after.kind != TokenKind::Keyword) return true;
        if (!AllowedAfterThen(after.integer)) return Fail(line, kMsgKeywordAfterThen);
        if ((after.integer == Keyword::ExitLoop || after.integer == Keyword::ContinueLoop) && !LoopOpen())
            return Fail(line, kMsgExitLoopOutsideLoop);
        return true;
    }

    bool CheckLine(size_t line, const TokenList& tokens) {
        const bool alone = Alone(tokens);
        // Reports extra text and gives false when anything follows the keyword.
        auto mustBeAlone = [&] { return alone || Fail(line, kMsgExtraText); };
        switch (tokens[0].integer) {
            case Keyword::If: return CheckIf(line, tokens);
            case Keyword::ExitLoop:
            case Keyword::ContinueLoop: return LoopOpen() || Fail(line, kMsgExitLoopOutsideLoop);
            case Keyword::Then: return Fail(line, kMsgBadKeyword);
            case Keyword::Else:
                return mustBeAlone() && Branch(InnermostIs(BlockKind::If), line, kMsgElseWithoutIf);
            // ElseIf carries a condition, so it need not stand alone; a second Else is only
            // reported when the If runs.
            case Keyword::ElseIf: return Branch(InnermostIs(BlockKind::If), line, kMsgElseWithoutIf);
            case Keyword::EndIf: return mustBeAlone() && Close(BlockKind::If, line, kMsgEndIfWithoutIf);
            case Keyword::While: Open(BlockKind::While, line); return true;
            case Keyword::WEnd: return mustBeAlone() && Close(BlockKind::While, line, kMsgWendWithoutWhile);
            case Keyword::Do:
                if (!mustBeAlone()) return false;
                Open(BlockKind::Do, line);
                return true;
            // Until carries its condition, so it is not required to stand alone.
            case Keyword::Until: return Close(BlockKind::Do, line, kMsgUntilWithoutDo);
            case Keyword::For: Open(BlockKind::For, line); return true;
            case Keyword::Next: return mustBeAlone() && Close(BlockKind::For, line, kMsgNextWithoutFor);
            case Keyword::Select:
                if (!mustBeAlone()) return false;
                Open(BlockKind::Select, line);
                return true;
            case Keyword::Case:
                return Branch(InnermostIs(BlockKind::Select) || InnermostIs(BlockKind::Switch), line,
                              kMsgCaseWithoutSelect);
            case Keyword::EndSelect: return mustBeAlone() && Close(BlockKind::Select, line, kMsgEndSelectWithoutSelect);
            case Keyword::Switch: Open(BlockKind::Switch, line); return true;
            case Keyword::EndSwitch: return mustBeAlone() && Close(BlockKind::Switch, line, kMsgEndSwitchWithoutSwitch);
            case Keyword::Func:
                // Func definitions do not nest, and no block may be open when one starts or ends.
                if (inFunc_) return Fail(line, kMsgFuncWithoutEndFunc);
                inFunc_ = true;
                return NothingOpen(line);
            case Keyword::EndFunc:
                if (!mustBeAlone()) return false;
                if (!inFunc_) return Fail(line, kMsgFuncWithoutEndFunc);
                inFunc_ = false;
                return NothingOpen(line);
            default: return true;
        }
    }

    struct OpenBlock {
        BlockKind kind;
        size_t line;
        std::vector<size_t> branches;
    };

    const TokenCache& tokens_;
    BlockMap& map_;
    DiagnosticSink& diagnostics_;
    std::vector<OpenBlock> open_;
    std::array<int, kKindCount> counts_{};
    bool inFunc_ = false;
};

}  // namespace

// A fresh verifier each call, so no state carries over from one script to the next.
bool VerifyBlocks(const TokenCache& tokens, BlockMap& map, DiagnosticSink& diagnostics) {
    return BlockVerifier(tokens, map, diagnostics).Run();
}

// The returned reference lasts only until the next Push, which may move the records.
BlockRecord& BlockStack::Push(BlockKind kind, size_t startLine, size_t endLine) {
    BlockRecord& record = records_.emplace_back();
    record.kind = kind;
    record.startLine = startLine;
    record.endLine = endLine;
    return record;
}

// With 3 records and base 1, the new base is 3 and 1 is returned; LeaveLevel(1) then pops back
// down to 3 records and restores base 1.
size_t BlockStack::EnterLevel() noexcept {
    size_t saved = base_;
    base_ = records_.size();
    return saved;
}

// Records the level left open are dropped before the caller's base returns.
void BlockStack::LeaveLevel(size_t savedBase) noexcept {
    while (records_.size() > base_) records_.pop_back();
    base_ = savedBase;
}

// Both records and base go, so every call level is forgotten.
void BlockStack::Clear() noexcept {
    records_.clear();
    base_ = 0;
}

}  // namespace korvex
