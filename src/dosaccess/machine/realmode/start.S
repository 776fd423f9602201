// Start-up code of a DOS program built with code groups (see tools/README.md).
//
// DOS enters here with CS:IP and SS:SP from the MZ header and DS = ES = the
// PSP. The compiled code relies on DS = ES = SS = the data group, the upper
// half of ESP being zero and DF clear; everything after this file keeps that.

    .code16

// Exit code when DOS cannot shrink the program's memory block.
    .set EXIT_NO_MEMORY, 252
// Exit code on an 8086, 8088 or 286 (EXIT_NEEDS_386 in src/base/exit_codes.h).
    .set EXIT_NEEDS_386, 9
// Exit code of a call into the tail group after release_tail_code.
    .set EXIT_RELEASED_CALL, 251

    .section .text.start,"ax",@progbits
    .globl _start
    .type _start,@function
_start:
    // Up to the processor test only 8086 instructions: an 8088 or a 286
    // must get the message, not run 32-bit code.
    movw %es, %bx                   // the PSP segment, kept in BX until .bss is zero
    movw %cs, %ax
    addw $__data_para, %ax          // the data group's paragraph follows the code groups
    movw %ax, %ds

    // The flags test: an 8086/8088 keeps FLAGS bits 12-15 set, a 286 in real
    // mode keeps bits 12-14 clear; a 386 lets the program change them.
    pushfw
    popw %cx                        // the flags as DOS left them
    movw %cx, %dx
    andw $0x0FFF, %dx
    pushw %dx
    popfw
    pushfw
    popw %dx
    andw $0xF000, %dx
    cmpw $0xF000, %dx
    // Short conditional jumps only: the near form (0F 8x) is a 386's, and
    // an 8088 takes 0Fh for POP CS, a 286 for an invalid opcode. The build
    // decodes this path as 8086 code up to start_386 (tools/dos/verify.py).
    jne 6f
    jmp not_386
6:
    movw %cx, %dx
    orw $0x7000, %dx
    pushw %dx
    popfw
    pushfw
    popw %dx
    pushw %cx
    popfw                           // the flags back as they were
    testw $0x7000, %dx
    jnz start_386
    jmp not_386

    // A 386 or later: from here on 32-bit code may run.
    .globl start_386
start_386:
    cli
    movw %ax, %ss
    movl $__boot_sp, %esp           // also clears the upper half of ESP
    sti
    movw %ax, %ds
    movw %ax, %es
    cld

    // The tail group (code only some runs need) was loaded where .bss is:
    // move it to its place after the stack before .bss is zeroed. Its copy
    // as loaded lies below the start-up stack's top KB (the stack's own, or
    // the KB after the tail's place where the tail reaches further; the
    // linker script asserts it), so the stack used so far has not touched
    // it. The place lies above the copy and may overlap it: the move runs
    // from the last byte down.
    movw $__tail_bytes, %cx
    jcxz 5f
    movw %ax, %dx
    addw $__ds_paras, %dx
    movw %dx, %es
    addw $__tail_src_para, %ax
    movw %ax, %ds
    movw %cx, %si
    decw %si
    movw %si, %di
    std
    rep movsb
    cld
    movw %ss, %ax
    movw %ax, %ds
    movw %ax, %es
5:
    movl $__stack_top, %esp         // the program's stack from here on
    // Zero .bss first: nothing may be stored there before this.
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    // The stack painted with A5h: nothing on it is in use yet, and a look at
    // memory after a run (tools/bench-dos) finds how deep it went, whatever
    // the file (zeros, where the tail is loaded after the stack) or the
    // tail's copy as loaded left there.
    movw $__stack_size, %cx
    movw $__stack_top, %di
    subw %cx, %di
    movb $0xA5, %al
    rep stosb
    movw %bx, program_psp

    // The far pointers of the cross-group calls hold group paragraphs relative
    // to group 0: add the segment DOS loaded group 0 at.
    movw %cs, %ax
    movw $__fp_start, %si
