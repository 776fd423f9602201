"""Glue of the code groups and the linker script of a DOS program.

For every group G, glue<G>.s holds, in this order in .text<G>:
  offset 0   __null<G>: the trap for a call through a null function pointer
  then       the slot table: one 4-byte slot per address-taken function, in
             the same order (so at the same offset) in every group: a near
             jmp in a group that has the function, a far call through its far
             pointer in the others
  anywhere   thunks (far call through a far pointer, for calls into another
             group), gates (the far entry of a function called from other
             groups), and __enter<G>/__leave<G>, which keep the callers' far
             return addresses on the return stack, so the function sees the
             stack of a near call.
gluedata.s holds the far pointers {gate offset, group paragraph} (start-up adds
CS to the paragraphs), the return stack and the trap messages.

A call from group A to F in group B runs:
  A: calll __thA.F          pushes the near return address (4 bytes)
  A: lcallw *__fp.F          pushes A's CS and IP
  B: __gateB.F: callw __enterB
  B: __enterB               saves {near return offset, A's CS} on the return
                            stack and drops the far frame: the stack is now
                            that of the original call, minus its return address
  B: calll F                F sees [return into the gate][arguments...]
  B: jmp __leaveB           takes the entry off the return stack and far-returns
                            straight to the caller (ECX and flags clobbered)
"""

from grouping import copy_name, farptr_name, gate_name, slot_name, thunk_name

TRAP_NULL_CALL = 254
TRAP_RETURN_STACK = 253
# Cross-group calls nested at once. QUARN.EXE nests at most 6 (a capture,
# QUARN /W; 2 in a session of the menu, the pager and the viewers), counted
# by a build that kept the deepest entry: 64 leave ten times that. A deeper
# nesting ends in the return stack trap, never past it.
RETURN_STACK_ENTRIES = 64
# The stack of every program. QUARN.EXE's deepest, measured by tools/bench-dos
# (QTIME.COM finds the deepest byte the stack changed) over the report, every
# section, the pager, the dump, the help, ASCII and file table viewers and
# file output, is 1420 bytes; a capture (QUARN /W, which reads no key and so
# is measured apart, its stack checked for the A5h fill at its end) goes 2158
# bytes deep. 4 KB leave room for BIOS and resident handlers that run on the
# program's stack and paths not measured.
STACK_SIZE = 0x1000

MSG_NULL = "Fatal error: call through a null function pointer\r\n"
MSG_RETURN_STACK = "Fatal error: return stack overflow (cross-group calls nested too deep)\r\n"


def glue_sources(program, overlays=()):
    """{file name: assembly text} for the glue of a program; overlays are the
    overlay groups among its groups."""
    out = {}
    slots = sorted(program.slots)
    gated = set(fid for (_g, fid) in program.thunks)
    for fid in slots:
        if any(not program.owns(fid, g) for g in program.groups):
            gated.add(fid)
    entries = {o: [fid for fid in sorted(gated) if program.home(fid) == o]
               for o in sorted(overlays) if o in program.groups}
    for g in program.groups:
        out[f"glue{g}.s"] = _group_glue(program, g, slots, gated)
    out["glue0.s"] += _overlay_loaders(entries)
    out["gluedata.s"] = _data_glue(program, gated, entries)
    return out


def overlay_stub_name(group, fid):
    return f"__ovstub{group}.{fid}"


def _overlay_loaders(entries):
    """Group 0's way into the overlays: each entry's far pointer holds its stub
    until the overlay is loaded. The stub pushes the entry's number and goes to
    the overlay's loader, which has the C++ loader read the overlay (or end the
    program), puts the far pointer, bound now, over the number and far-returns
    through it: the gate sees the caller's far frame as if it had been called
    directly. EAX, EDX and ECX (the register arguments) are kept."""
    L = []
    for o, fids in entries.items():
        L.append(f"\t.section .glue0.ovl{o},\"ax\",@progbits")
        for i, fid in enumerate(fids):
            _func(L, overlay_stub_name(o, fid))
            L += [f"\tpushl ${i}", f"\tjmp __ovload{o}"]
        _func(L, f"__ovload{o}")
        L += ["\tpushal",
              f"\tmovl ${o}, %eax",
              "\tcalll load_code_or_stop",
              "\tmovw %sp, %bp",
              "\tmovzwl 32(%bp), %ebx",            # the entry's number
              f"\tmovl __fpo{o}_start(,%ebx,4), %eax",
              "\tmovl %eax, 32(%bp)",             # its far pointer in the number's place
              "\tpopal",
              "\tlretw"]
    if L:
        L.append("\t.section .note.GNU-stack,\"\",@progbits")
    return "\n".join(L) + ("\n" if L else "")


