// WindowCriteria: what a window search looks for, built from the title and
// text a script gives. A plain title is compared under the title match mode;
// a title in brackets is a descriptor of KEY:value pairs ("[CLASS:Notepad;
// INSTANCE:2]"). Everything here is pure: the window itself is reached only
// through WindowFacts, which the Windows search fills from a window handle,
// so the rules are tested without a window manager.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "interp/library/regex.h"
#include "interp/process_tables.h"
#include "value/text.h"

namespace korvex {

// The tests a search applies, as a bit set.
enum WindowCriterion : uint32_t {
    kByTitle = 1,
    kByRegexTitle = 2,
    kByText = 4,
    kByClass = 8,
    kByRegexClass = 16,
    kByInstance = 32,
    kByAll = 64,
    kByX = 128,
    kByY = 256,
    kByWidth = 512,
    kByHeight = 1024,
};

// A malformed descriptor; the script sees the magnitude as @error.
enum DescriptorError : int32_t {
    kUnknownKey = -1,  // or a value given to LAST, ACTIVE or ALL
    kBadPattern = -2,
    kRegexAfterTitle = -3,
    kTitleAfterRegex = -4,
};

// Descriptors that name one window outright instead of searching.
enum class WindowShortcut : uint8_t { None, Last, Active, Handle };

struct WindowCriteria {
    uint32_t bits = 0;
    int32_t mode = 1;           // 1 start of the title, 2 anywhere in it, 3 all of it
    bool caseSensitive = true;  // false: title and text are upper-cased on both sides
    Text title;
    Text text;
    Text className;
    std::unique_ptr<RegexMatcher> titleRegex;
    std::unique_ptr<RegexMatcher> classRegex;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t instance = 1;
    WindowShortcut shortcut = WindowShortcut::None;
    uint64_t handle = 0;  // of a HANDLE descriptor; 0 when its text was rejected
};

// Resolves the title and text of a search under the option WinTitleMatchMode.
// Returns 0 when `criteria` is ready (a shortcut or tests to run over the
// windows) or a DescriptorError.
int32_t BuildWindowCriteria(const Text& title, const Text& text, int32_t matchModeOption, ProcessTables& tables,
                            WindowCriteria& criteria);

// The older title forms of match mode 4 ("REGEXP=...", "HANDLE=...") as
// descriptors; any other title comes back as it is.
Text TranslateOlderTitle(std::u16string_view title);

// The handle of a HANDLE descriptor: up to 16 hexadecimal digits, or "0x"
// and exactly 16 of them (a Ptr's text). Anything else is 0, no window.
uint64_t ParseHandleText(std::u16string_view text);

// What the window test asks about one window.
class WindowFacts {
public:
    struct Rect {
        int32_t x, y, width, height;
    };
    virtual ~WindowFacts() = default;
    virtual std::u16string_view ClassName() = 0;
    virtual std::u16string_view Title() = 0;
    // Whether the text of one of its child windows contains `wanted`
    // (already upper-cased when `upperCase`, and so are the child texts).
    virtual bool ChildTextContains(std::u16string_view wanted, bool upperCase) = 0;
    virtual Rect Bounds() = 0;
};

// Applies the criteria to the windows of one enumeration, in order; the
// instance test counts the windows that passed every other test.
class WindowTest {
public:
    explicit WindowTest(WindowCriteria& criteria) : criteria_(criteria) {}
    bool Matches(WindowFacts& window);

private:
    bool TitleMatches(std::u16string_view windowTitle) const;

    WindowCriteria& criteria_;
    int32_t instanceCounter_ = 0;
};

// Reads the KEY:value pairs of a descriptor (the text between its brackets),
// the grammar window and control descriptors share: keys end at ":", ";" or
// "]" and are upper-cased; a value runs to the next single ";" (";;" is one
// ";"); blanks after a ";" are skipped; an empty key ends the list. `visit`
// answers 0 to go on, kStopPairs to stop with 0, or a code that stops the
// reading and is returned.
constexpr int32_t kStopPairs = 1;
int32_t ForEachDescriptorPair(std::u16string_view body,
                              const std::function<int32_t(const std::u16string& key, const std::u16string& value)>& visit);

// A descriptor's pattern, compiled; null when it does not compile.
std::unique_ptr<RegexMatcher> CompiledPattern(const Text& pattern, ProcessTables& tables);
// Whether the pattern matches anywhere in `subject`.
bool RegexFinds(RegexMatcher& matcher, std::u16string_view subject);

// Upper-cased unit by unit, as titles and texts are compared without case.
Text UpperCased(std::u16string_view text);

}  // namespace korvex
