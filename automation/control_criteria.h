// ControlCriteria: what a control search looks for, built from the control
// argument's text. A plain text is a ClassNN ("Edit2": the second control of
// class Edit); a text in brackets is a descriptor of KEY:value pairs
// ("[CLASS:Button; INSTANCE:3]") read with the window descriptor grammar.
// Everything here is pure: the control is reached only through
// ControlFacts, which the Windows search fills from a handle, so the rules
// are tested without a window manager.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "interp/library/regex.h"
#include "interp/process_tables.h"
#include "value/text.h"

namespace korvex {

enum ControlCriterion : uint32_t {
    kControlByClass = 1,
    kControlByInstance = 2,
    kControlByText = 4,
    kControlByClassNN = 8,
    kControlByRegexClass = 16,
    kControlById = 32,
    kControlByX = 64,
    kControlByY = 128,
    kControlByWidth = 256,
    kControlByHeight = 512,
    kControlByName = 1024,
};

struct ControlCriteria {
    uint32_t bits = 0;
    Text className, classNN, name, text;
    std::unique_ptr<RegexMatcher> classRegex;
    int32_t id = 0, instance = 0, x = 0, y = 0, width = 0, height = 0;
};

// Reads a control text into `criteria`. False for a malformed descriptor:
// an unknown key or a class pattern that does not compile.
bool BuildControlCriteria(const Text& control, ProcessTables& tables, ControlCriteria& criteria);

// A plain control text names a ClassNN first; when no control has it, the
// same text is looked for as a control's whole text. Turns `criteria` into
// that second search.
void UseClassNNAsText(ControlCriteria& criteria);

// The ClassNN of a control: its class name and its number among the
// controls of that class, counted from 1 in enumeration order.
Text ClassNNOf(std::u16string_view className, int32_t number);

// What the control test asks about one control.
class ControlFacts {
public:
    struct Rect {
        int32_t x, y, width, height;  // x, y in the parent's client area
    };
    virtual ~ControlFacts() = default;
    virtual std::u16string_view ClassName() = 0;
    virtual std::u16string_view Text() = 0;
    virtual int32_t Id() = 0;
    virtual Rect Bounds() = 0;
    // The name a control framework gives the control; empty when it answers
    // none.
    virtual std::u16string_view Name() = 0;
};

// Applies the criteria to the controls of one enumeration, in order; the
// ClassNN and instance tests count the controls seen so far.
class ControlTest {
public:
    explicit ControlTest(ControlCriteria& criteria) : criteria_(criteria) {}
    bool Matches(ControlFacts& control);

private:
    bool ClassNNMatches(std::u16string_view className);

    ControlCriteria& criteria_;
    int32_t counter_ = 0;                       // controls that passed all but the instance test
    std::map<std::u16string, int32_t> counts_;  // ClassNN: controls seen of each class
};

}  // namespace korvex
