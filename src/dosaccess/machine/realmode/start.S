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
    je not_386
    movw %cx, %dx
    orw $0x7000, %dx
    pushw %dx
    popfw
    pushfw
    popw %dx
    pushw %cx
    popfw                           // the flags back as they were
    testw $0x7000, %dx
    jz not_386

    cli
    movw %ax, %ss
    movl $__stack_top, %esp         // also clears the upper half of ESP
    sti
    movw %ax, %ds
    movw %ax, %es
    cld

    // Zero .bss first: nothing may be stored there before this.
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb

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
    addw $__ds_paras, %ax           // paragraphs from the PSP to the stack top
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

    .section .rodata.start,"a",@progbits
not_386_msg:
    .ascii "QUARN needs an 80386 or later processor\r\n"
    .set not_386_msg_len, . - not_386_msg
no_memory_msg:
    .ascii "Not enough memory to start\r\n"
    .set no_memory_msg_len, . - no_memory_msg

    .section .note.GNU-stack,"",@progbits
