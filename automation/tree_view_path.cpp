#include "automation/tree_view_path.h"

#include "value/number_text.h"

namespace korvex {

std::vector<TreePathLevel> ParseTreePath(std::u16string_view path) {
    std::vector<TreePathLevel> levels;
    if (path.empty()) return levels;
    std::vector<std::u16string> parts(1);
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != u'|') {
            parts.back() += path[i];
        } else if (i + 1 < path.size() && path[i + 1] == u'|') {
            parts.back() += u'|';
            ++i;
        } else {
            parts.emplace_back();
        }
    }
    for (std::u16string& part : parts) {
        TreePathLevel level;
        if (part.starts_with(u"##")) {
            level.text = part.substr(1);
        } else if (part.starts_with(u"#")) {
            level.byIndex = true;
            level.index = LeadingInt32(std::u16string_view(part).substr(1));
        } else {
            level.text = std::move(part);
        }
        levels.push_back(std::move(level));
    }
    return levels;
}

std::u16string TreePathLevelText(std::u16string_view itemText) {
    std::u16string out;
    if (itemText.starts_with(u'#')) out += u'#';
    for (char16_t c : itemText) {
        out += c;
        if (c == u'|') out += u'|';
    }
    return out;
}

}  // namespace korvex
