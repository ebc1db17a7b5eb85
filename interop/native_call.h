// The two crossings between script and native code under the Microsoft x64
// calling convention, written in assembly: CallNative calls a function with
// up to 32 argument slots, and the callback entry takes a native call into a
// script callback.
#pragma once

#include <cstdint>

namespace korvex {

inline constexpr int kMaxCallSlots = 32;

struct NativeResult {
    uint64_t integer;  // RAX
    uint64_t floating;  // the bits of XMM0
};

// Calls `target` with `count` slots (at most kMaxCallSlots). `slots` holds at
// least four entries: the first four go in RCX, RDX, R8 and R9 and, for
// floating-point parameters, in XMM0-XMM3 as well (both, as variadic callees
// expect), the rest on the stack after the 32-byte home area.
NativeResult CallNative(const void* target, const uint64_t* slots, int count);

// The code a callback's thunk jumps to, with the callback record in R10. It
// calls DispatchCallback(record, integer arguments, XMM0-XMM3) and returns
// its result both in RAX and XMM0, so that integer and floating-point
// returns are served alike. The integer arguments are contiguous: the four
// register values, then the caller's stack arguments.
extern "C" void KorvexCallbackEntry();
extern "C" uint64_t KorvexDispatchCallback(void* record, const uint64_t* arguments, const uint64_t* floatRegisters);

}  // namespace korvex