def _func(lines, name):
    lines.append(f"\t.globl {name}")
    lines.append(f"\t.type {name},@function")
    lines.append(f"{name}:")


def _group_glue(program, g, slots, gated):
    L = [f"# Code group {g}: generated by tools/dos/glue.py", "\t.code16"]
    L.append(f"\t.section .glue{g}.null,\"ax\",@progbits")
    _func(L, f"__null{g}")
    L += [f"\tmovw $0x4C{TRAP_NULL_CALL:02X}, %si",
          "\tmovw $__msg_null, %dx",
          f"\tmovw ${len(MSG_NULL)}, %cx",
          f"\tjmp __trap{g}"]
    L.append(f"\t.section .glue{g}.slots,\"ax\",@progbits")
    for fid in slots:
        _func(L, slot_name(g, fid))
        if program.owns(fid, g):
            L += [f"\tjmp {program.symbol_in(fid, g)}", "\tnop"]
        else:
            L.append(f"\tlcallw *{farptr_name(fid)}")
    for (tg, fid) in sorted(program.thunks):
        if tg != g:
            continue
        L.append(f"\t.section .glue{g}.th.{fid},\"ax\",@progbits")
        _func(L, thunk_name(g, fid))
        L.append(f"\tlcallw *{farptr_name(fid)}")
    for fid in sorted(gated):
        if program.home(fid) != g:
            continue
        L.append(f"\t.section .glue{g}.gate.{fid},\"ax\",@progbits")
        _func(L, gate_name(g, fid))
        L += [f"\tcallw __enter{g}", f"\tcalll {program.symbol_in(fid, g)}",
              f"\tjmp __leave{g}"]
    rs_bytes = 4 * RETURN_STACK_ENTRIES
    L.append(f"\t.section .glue{g}.rt,\"ax\",@progbits")
    # [0]EBX [4]return into the gate [6]caller IP [8]caller CS [10]near return
    _func(L, f"__enter{g}")
    L += ["\tpushl %ebx",
          "\tmovw __rs_top, %bx",
          f"\tcmpw ${rs_bytes}, %bx",
          f"\tjae __rsover{g}",
          "\taddw $4, __rs_top",           # reserve the entry, then fill it
          "\tpushw 10(%esp)",
          "\tpopw __rs_stack(%bx)",
          "\tpushw 8(%esp)",
          "\tpopw __rs_stack+2(%bx)",
          "\tpushw 4(%esp)",               # the gate's return address goes where
          "\tpopw 12(%esp)",               # the near return's high word was
          "\tpopl %ebx",
          "\taddw $8, %sp",
          "\tretw"]
    _func(L, f"__leave{g}")
    L += ["\tmovzwl __rs_top, %ecx",
          "\tpushl __rs_stack-4(%ecx)",    # read the entry, then release it
          "\tsubw $4, __rs_top",
          "\tlretw"]
    _func(L, f"__rsover{g}")
    L += [f"\tmovw $0x4C{TRAP_RETURN_STACK:02X}, %si",
          "\tmovw $__msg_return_stack, %dx",
          f"\tmovw ${len(MSG_RETURN_STACK)}, %cx"]
    # SI = AX for the exit call, DS:DX and CX the message
    _func(L, f"__trap{g}")
    L += ["\tpushw %ss", "\tpopw %ds",
          "\tmovw $0x4000, %ax", "\tmovw $1, %bx", "\tint $0x21",
          "\tmovw %si, %ax", "\tint $0x21",
          "\tcli", "1:\thlt", "\tjmp 1b"]
    L.append("\t.section .note.GNU-stack,\"\",@progbits")
    return "\n".join(L) + "\n"


# The overlay directory, one entry of OVERLAY_ENTRY_BYTES an overlay group
# (src/dosaccess/machine/realmode/code_loader.cpp reads it): group, bytes,
# file offset, checksum (stamped into the file by the build), the overlay's
# table of {gate, stub} words, its first far pointer, their number, 0.
OVERLAY_ENTRY_BYTES = 20
OVERLAY_CHECKSUM_AT = 8


