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
    // Only what the function set with SetError and SetExtended reaches a
    // script caller; failures of built-ins inside it do not.
    CallFrame& callee = level.frame;
    int32_t error = callee.errorSetByScript ? callee.error : 0;
    Variant extended = callee.extendedSetByScript ? std::move(callee.extended) : Variant();
    CallKind kind = level.kind;
    variables_.PopScope();
    level = CallLevel{};  // releases what the level held, now
    level_ = &levels_[--levelCount_ - 1];
    if (kind != CallKind::Script) return;
    CallFrame& caller = TopFrame();
    caller.error = error;
    caller.extended = std::move(extended);
    caller.errorSetByScript = false;
    caller.extendedSetByScript = false;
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
