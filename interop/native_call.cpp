/*
 * Runs a native function with up to kMaxCallSlots 64-bit slots under the Windows x64 calling
 * convention, and holds the entry point used for callbacks. The first four slots are loaded into
 * both RCX, RDX, R8, R9 and XMM0 to XMM3, so integer and floating parameters each find their
 * value. The remaining slots are copied to the stack above the four-slot home area. The integer
 * return comes from RAX and the floating return from XMM0. KorvexCallbackEntry goes the other way:
 * it stores the register arguments and passes R10 with both argument areas to
 * KorvexDispatchCallback, returning RAX in both RAX and XMM0.
 */
#include "interop/native_call.h"

namespace korvex {

// `floating` receives the raw bits of XMM0 after the call, whatever the return type.
extern "C" uint64_t KorvexCallNativeAsm(const void* target, const uint64_t* slots, uint64_t count,
                                        uint64_t* floating);

// The stack area holds max(count, 4) slots rounded up to an even number, so
// that the callee finds RSP 16-byte aligned. The frame is kept in RBP, since
// the area's size varies: the unwind data then describes the frame whatever
// the callee does.
asm(R"(
    .intel_syntax noprefix
    .text
    .p2align 4
    .globl KorvexCallNativeAsm
    .def KorvexCallNativeAsm; .scl 2; .type 32; .endef
    .seh_proc KorvexCallNativeAsm
KorvexCallNativeAsm:
    push rbp
    .seh_pushreg rbp
    push rsi
    .seh_pushreg rsi
    push rbx
    .seh_pushreg rbx
    push r12
    .seh_pushreg r12
    sub rsp, 8
    .seh_stackalloc 8
    mov rbp, rsp
    .seh_setframe rbp, 0
    .seh_endprologue
    mov r10, rcx
    mov rsi, rdx
    mov r12, r8
    mov rbx, r9
    mov rax, r12
    cmp rax, 4
    jae .Lkorvex_sized
    mov rax, 4
.Lkorvex_sized:
    inc rax
    and rax, -2
    shl rax, 3
    sub rsp, rax
    mov rcx, 4
.Lkorvex_copy:
    cmp rcx, r12
    jae .Lkorvex_registers
    mov rax, qword ptr [rsi + rcx*8]
    mov qword ptr [rsp + rcx*8], rax
    inc rcx
    jmp .Lkorvex_copy
.Lkorvex_registers:
    mov rcx, qword ptr [rsi]
    mov rdx, qword ptr [rsi + 8]
    mov r8, qword ptr [rsi + 16]
    mov r9, qword ptr [rsi + 24]
    movq xmm0, rcx
    movq xmm1, rdx
    movq xmm2, r8
    movq xmm3, r9
    call r10
    movq qword ptr [rbx], xmm0
    lea rsp, [rbp + 8]
    pop r12
    pop rbx
    pop rsi
    pop rbp
    ret
    .seh_endproc

    .p2align 4
    .globl KorvexCallbackEntry
    .def KorvexCallbackEntry; .scl 2; .type 32; .endef
    .seh_proc KorvexCallbackEntry
KorvexCallbackEntry:
    mov qword ptr [rsp + 8], rcx
    mov qword ptr [rsp + 16], rdx
    mov qword ptr [rsp + 24], r8
    mov qword ptr [rsp + 32], r9
    sub rsp, 72
    .seh_stackalloc 72
    .seh_endprologue
    movq qword ptr [rsp + 32], xmm0
    movq qword ptr [rsp + 40], xmm1
    movq qword ptr [rsp + 48], xmm2
    movq qword ptr [rsp + 56], xmm3
    mov rcx, r10
    lea rdx, [rsp + 80]
    lea r8, [rsp + 32]
    call KorvexDispatchCallback
    movq xmm0, rax
    add rsp, 72
    ret
    .seh_endproc
    .att_syntax prefix
)");

NativeResult CallNative(const void* target, const uint64_t* slots, int count) {
    NativeResult result{};
    // With count 5, the stack area is max(5, 4) = 5 slots, rounded up to 6, or 48 bytes; slot 4
    // goes to [rsp+32], just above the home area.
    result.integer = KorvexCallNativeAsm(target, slots, static_cast<uint64_t>(count), &result.floating);
    return result;
}

}  // namespace korvex