def overlay_checksum(code):
    """The checksum of an overlay's bytes (whole paragraphs), as the loader
    computes it: from the length, for every 32 bytes (a last 16 on their
    own) the sum rotated left by 5 and their little-endian doublewords
    added, modulo 2^32."""
    h = len(code) & 0xFFFFFFFF
    for start in range(0, len(code) - 15, 32):
        h = ((h << 5) | (h >> 27)) & 0xFFFFFFFF
        for i in range(start, min(start + 32, len(code)) - 3, 4):
            h = (h + int.from_bytes(code[i:i + 4], "little")) & 0xFFFFFFFF
    return h


def _data_glue(program, gated, entries):
    L = ["# Far pointers, return stack and trap messages: generated by tools/dos/glue.py",
         "\t.code16"]
    for fid in sorted(gated):
        h = program.home(fid)
        if h in entries:
            continue
        L += [f"\t.section .farptr.{fid},\"aw\",@progbits", "\t.balign 2",
              f"\t.globl {farptr_name(fid)}", f"{farptr_name(fid)}:",
              f"\t.word {gate_name(h, fid)}", f"\t.word __grp{h}_para"]
    # An overlay's far pointers hold group 0's stubs (start-up adds CS) until
    # the loader binds them to the overlay's block; its table keeps, in the
    # same order, each gate's offset and each stub's, to bind and unbind.
    for o, fids in entries.items():
        L += [f"\t.section .farptr.ovl{o},\"aw\",@progbits", "\t.balign 2",
              f"\t.globl __fpo{o}_start", f"__fpo{o}_start:"]
        for fid in fids:
            L += [f"\t.globl {farptr_name(fid)}", f"{farptr_name(fid)}:",
                  f"\t.word {overlay_stub_name(o, fid)}", "\t.word __grp0_para"]
        L += [f"\t.section .rodata.ovl{o},\"a\",@progbits", "\t.balign 2",
              f"__ovtab{o}:"]
        for fid in fids:
            L.append(f"\t.word {gate_name(o, fid)}, {overlay_stub_name(o, fid)}")
    L += ["\t.section .rodata.__code_overlays,\"a\",@progbits", "\t.balign 4",
          "\t.globl __code_overlay_count", f"__code_overlay_count:\t.word {len(entries)}, 0",
          "\t.globl __code_overlay_list", "__code_overlay_list:"]
    for o, fids in entries.items():
        L += [f"\t.word {o}, __ovl{o}_bytes", f"\t.long __ovl{o}_file", "\t.long 0",
              f"\t.word __ovtab{o}, __fpo{o}_start, {len(fids)}, 0"]
    L += ["\t.section .bss.__retstack,\"aw\",@nobits", "\t.balign 4",
          "\t.globl __rs_stack", f"__rs_stack:\t.space {4 * RETURN_STACK_ENTRIES}",
          "\t.globl __rs_top", "__rs_top:\t.space 2",
          "\t.section .rodata.__trapmsg,\"a\",@progbits",
          "\t.globl __msg_null", f"__msg_null:\t.ascii \"{_esc(MSG_NULL)}\"",
          "\t.globl __msg_return_stack",
          f"__msg_return_stack:\t.ascii \"{_esc(MSG_RETURN_STACK)}\"",
          "\t.section .note.GNU-stack,\"\",@progbits"]
    return "\n".join(L) + "\n"


def _esc(s):
    return s.replace("\\", "\\\\").replace("\"", "\\\"").replace("\r", "\\r").replace("\n", "\\n")


def _group_section(g, at, pad=False):
    return [f"  .text{g} 0 : AT({at})", "  {",
            f"    KEEP(*(.glue{g}.null))               /* offset 0: null pointer trap */",
            f"    KEEP(*(.glue{g}.slots))              /* same offset in every group */",
            f"    *(.glue{g}.*)",
            f"    *(.text{g} .text{g}.*)"] + \
           (["    . = ALIGN(16);                       /* whole paragraphs: the checksum's doublewords */"]
            if pad else []) + ["  }",
            f"  ASSERT(SIZEOF(.text{g}) <= 0x10000, \"code group {g} is larger than 64 KB\")",
            f"  ASSERT(LOADADDR(.text{g}) % 16 == 0, \"code group {g} is not on a paragraph\")"]


# The top of the stack the tail's copy as loaded never reaches: start-up
# and the interrupts that come before it moves the tail use no more.
TAIL_STACK_KEPT = 1024


