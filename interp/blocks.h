// The block structure of a script: VerifyBlocks checks it once before the
// run and records, for every line that opens a block, the line of its end and
// the lines of its branches (ElseIf, Else, Case), so that block statements
// find their targets without scanning. The BlockStack holds the blocks that
// are open while the script runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "source/diagnostics.h"
#include "source/token.h"
#include "value/array.h"
#include "value/variant.h"

namespace korvex {

class DiagnosticSink;

enum class BlockKind : uint8_t { If, While, Do, For, Select, Switch };

inline bool IsLoop(BlockKind kind) { return kind == BlockKind::While || kind == BlockKind::Do || kind == BlockKind::For; }

// What VerifyBlocks found: per line, the end of the block it opens and its
// branch lines in order. Lines that open nothing have end 0.
class BlockMap {
public:
    // The EndIf, Wend, Until, Next, EndSelect or EndSwitch of the block
    // opened at `line`; 0 when there is none.
    size_t EndOf(size_t line) const noexcept { return line < ends_.size() ? ends_[line].end : 0; }
    // The ElseIf/Else lines of a block If, the Case lines of a Select or Switch.
    std::span<const size_t> BranchesOf(size_t line) const noexcept;

    void Reset(size_t lineCount);
    void Link(size_t openLine, size_t endLine, std::span<const size_t> branches);

private:
    struct Entry {
        size_t end = 0;
        uint32_t firstBranch = 0;
        uint32_t branchCount = 0;
    };
    std::vector<Entry> ends_;       // by line number, slot 0 unused
    std::vector<size_t> branches_;  // the branch lines of every block, block after block
};

// Checks that blocks open and close in proper nesting, that block Ifs have
// Then, that Func definitions are not nested and enclose no open block, and
// fills `map`. Reports the first error (no column) and returns false.
bool VerifyBlocks(const TokenCache& tokens, BlockMap& map, DiagnosticSink& diagnostics);

// One open block while the script runs.
struct BlockRecord {
    BlockKind kind = BlockKind::If;
    size_t startLine = 0;  // the opening statement
    size_t endLine = 0;    // its EndIf, Wend, Until, Next, EndSelect or EndSwitch
    // For only: the loop variable, the limit and the step of a numeric loop,
    // or the copied array or the object's enumerator of a For ... In loop.
    ValueRef variable;
    Variant limit;
    Variant step;
    std::unique_ptr<ArrayIteration> items;
    Variant enumerator;
};

// The open blocks of every call level. A call level sees only the records
// above its base, so a function can neither leave nor continue its caller's
// loops.
class BlockStack {
public:
    bool Empty() const noexcept { return records_.size() == base_; }
    BlockRecord& Top() noexcept { return records_.back(); }
    BlockRecord& Push(BlockKind kind, size_t startLine, size_t endLine);
    void Pop() noexcept {
        if (!Empty()) records_.pop_back();
    }

    // A new call level starts above everything open now; returns the old
    // base for LeaveLevel, which drops what the level left open.
    size_t EnterLevel() noexcept;
    void LeaveLevel(size_t savedBase) noexcept;
    size_t Depth() const noexcept { return records_.size(); }
    void Clear() noexcept;

private:
    std::vector<BlockRecord> records_;
    size_t base_ = 0;
};

}  // namespace korvex
