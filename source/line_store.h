// LineStore: the loaded script, one entry per logical line (1-based), each
// with its source line number and the index of the file it came from, plus
// the files loaded so far and the directories #include <...> searches.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "value/text.h"

namespace korvex {

class LineStore {
public:
    static constexpr int32_t kNoFile = -1;

    size_t LineCount() const { return lines_.size(); }
    bool HasLine(int64_t index) const { return index >= 1 && static_cast<uint64_t>(index) <= lines_.size(); }
    // index is 1-based, 1 ... LineCount().
    const Text& LineText(size_t index) const { return lines_[index - 1].text; }
    int32_t SourceLineNumber(size_t index) const { return lines_[index - 1].sourceLine; }
    int32_t FileIndex(size_t index) const { return lines_[index - 1].fileIndex; }
    // The path of a line's file; nullptr for a line without a file.
    const Text* FilePath(size_t index) const { return FilePathOf(FileIndex(index)); }

    size_t FileCount() const { return files_.size(); }
    // nullptr for kNoFile or an index out of range.
    const Text* FilePathOf(int32_t fileIndex) const {
        return IsFile(fileIndex) ? &files_[static_cast<size_t>(fileIndex)].path : nullptr;
    }
    // How many times the file was asked for (1 after its first load); 0 for no file.
    int32_t LoadCount(int32_t fileIndex) const {
        return IsFile(fileIndex) ? files_[static_cast<size_t>(fileIndex)].loadCount : 0;
    }

    // Makes the path absolute and looks it up without regard to case: a known
    // file is counted once more and keeps its index, a new one is appended.
    int32_t RegisterFile(const Text& path);

    // An empty last line is replaced rather than followed, so blank and
    // comment-only lines do not stay in the store.
    void AppendLine(const Text& text, int32_t sourceLine, int32_t fileIndex);
    // Joins a continuation line to the last line, with no separator.
    void AppendToLastLine(const Text& text);
    // Releases the loaded script; the include directories stay.
    void Clear() { lines_.clear(); files_.clear(); }

    static constexpr size_t kMaxIncludeDirectories = 256;
    const std::vector<Text>& IncludeDirectories() const { return includeDirectories_; }
    void SetIncludeDirectories(std::vector<Text> directories) { includeDirectories_ = std::move(directories); }

private:
    struct Line {
        Text text;
        int32_t sourceLine;
        int32_t fileIndex;
    };
    struct File {
        Text path;
        int32_t loadCount;
    };
    bool IsFile(int32_t fileIndex) const { return fileIndex >= 0 && static_cast<size_t>(fileIndex) < files_.size(); }

    std::vector<Line> lines_;
    std::vector<File> files_;
    std::vector<Text> includeDirectories_;
};

}  // namespace korvex
