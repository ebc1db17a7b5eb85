// LineStore: the loaded script, one entry per logical line (1-based), each
// with its source line number and the index of the file it came from.
// (Skeleton: the script reader fills in the loading side.)
#pragma once

#include <cstdint>
#include <vector>

#include "value/text.h"

namespace korvex {

class LineStore {
public:
    static constexpr int32_t kNoFile = -1;

    size_t LineCount() const { return lines_.size(); }
    // index is 1-based, 1 ... LineCount().
    const Text& LineText(size_t index) const { return lines_[index - 1].text; }
    int32_t SourceLineNumber(size_t index) const { return lines_[index - 1].sourceLine; }
    int32_t FileIndex(size_t index) const { return lines_[index - 1].fileIndex; }
    // The path of a line's file; nullptr for a line without a file.
    const Text* FilePath(size_t index) const {
        int32_t f = FileIndex(index);
        return f == kNoFile ? nullptr : &files_[static_cast<size_t>(f)];
    }

    int32_t RegisterFile(const Text& path) {
        files_.push_back(path);
        return static_cast<int32_t>(files_.size() - 1);
    }
    void AppendLine(const Text& text, int32_t sourceLine, int32_t fileIndex) {
        lines_.push_back({text, sourceLine, fileIndex});
    }
    void Clear() { lines_.clear(); files_.clear(); }

private:
    struct Line {
        Text text;
        int32_t sourceLine;
        int32_t fileIndex;
    };
    std::vector<Line> lines_;
    std::vector<Text> files_;
};

}  // namespace korvex
