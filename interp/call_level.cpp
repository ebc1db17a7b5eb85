// Entering and leaving call levels.
#include "interp/call_level.h"

#include "interp/interpreter.h"

namespace korvex {

void Interpreter::EnterLevel(CallKind kind, int32_t argumentCount, FrameLayout* layout) {
    if (levelCount_ == levels_.size()) levels_.emplace_back();
    CallLevel& level = levels_[levelCount_++];
    level_ = &level;
    level.kind = kind;
    level.numParams = argumentCount;
    level.callerLine = currentLine_;
    level.callerBlockBase = blocks_.EnterLevel();
    if (layout) variables_.PushFrame(*layout);
    else variables_.PushScope();
    if (kind != CallKind::Event) return;
    for (LevelSlot* slot : levelSlots_) level.savedSlots.emplace_back(slot, slot->Save(*this));
}

void Interpreter::LeaveLevel() {
    if (levelCount_ <= 1) return;
    CallLevel& level = Level();
    for (auto saved = level.savedSlots.rbegin(); saved != level.savedSlots.rend(); ++saved)
        saved->first->Restore(*this, std::move(saved->second));
    blocks_.LeaveLevel(level.callerBlockBase);
    SetCurrentLine(level.callerLine);
    variables_.PopScope();
    level_ = &levels_[--levelCount_ - 1];
    if (level.kind == CallKind::Script) {
        // Only what the function set with SetError and SetExtended reaches a
        // script caller; failures of built-ins inside it do not.
        CallFrame& callee = level.frame;
        CallFrame& caller = TopFrame();
        caller.error = callee.errorSetByScript ? callee.error : 0;
        if (callee.extendedSetByScript) caller.extended = std::move(callee.extended);
        else caller.extended.Clear();
        caller.errorSetByScript = false;
        caller.extendedSetByScript = false;
    }
    ResetLevel(level);
}

// Makes a left level's record as a fresh one, for the next call, and
// releases what it held now. Field by field: most of them are already as
// they start, and assigning a whole fresh record costs a call its share.
void Interpreter::ResetLevel(CallLevel& level) {
    level.frame.returnValue.Clear();
    level.frame.returnSet = false;
    level.frame.error = 0;
    level.frame.errorSetByScript = false;
    level.frame.extended.Clear();
    level.frame.extendedSetByScript = false;
    level.kind = CallKind::Script;
    if (level.withLine != 0 || level.withObject.Type() != VariantType::String) level.withObject = Variant(Text());
    level.withLine = 0;
    level.numParams = 0;
    level.expressionNesting = 0;
    level.wait = ActiveWait{};
    level.callerLine = 0;
    level.callerBlockBase = 0;
    level.savedSlots.clear();
}

void Interpreter::BeginWith(Variant object) {
    Level().withObject = std::move(object);
    Level().withLine = currentLine_;
}

void Interpreter::EndWith() {
    Level().withObject = Variant(Text());
    Level().withLine = 0;
}

}  // namespace korvex
