// Software interrupts and far calls with a full register record.
//
//   void rm_int_call(Registers* r, uint32_t number)   regparm(0)
//   void rm_far_call(Registers* r, uint32_t entry)    regparm(0), entry = seg << 16 | off
//
// Both load AX BX CX DX BP SI DI DS ES and the flags of mask 08D5h from the
// record, make the call, and store all ten registers back. The callee may
// change any of them: DS and ES are set back to the data group (which is SS)
// before the record, reached through SS, is written.
//
// An interrupt with a run-time number goes through a table of 256 stubs
// "INT nn / RET" (3 bytes each); the stub itself writes nothing.

    .code16
    .set FLAGS_LOADED, 0x08D5

    .section .text.rm_call,"ax",@progbits

// Stack on entry, after the four pushes and the 4-byte target below:
//   [0] target  [4] EDI  [8] ESI  [12] EBX  [16] EBP  [20] return  [24] r  [28] arg
.macro CALL_WITH_RECORD far
    movw 24(%esp), %si              // the record (in the data group = SS)
    pushfw
    popw %ax
    andw $~FLAGS_LOADED, %ax
    movw 18(%si), %cx
    andw $FLAGS_LOADED, %cx
    orw %cx, %ax
    pushw %ax                       // [0] flags [2] target
    pushw 14(%si)                   // [0] DS [2] flags [4] target
    movw 16(%si), %es
    movw 0(%si), %ax
    movw 2(%si), %bx
    movw 4(%si), %cx
    movw 6(%si), %dx
    movw 8(%si), %bp
    movw 12(%si), %di
    movw 10(%si), %si
    popw %ds
    popfw                           // [0] target
.if \far
    lcallw *(%esp)
.else
    callw *(%esp)
.endif
    pushfw                          // pushed in reverse record order:
    pushw %es                       // [0] AX BX CX DX BP SI DI DS ES Flags
    pushw %ds
    pushw %di
    pushw %si
    pushw %bp
    pushw %dx
    pushw %cx
    pushw %bx
    pushw %ax
    movw %ss, %ax
    movw %ax, %ds
    movw %ax, %es
    movzwl %sp, %esp
    cld
    movw %sp, %si
    movw 44(%esp), %di              // 20 bytes of registers + the frame above
    movw $10, %cx
    rep movsw
    addw $24, %sp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
.endm

    .globl rm_int_call
    .type rm_int_call,@function
rm_int_call:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movzbw 24(%esp), %bx            // the interrupt number
    movw %bx, %ax
    addw %bx, %bx
    addw %ax, %bx                   // 3 * number
    call 1f                         // IP of label 1, without a relocation
1:  popw %ax
    addw $(int_stubs - 1b), %ax
    addw %ax, %bx
    pushw %bx                       // target: the stub (2 bytes, padded to 4)
    pushw %bx
    CALL_WITH_RECORD 0
    .size rm_int_call, . - rm_int_call

    .globl rm_far_call
    .type rm_far_call,@function
rm_far_call:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl 24(%esp)                  // target: offset, then segment
    CALL_WITH_RECORD 1
    .size rm_far_call, . - rm_far_call

int_stubs:
    .set n, 0
    .rept 256
    .byte 0xCD, n, 0xC3             // INT n / RET
    .set n, n + 1
    .endr

    .section .note.GNU-stack,"",@progbits
