/*
 * Records each source file once, keyed by absolute path compared in lower case and with a load
 * count, and collects script lines tagged with their file index and source line.
 */
#include "source/line_store.h"

#include <string>

#include "platform/host_services.h"
#include "platform/platform.h"

namespace korvex {

int32_t LineStore::RegisterFile(const Text& path) {
    std::u16string absolute;
    // If the path cannot be made absolute, the path as given is the key.
    Text full = platform::AbsolutePath(path.view(), absolute) ? Text(absolute) : path;
    for (size_t i = 0; i < files_.size(); ++i) {
        if (platform::CompareText(files_[i].path.view(), full.view(), platform::CompareMode::LowerCaseUnits) == 0) {
            ++files_[i].loadCount;
            return static_cast<int32_t>(i);
        }
    }
    files_.push_back({full, 1});
    return static_cast<int32_t>(files_.size() - 1);
}

void LineStore::AppendLine(const Text& text, int32_t sourceLine, int32_t fileIndex) {
    // An empty last line is overwritten by the next line rather than kept.
    if (!lines_.empty() && lines_.back().text.empty()) {
        lines_.back() = {text, sourceLine, fileIndex};
        return;
    }
    lines_.push_back({text, sourceLine, fileIndex});
}

void LineStore::AppendToLastLine(const Text& text) {
    if (lines_.empty()) {
        lines_.push_back({text, 0, kNoFile});
        return;
    }
    lines_.back().text.Append(text);
}

}  // namespace korvex