def linker_script(groups, stack_size=STACK_SIZE, tail=None, overlays=()):
    """The linker script of a program with the given code groups (group 0 first).

    It writes the MZ header itself (no relocations: DOS relocates CS and SS,
    start-up derives DS and the far pointers' segments from CS), places each
    group's code at address 0 of its own segment on a paragraph boundary, then
    the data group at address 0 of DS, and asserts every size limit.

    The tail group (tail, one of groups) comes last in the file, right after
    the data group's initialised part, where .bss will be; start-up copies it
    to its place after the stack before it zeroes .bss (__tail_src_para and
    __tail_bytes, relative to DS) and keeps it in the program's block
    (__start_paras from DS). Until then start-up runs on the stack's top KB
    where the tail as loaded stays below it; where it does not (a .bss and
    stack smaller than the tail), on a boot stack of that size right after
    the tail's place (__boot_sp, the MZ header's SP), which the copy does
    not reach. Its far pointers hold that place, so the
    program can give the tail back to DOS by shrinking its block to the
    stack top (__ds_paras) when it will not run the tail's code. The tail's
    read-only data (.taildata, grouping.TAIL_DATA) follows its code on the
    next paragraph, in the file and where it runs; its addresses are DS's,
    as the tail lies right after the stack, so it is moved and given back
    with the code.

    The overlay groups follow the load module in the file (the header's size
    leaves them out, so DOS does not load them): __ovl<G>_file is where each
    starts in the file, __ovl<G>_bytes its size."""
    L = ["/* Generated by tools/dos/glue.py: the layout of a DOS program with code groups. */",
         "OUTPUT_FORMAT(\"elf32-i386\")", "OUTPUT_ARCH(i386)", "ENTRY(_start)",
         f"__stack_size = 0x{stack_size:X};", "", "SECTIONS", "{",
         "  /* The MZ header: 32 bytes, no relocation entries. */",
         "  .mzhdr 0 : AT(0)", "  {",
         "    SHORT(0x5A4D)                          /* MZ */",
         "    SHORT(__exe_size % 512)                /* bytes in the last page */",
         "    SHORT((__exe_size + 511) / 512)        /* pages of 512 bytes */",
         "    SHORT(0)                               /* relocation entries */",
         "    SHORT(__header_size / 16)              /* header paragraphs */",
         "    SHORT(__extra_paras)                   /* minimum extra paragraphs */",
         "    SHORT(0xFFFF)                          /* maximum: start-up shrinks the block */",
         "    SHORT(__data_para)                     /* SS, relative to the load module */",
         "    SHORT(__boot_sp)                       /* SP: start-up's until the tail is moved */",
         "    SHORT(0)                               /* checksum */",
         "    SHORT(_start)                          /* IP */",
         "    SHORT(0)                               /* CS: group 0 */",
         "    SHORT(0x1C)                            /* relocation table offset */",
         "    SHORT(0)                               /* overlay */",
         "    . = ALIGN(16);", "  }",
         "  __header_size = ABSOLUTE(SIZEOF(.mzhdr));", ""]
    prev = None
    for g in groups:
        if g == tail or g in overlays:
            continue
        at = "__header_size" if prev is None else \
            f"ALIGN(LOADADDR(.text{prev}) + SIZEOF(.text{prev}), 16)"
        L += _group_section(g, at)
        L += [f"  __grp{g}_para = ABSOLUTE((LOADADDR(.text{g}) - __header_size) / 16);", ""]
        prev = g
    L += [f"  .data 0 : AT(ALIGN(LOADADDR(.text{prev}) + SIZEOF(.text{prev}), 16))", "  {",
          "    LONG(0) LONG(0) LONG(0) LONG(0)      /* no object at address 0 (null) */",
          "    *(.rodata .rodata.*)",
          "    *(.data .data.*)",
          "    . = ALIGN(4);",
          "    __fp_start = .;                      /* far pointers: start-up adds CS */",
          "    *(.farptr.*)",
          "    __fp_end = .;",
          "    __init_array_start = .;",
          "    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))",
          "    KEEP(*(.init_array))",
          "    __init_array_end = .;",
          "  }",
          "  __data_para = ABSOLUTE((LOADADDR(.data) - __header_size) / 16);",
          "  .bss (NOLOAD) :", "  {",
          "    . = ALIGN(4);",
          "    __bss_start = .;",
          "    *(.bss .bss.*)",
          "    *(COMMON)",
          "    . = ALIGN(4);",
          "    __bss_end = .;",
          "    . = ALIGN(16);",
          "    . += __stack_size;",
          "    __stack_top = .;",
          "  }",
          "  __ds_paras = ABSOLUTE((__stack_top + 15) / 16);"]
    if tail is None:
        L += ["  __tail_src_para = 0;", "  __tail_bytes = 0;", "  __tail_paras = 0;",
              "  __tail_run_para = 0;", "  __boot_sp = __stack_top;",
              "  __exe_size = ABSOLUTE(LOADADDR(.data) + SIZEOF(.data));"]
    else:
        # Where .bss starts, whether or not it fits below the stack there.
        whole = (f"(SIZEOF(.taildata) > 0 ? ALIGN(SIZEOF(.text{tail}), 16) + SIZEOF(.taildata)"
                 f" : SIZEOF(.text{tail}))")
        # The tail as loaded may reach into the stack's lower part: only its
        # top KB is used (start-up's first pushes, the interrupts that come)
        # before start-up moves the tail away. A tail that reaches further
        # has start-up run on a KB right after the tail's place instead.
        fits = (f"(ALIGN(SIZEOF(.data), 16) + {whole} <= "
                f"__stack_top - {TAIL_STACK_KEPT})")
        L += _group_section(tail, "LOADADDR(.data) + ALIGN(SIZEOF(.data), 16)")
        L += [f"  .taildata (__ds_paras * 16 + ALIGN(SIZEOF(.text{tail}), 16)) :"
              f" AT(LOADADDR(.text{tail}) + ALIGN(SIZEOF(.text{tail}), 16))",
              "  {", "    *(.taildata .taildata.*)", "  }",
              f"  __grp{tail}_para = ABSOLUTE(__data_para + __ds_paras);   /* after the stack */",
              f"  __tail_run_para = __grp{tail}_para;",
              f"  __tail_src_para = ABSOLUTE((LOADADDR(.text{tail}) - LOADADDR(.data)) / 16);",
              f"  __tail_bytes = ABSOLUTE({whole});",
              f"  __tail_paras = ABSOLUTE(({whole} + 15) / 16);",
              f"  __boot_sp = ABSOLUTE({fits} ? __stack_top : "
              f"(__ds_paras + __tail_paras) * 16 + {TAIL_STACK_KEPT});",
              f"  ASSERT(__boot_sp <= 0xFFF0, \"the start-up stack lies past the data group's 64 KB\")",
              f"  ASSERT(SIZEOF(.text{tail}) < 0x10000, \"the tail group is 64 KB\")",
              f"  ASSERT(__ds_paras * 16 + {whole} <= 0x10000, "
              f"\"the tail's data lies past the data group's 64 KB\")",
              f"  ASSERT(__tail_bytes == 0 || LOADADDR(.text{tail}) + {whole} <= "
              f"LOADADDR(.data) + __boot_sp - {TAIL_STACK_KEPT}, "
              f"\"the tail group as loaded reaches the stack\")",
              f"  __exe_size = ABSOLUTE(LOADADDR(.text{tail}) + {whole});"]
    end = "__exe_size"
    for o in sorted(overlays):
        if o not in groups:
            continue
        L += _group_section(o, f"ALIGN({end}, 16)", pad=True)
        L += [f"  ASSERT(SIZEOF(.text{o}) % 16 == 0, \"overlay group {o} is not whole paragraphs\")",
              f"  __ovl{o}_file = ABSOLUTE(LOADADDR(.text{o}));",
              f"  __ovl{o}_bytes = ABSOLUTE(SIZEOF(.text{o}));",
              f"  ASSERT(SIZEOF(.text{o}) < 0x10000, \"overlay group {o} is 64 KB\")"]
        end = f"LOADADDR(.text{o}) + SIZEOF(.text{o})"
    L += ["  __start_paras = ABSOLUTE(__ds_paras + __tail_paras);",
          "  __extra_paras = ABSOLUTE(__data_para + MAX(__start_paras, (__boot_sp + 15) / 16)"
          " - (__exe_size - __header_size + 15) / 16);",
          "  ASSERT(__stack_top <= 0xFFF0, \"the data group is larger than FFF0h bytes\")",
          "  /DISCARD/ : { *(.comment) *(.note.*) *(.eh_frame) *(.eh_frame_hdr) *(.got) *(.got.plt) *(.igot.plt) *(.iplt) *(.rel.*) }",
          "}"]
    return "\n".join(L) + "\n"