1:  cmpw $__fp_end, %si
    jae 2f
    addw %ax, 2(%si)
    addw $4, %si
    jmp 1b
2:
    // Give back the memory DOS gave the program beyond its data group, so that
    // the program can allocate blocks with INT 21h AH=48h later.
    movw %ds, %ax
    subw %bx, %ax
    addw $__start_paras, %ax        // paragraphs from the PSP to the stack top (or the tail's end)
    movw %bx, %es
    movw %ax, %bx
    movb $0x4A, %ah
    int $0x21
    pushw %ds
    popw %es
    jc no_memory

    // Global constructors (function pointers are slots: valid in group 0).
    movw $__init_array_start, %si
3:  cmpw $__init_array_end, %si
    jae 4f
    calll *(%si)
    addw $4, %si
    jmp 3b
4:
    calll _Z12program_mainv
    movw $0x4C00, %ax
    int $0x21

not_386:
    pushw %cx
    popfw
    movw $0x4000, %ax
    movw $1, %bx
    movw $not_386_msg_len, %cx
    movw $not_386_msg, %dx
    int $0x21
    movw $0x4C00 + EXIT_NEEDS_386, %ax
    int $0x21

no_memory:
    movw $0x4000, %ax
    movw $1, %bx
    movw $no_memory_msg_len, %cx
    movw $no_memory_msg, %dx
    int $0x21
    movw $0x4C00 + EXIT_NO_MEMORY, %ax
    int $0x21
    .size _start, . - _start

// void release_tail_code(): gives the tail group back to DOS (the program
// block ends at the stack top again) and points the far pointers into it at
// released_trap, so that a call into code that is gone ends the program
// with a message instead of running whatever DOS put there.
    .section .text.release_tail,"ax",@progbits
    .globl _Z17release_tail_codev
    .type _Z17release_tail_codev,@function
_Z17release_tail_codev:
    movw $__tail_paras, %cx
    jcxz 2f
    pushl %ebx
    pushw %es
    movw program_psp, %es
    movw %ds, %bx
    subw program_psp, %bx
    addw $__ds_paras, %bx
    movb $0x4A, %ah
    int $0x21                       // shrinking a block cannot fail
    popw %es
    // The tail's segment (group 0's, where this runs, plus the tail's
    // paragraph) in the far pointers into it; the trap's is CS.
    movw %cs, %cx
    movw %cx, %dx
    addw $__tail_run_para, %dx
    // The trap's offset from where this runs: a code address the tools
    // need not see (it never leaves group 0).
    callw 5f
5:  popw %ax
    addw $(released_trap - 5b), %ax
    movw $__fp_start, %bx
1:  cmpw $__fp_end, %bx
    jae 3f
    cmpw %dx, 2(%bx)
    jne 4f
    movw %ax, (%bx)
    movw %cx, 2(%bx)
4:  addw $4, %bx
    jmp 1b
3:  popl %ebx
2:  retl
    .size _Z17release_tail_codev, . - _Z17release_tail_codev

// Reached by a far call into the tail group after it was given back.
released_trap:
    movw %ss, %ax
    movw %ax, %ds
    movw $0x4000, %ax
    movw $1, %bx
    movw $released_msg_len, %cx
    movw $released_msg, %dx
    int $0x21
    movw $0x4C00 + EXIT_RELEASED_CALL, %ax
    int $0x21

    .section .bss.start,"aw",@nobits
    .balign 2
    .globl program_psp              // the overlay loader finds the environment through it
program_psp:
    .space 2

    .section .rodata.start,"a",@progbits
released_msg:
    .ascii "Fatal error: call into code given back to DOS\r\n"
    .set released_msg_len, . - released_msg
not_386_msg:
    .ascii "QUARN needs an 80386 or later processor\r\n"
    .set not_386_msg_len, . - not_386_msg
no_memory_msg:
    .ascii "Not enough memory to start\r\n"
    .set no_memory_msg_len, . - no_memory_msg

    .section .note.GNU-stack,"",@progbits
