"""Post-link verifier of a DOS program with code groups.

Reads the linked ELF (ld --emit-relocs keeps every relocation) and the EXE
made from it, and reports every way the result could go wrong at run time:

  * a PC-relative relocation whose target is in another group (a near call or
    jump into the wrong code segment), or in data;
  * an absolute reference to a function entry instead of its slot, to a data
    label inside code, or into code from code;
  * a relocation type the tools do not know;
  * a slot, thunk, far pointer or gate that does not decode to its target;
  * slot tables that differ between groups, a null trap not at offset 0;
  * per-group copies (COMDAT code, runtime helpers) outside their group, or
    holding data;
  * an MZ header, group layout or size limit that does not hold;
  * start-up code before the processor test's decision that an 8086 would
    not run (i8086.py).

Usable as a module (verify()) or from the command line:
    verify.py PROGRAM.elf [PROGRAM.EXE]
"""

import re
import struct
import subprocess
import sys

import glue
import i8086
from elf32 import (Elf, SHT_NOBITS, SHN_UNDEF, SHN_ABS, STT_FUNC, STT_SECTION, STT_FILE,
                   R_386_32, R_386_16, R_386_PC32, R_386_PLT32, R_386_PC16, RELOC_NAMES,
                   PC_RELATIVE)

KNOWN_RELOCS = {R_386_32, R_386_16, R_386_PC32, R_386_PLT32, R_386_PC16}
GLUE = re.compile(r"^__(slot|th|gate|null|enter|leave|trap|rsover|ovstub|ovload)\d+(\.|$)")
OVSTUB = re.compile(r"^__ovstub(\d+)\.(.+)$")
OVERLAY_FILE = re.compile(r"^__ovl(\d+)_file$")
SLOT = re.compile(r"^__slot(\d+)\.(.+)$")
THUNK = re.compile(r"^__th(\d+)\.(.+)$")
GATE = re.compile(r"^__gate(\d+)\.(.+)$")
FARPTR = re.compile(r"^__fp\.(.+)$")
COPY = re.compile(r"\.g(\d+)$")
CODE_SECTION = re.compile(r"^\.text(\d+)$")
# Instructions of later CPUs: the program must run on a 386 (and DOSBox 0.74
# hangs on CMOV).
NOT_386 = re.compile(r"^(cmov|bswap|cmpxchg|xadd|cpuid|rdtsc|rdmsr|wrmsr|invlpg|invd|wbinvd|"
                     r"sysenter|sysexit|fcmov|fcomi|fucomi|emms|ud2|movbe|popcnt|lzcnt|tzcnt)")
# The one function allowed an instruction of a later CPU, because it runs it
# only after finding that the processor has it: CPUID, after the ID flag of
# EFLAGS proved changeable (src/dosaccess/machine/realmode/cpu.cpp).
GUARDED = {"cpuid": {"_Z5cpuidjR11CpuidResult"}}


class Image:
    def __init__(self, elf):
        self.e = elf
        self.groups = {}            # group -> section
        self.tail_data = None       # the .taildata section, when there is one
        self.data = []              # data group sections
        self.errors = []
        for s in elf.sections:
            if not s.is_alloc:
                continue
            m = CODE_SECTION.match(s.name)
            if m and s.is_code:
                self.groups[int(m.group(1))] = s
            elif s.name in (".data", ".bss"):
                self.data.append(s)
            elif s.name == ".taildata":
                # The tail group's read-only data: in DS after the stack,
                # given back with the tail's code.
                self.data.append(s)
                self.tail_data = s
            elif s.name == ".mzhdr":
                self.header = s
            else:
                self.error(f"unexpected output section {s.name}")
        self.group_of_section = {s.index: g for g, s in self.groups.items()}
        self.by_name = {}
        self.at = {}                # (section index, address) -> [symbols]
        for sym in elf.symbols:
            if sym.type in (STT_SECTION, STT_FILE) or not sym.name:
                continue
            self.by_name.setdefault(sym.name, []).append(sym)
            if sym.shndx not in (SHN_UNDEF, SHN_ABS) and sym.shndx < len(elf.sections):
                self.at.setdefault((sym.shndx, sym.value), []).append(sym)
        self.data_index = {s.index for s in self.data}
        # The overlay groups: the linker script gives each its place in the file.
        self.overlays = {int(m.group(1)) for n in self.by_name for m in [OVERLAY_FILE.match(n)] if m}

    def error(self, msg):
        self.errors.append(msg)

    def sym(self, name):
        lst = self.by_name.get(name)
        return lst[0] if lst else None

    def describe(self, sec, offset):
        """function+offset for a place in code, or the section and address."""
        best = None
        for sym in self.e.symbols:
            if sym.shndx == sec.index and sym.type == STT_FUNC and sym.value <= offset \
                    and (best is None or sym.value > best.value):
                best = sym
        if best is not None:
            return f"{best.name}+{offset - best.value:#x} ({sec.name})"
        return f"{sec.name}:{offset:#06x}"

    def group_name(self, shndx):
        if shndx in self.group_of_section:
            return f"group {self.group_of_section[shndx]}"
        if shndx in self.data_index:
            return "the data group"
        return "no group"

    def code(self, g, addr, n):
        sec = self.groups[g]
        if addr + n > len(sec.data):
            return None
        return sec.data[addr:addr + n]

    def function_in(self, fid, g):
        """Address of fid's own code in group g (F.g<g> or F), or None."""
        for name in (f"{fid}.g{g}", fid):
            for sym in self.by_name.get(name, []):
                if sym.shndx == self.groups[g].index and sym.type == STT_FUNC:
                    return sym.value
        return None

    def symbol_addr(self, name, shndx):
        for sym in self.by_name.get(name, []):
            if sym.shndx == shndx:
                return sym.value
        return None


def overlay_directory(e):
    """[(file offset of the entry's checksum, file offset of the code, bytes)]
    for every entry of the overlay directory of a linked program."""
    data = e.section_named(".data")
    count = next((s for s in e.symbols if s.name == "__code_overlay_count"), None)
    lst = next((s for s in e.symbols if s.name == "__code_overlay_list"), None)
    if data is None or count is None or lst is None:
        return []
    n = struct.unpack_from("<H", data.data, count.value)[0]
    out = []
    for i in range(n):
        at = lst.value + i * glue.OVERLAY_ENTRY_BYTES
        _g, nbytes, file_off = struct.unpack_from("<HHI", data.data, at)
        out.append((e.lma(data) + at + glue.OVERLAY_CHECKSUM_AT, file_off, nbytes))
    return out


def verify(elf_path, exe_path=None):
    """All errors found in a linked program (an empty list when it is sound)."""
    e = Elf.read(elf_path)
    img = Image(e)
    if not img.groups:
        img.error("no code group sections (.text<N>) in the output")
        return img.errors
    _check_relocations(img)
    _check_glue(img)
    _check_constructors(img)
    _check_copies(img)
    _check_layout(img, exe_path)
    _check_instructions(img, elf_path)
    _check_start_path(img)
    return img.errors


def _check_instructions(img, elf_path):
    """Disassembles every code group as 16-bit code and reports instructions
    that a 386 does not have."""
    p = subprocess.run(["objdump", "-d", "-Mi8086", "--no-show-raw-insn", elf_path],
                       capture_output=True, text=True)
    if p.returncode != 0:
        img.error("objdump cannot disassemble the program: " + p.stderr.strip())
        return
    section = function = None
    for line in p.stdout.splitlines():
        if line.startswith("Disassembly of section "):
            section = line[len("Disassembly of section "):].rstrip(":")
            continue
        m = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        if m:
            function = m.group(1)
            continue
        parts = line.split("\t")
        if len(parts) < 2 or not CODE_SECTION.match(section or ""):
            continue
        insn = parts[-1].strip()
        if function in GUARDED.get(insn.split()[0] if insn else "", ()):
            continue
        if NOT_386.match(insn) or "%xmm" in insn or "%mm" in insn:
            img.error(f"{function} ({section}) at {parts[0].strip().rstrip(':')}: "
                      f"'{insn}' is not a 386 instruction")


def _check_start_path(img):
    """The code from _start up to the processor test's decision (start_386)
    and the refusal's exit call is 8086 code (i8086.py)."""
    entry, decision = img.sym("_start"), img.sym("start_386")
    if entry is None or decision is None:
        img.error("no _start or no start_386: the start-up path cannot be checked as 8086 code")
        return
    if entry.shndx != decision.shndx:
        img.error("_start and start_386 lie in different sections")
        return
    sec = img.e.sections[entry.shndx]
    for err in i8086.start_path_errors(sec.data, entry.value, decision.value):
        img.error(err)


def _check_relocations(img):
    e = img.e
    for target, relocs in e.relocs.items():
        sec = e.sections[target]
        if not sec.is_alloc:
            continue
        for r in relocs:
            sym = e.symbols[r.sym]
            offset = r.offset - sec.addr     # an output section's relocations are at its addresses
            where = _Where(img, sec, offset)
            name = e.symbol_name(sym)
            if r.type not in KNOWN_RELOCS:
                img.error(f"{where}: unknown relocation type "
                          f"{RELOC_NAMES.get(r.type, r.type)} against {name}")
                continue
            if sym.shndx == SHN_UNDEF:
                img.error(f"{where}: relocation against undefined symbol {name}")
                continue
            if r.type in PC_RELATIVE:
                if not sec.is_code:
                    img.error(f"{where}: PC-relative relocation in data against {name}")
                elif sym.shndx == SHN_ABS or sym.shndx != sec.index:
                    img.error(f"{where}: PC-relative relocation from "
                              f"{img.group_name(sec.index)} to {name} in "
                              f"{img.group_name(sym.shndx)}")
                continue
            if img.tail_data is not None and sym.shndx == img.tail_data.index and \
                    sec is not img.tail_data and img.group_of_section.get(sec.index) != _tail_group(img):
                img.error(f"{where}: refers to {name}, the tail group's data, which goes back "
                          f"to DOS with the tail")
                continue
            if sym.shndx == SHN_ABS or sym.shndx in img.data_index:
                continue
            if sym.shndx not in img.group_of_section:
                img.error(f"{where}: absolute relocation against {name} outside every group")
                continue
            g = img.group_of_section[sym.shndx]
            size = 2 if r.type == R_386_16 else 4
            value = e.read_field(sec, offset, size)
            here = img.at.get((sym.shndx, value), [])
            names = [s.name for s in here]
            if any(SLOT.match(n) for n in names):
                continue
            if any(GATE.match(n) or OVSTUB.match(n) for n in names) and not sec.is_code:
                continue
            funcs = [s.name for s in here if s.type == STT_FUNC and not GLUE.match(s.name)]
            labels = [s.name for s in here if s.type != STT_FUNC and not GLUE.match(s.name)]
            if funcs:
                img.error(f"{where}: absolute reference to the entry of {funcs[0]} in group {g}"
                          f" instead of its slot")
            elif labels:
                img.error(f"{where}: address of {labels[0]}, a data label inside code group {g}")
            elif any(GLUE.match(n) for n in names):
                img.error(f"{where}: absolute reference to glue code {names[0]}")
            elif sec.is_code:
                img.error(f"{where}: absolute reference into code group {g} at {value:#06x}")
            # else: a jump table in data, pointing inside a function of group g


def _check_constructors(img):
    """No start-up constructor lies in an overlay: it would have the overlay
    read from the file at every start."""
    e = img.e
    start, end = img.sym("__init_array_start"), img.sym("__init_array_end")
    data = next((s for s in img.data if s.name == ".data"), None)
    if start is None or end is None or data is None or not img.overlays:
        return
    for target, relocs in e.relocs.items():
        if e.sections[target] is not data:
            continue
        for r in relocs:
            if not start.value <= r.offset < end.value:
                continue
            m = SLOT.match(e.symbol_name(e.symbols[r.sym]))
            if not m:
                continue
            for o in img.overlays:
                if o in img.groups and img.function_in(m.group(2), o) is not None:
                    img.error(f"{m.group(2)}: a start-up constructor in overlay group {o}")


class _Where:
    """The place of a relocation, described only when an error names it."""

    def __init__(self, img, sec, offset):
        self.img, self.sec, self.offset = img, sec, offset

    def __str__(self):
        return self.img.describe(self.sec, self.offset)

    def __format__(self, desc):
        return format(str(self), desc)


def _rel16(b, at):
    return struct.unpack_from("<h", b, at)[0]


def _check_glue(img):
    e = img.e
    groups = sorted(img.groups)
    data = next((s for s in img.data if s.name == ".data"), None)
    for g in groups:
        null = img.symbol_addr(f"__null{g}", img.groups[g].index)
        if null != 0:
            img.error(f"group {g}: the null pointer trap __null{g} is not at offset 0")
    # slot tables
    slots = {g: {} for g in groups}
    for name, syms in img.by_name.items():
        m = SLOT.match(name)
        if not m:
            continue
        for sym in syms:
            g = img.group_of_section.get(sym.shndx)
            if g is None or int(m.group(1)) != g:
                img.error(f"slot {name} is not in group {m.group(1)}")
                continue
            slots[g][m.group(2)] = sym.value
    fids = set()
    for g in groups:
        fids.update(slots[g])
    for fid in sorted(fids):
        addrs = {g: slots[g].get(fid) for g in groups}
        if any(a is None for a in addrs.values()):
            missing = [str(g) for g, a in addrs.items() if a is None]
            img.error(f"slot of {fid} missing in group(s) {', '.join(missing)}")
            continue
        if len(set(addrs.values())) != 1:
            img.error(f"slot of {fid} is at different offsets: " +
                      ", ".join(f"group {g} {a:#06x}" for g, a in addrs.items()))
        for g in groups:
            _check_slot(img, g, fid, addrs[g], data)
    # thunks
    for name, syms in img.by_name.items():
        m = THUNK.match(name)
        if not m:
            continue
        for sym in syms:
            g = img.group_of_section.get(sym.shndx)
            if g is None or g != int(m.group(1)):
                img.error(f"thunk {name} is not in group {m.group(1)}")
                continue
            b = img.code(g, sym.value, 4)
            if b is None or b[:2] != b"\xFF\x1E":
                img.error(f"thunk {name} is not a far call through a far pointer")
                continue
            h = _check_farptr(img, struct.unpack_from("<H", b, 2)[0], m.group(2), data, name)
            if h == g:
                img.error(f"thunk {name} far-calls into its own group")
    # far pointer table: every entry is a far pointer (start-up adds CS to each)
    fp_start, fp_end = img.sym("__fp_start"), img.sym("__fp_end")
    fps = [s for n, lst in img.by_name.items() if FARPTR.match(n) for s in lst]
    if fp_start is None or fp_end is None:
        if fps:
            img.error("far pointers without __fp_start/__fp_end: start-up cannot relocate them")
    else:
        inside = sorted(s.value for s in fps if fp_start.value <= s.value < fp_end.value)
        if len(fps) != len(inside) or inside != list(range(fp_start.value, fp_end.value, 4)):
            img.error("the far pointer table holds something other than far pointers, or a "
                      "far pointer lies outside it")
    for name, syms in img.by_name.items():
        m = GATE.match(name)
        if m:
            for sym in syms:
                _check_gate(img, int(m.group(1)), m.group(2), sym)


def _check_slot(img, g, fid, addr, data):
    b = img.code(g, addr, 4)
    own = img.function_in(fid, g)
    where = f"slot of {fid} in group {g}"
    if b is None:
        img.error(f"{where}: outside the group")
    elif b[0] == 0xE9:
        target = (addr + 3 + _rel16(b, 1)) & 0xFFFF
        if own is None:
            img.error(f"{where}: jumps to {target:#06x} but {fid} is not in group {g}")
        elif target != own:
            img.error(f"{where}: jumps to {target:#06x}, not to {fid} at {own:#06x}")
    elif b[:2] == b"\xFF\x1E":
        if own is not None:
            img.error(f"{where}: far-calls although {fid} is in group {g}")
        _check_farptr(img, struct.unpack_from("<H", b, 2)[0], fid, data, where)
    else:
        img.error(f"{where}: neither a near jump nor a far call")


def _check_farptr(img, offset, fid, data, user):
    """Checks the far pointer at DS:offset for fid; returns its group or None."""
    fp = img.sym(f"__fp.{fid}")
    if data is None or fp is None or fp.shndx != data.index or fp.value != offset:
        img.error(f"{user}: does not use the far pointer __fp.{fid}")
        return None
    if offset + 4 > len(data.data):
        img.error(f"__fp.{fid}: outside the initialised data")
        return None
    off, seg = struct.unpack_from("<HH", data.data, offset)
    stub = img.at.get((img.groups[0].index, off), []) if seg == 0 else []
    m = next((m for s in stub for m in [OVSTUB.match(s.name)] if m and m.group(2) == fid), None)
    if m:
        return _check_overlay_entry(img, int(m.group(1)), fid, off, offset, data)
    paras = _group_paragraphs(img)
    h = next((g for g, p in paras.items() if p == seg), None)
    if h is None:
        img.error(f"__fp.{fid}: segment word {seg:#06x} is no group's paragraph")
        return None
    gate = img.symbol_addr(f"__gate{h}.{fid}", img.groups[h].index)
    if gate is None or gate != off:
        img.error(f"__fp.{fid}: {off:#06x} in group {h} is not the gate of {fid}")
        return None
    return h


def _check_overlay_entry(img, o, fid, stub, fp, data):
    """The far pointer of fid in overlay o holds its stub in group 0 (until the
    loader binds it); the stub pushes the entry's number and jumps to the
    overlay's loader; the overlay's table holds the gate and the stub at that
    number, and the far pointer is that number's in the overlay's block."""
    where = f"__fp.{fid}"
    if o not in img.overlays:
        img.error(f"{where}: holds a stub of group {o}, which is no overlay")
        return None
    b = img.code(0, stub, 8)
    loader = img.symbol_addr(f"__ovload{o}", img.groups[0].index)
    if b is None or b[:2] != b"\x66\x6A":
        img.error(f"{where}: the stub at {stub:#06x} does not push the entry's number")
        return None
    number = b[2]
    if b[3] == 0xEB:
        target = (stub + 5 + struct.unpack_from("<b", b, 4)[0]) & 0xFFFF
    elif b[3] == 0xE9:
        target = (stub + 6 + _rel16(b, 4)) & 0xFFFF
    else:
        target = None
    if target is None or target != loader:
        img.error(f"{where}: the stub at {stub:#06x} does not jump to __ovload{o}")
    first = img.sym(f"__fpo{o}_start")
    table = img.sym(f"__ovtab{o}")
    if first is None or table is None or fp != first.value + 4 * number:
        img.error(f"{where}: is not entry {number} of overlay {o}'s far pointers")
        return None
    at = table.value + 4 * number
    if at + 4 > len(data.data):
        img.error(f"{where}: overlay {o}'s table is outside the initialised data")
        return None
    gate_off, stub_off = struct.unpack_from("<HH", data.data, at)
    gate = img.symbol_addr(f"__gate{o}.{fid}", img.groups[o].index)
    if gate is None or gate != gate_off or stub_off != stub:
        img.error(f"{where}: overlay {o}'s table entry {number} is not the gate and stub of {fid}")
        return None
    return o


def _check_gate(img, g, fid, sym):
    where = f"gate of {fid} in group {g}"
    if img.group_of_section.get(sym.shndx) != g:
        img.error(f"{where}: not in group {g}")
        return
    a = sym.value
    b = img.code(g, a, 12)
    enter = img.symbol_addr(f"__enter{g}", img.groups[g].index)
    leave = img.symbol_addr(f"__leave{g}", img.groups[g].index)
    target = img.function_in(fid, g)
    if b is None or b[0] != 0xE8 or b[3:5] != b"\x66\xE8" or b[9] != 0xE9:
        img.error(f"{where}: not 'callw enter; calll F; jmp leave'")
        return
    if (a + 3 + _rel16(b, 1)) & 0xFFFF != enter:
        img.error(f"{where}: does not call __enter{g}")
    called = (a + 9 + struct.unpack_from("<i", b, 5)[0]) & 0xFFFF
    if target is None or called != target:
        img.error(f"{where}: calls {called:#06x}, not {fid}")
    if (a + 12 + _rel16(b, 10)) & 0xFFFF != leave:
        img.error(f"{where}: does not return through __leave{g}")


def _tail_group(img):
    """The tail group: the code group the file holds after the data group."""
    data = next((s for s in img.data if s.name == ".data"), None)
    data_lma = img.e.lma(data) if data is not None else None
    for g, sec in img.groups.items():
        lma = img.e.lma(sec)
        if g not in img.overlays and data_lma is not None and lma is not None and lma > data_lma:
            return g
    return None


def _stack_top(img):
    data = next((s for s in img.data if s.name == ".data"), None)
    bss = next((s for s in img.data if s.name == ".bss"), None)
    stack_top = img.sym("__stack_top")
    return stack_top.value if stack_top else (bss.addr + bss.size if bss else data.size)


def _group_paragraphs(img):
    """Each code group's paragraph relative to group 0 (the load module start)
    where it runs: the tail group's is right after the stack."""
    base = img.e.lma(img.groups[min(img.groups)])
    tail = _tail_group(img)
    out = {}
    for g, sec in img.groups.items():
        lma = img.e.lma(sec)
        if g in img.overlays or lma is None or base is None or (lma - base) % 16:
            continue
        out[g] = (lma - base) // 16
        if g == tail:
            data = next(s for s in img.data if s.name == ".data")
            out[g] = (img.e.lma(data) - base) // 16 + (_stack_top(img) + 15) // 16
    return out


def _check_copies(img):
    for name, syms in img.by_name.items():
        m = COPY.search(name)
        if not m or GLUE.match(name):
            continue
        n = int(m.group(1))
        for sym in syms:
            if sym.shndx in img.data_index:
                img.error(f"{name}: data in a per-group copy (group {n}); COMDAT data and "
                          f"runtime files must not be copied")
            elif sym.shndx in img.group_of_section and img.group_of_section[sym.shndx] != n:
                img.error(f"{name}: the copy for group {n} lies in group "
                          f"{img.group_of_section[sym.shndx]}")


def _check_layout(img, exe_path):
    e = img.e
    groups = sorted(img.groups)
    if groups[0] != 0:
        img.error("there is no code group 0")
        return
    lmas = {}
    for g in groups:
        sec = img.groups[g]
        lma = e.lma(sec)
        lmas[g] = lma
        if sec.addr != 0:
            img.error(f"code group {g} does not start at address 0 of its segment")
        if sec.size > 0x10000:
            img.error(f"code group {g} is {sec.size} bytes, more than 64 KB")
        if lma is None:
            img.error(f"code group {g} has no load address")
    hdr_size = lmas[0]
    if hdr_size is None:
        return
    for g in groups:
        if lmas[g] is not None and (lmas[g] - hdr_size) % 16:
            img.error(f"code group {g} does not start on a paragraph boundary")
    tail = _tail_group(img)
    order = sorted((g for g in groups if g != tail and g not in img.overlays),
                   key=lambda g: lmas[g] or 0)
    for a, b in zip(order, order[1:]):
        if lmas[a] + img.groups[a].size > lmas[b]:
            img.error(f"code groups {a} and {b} overlap in the file")
    data = next((s for s in img.data if s.name == ".data"), None)
    bss = next((s for s in img.data if s.name == ".bss"), None)
    if data is None:
        img.error("no .data section")
        return
    data_lma = e.lma(data)
    if data.addr != 0:
        img.error("the data group does not start at address 0 of DS")
    if data_lma is None or (data_lma - hdr_size) % 16:
        img.error("the data group does not start on a paragraph boundary")
        return
    last = order[-1]
    if lmas[last] + img.groups[last].size > data_lma:
        img.error("the data group overlaps code in the file")
    stack_top = img.sym("__stack_top")
    top = stack_top.value if stack_top else (bss.addr + bss.size if bss else data.size)
    if top > 0xFFF0:
        img.error(f"the data group is {top:#x} bytes, more than FFF0h")
    start = img.sym("_start")
    if exe_path is None:
        return
    with open(exe_path, "rb") as f:
        exe = f.read()
    if len(exe) < 28 or exe[:2] != b"MZ":
        img.error(f"{exe_path}: no MZ header")
        return
    (last_page, pages, nrel, hdr_paras, min_extra, _max_extra, ss, sp, _csum, ip, cs,
     _reloc_off, _ovl) = struct.unpack_from("<13H", exe, 2)
    exp_size = data_lma + data.size
    # Paragraphs from the load module's start to the stack top, and to the
    # end of the block start-up keeps.
    run_end = stack_end = (data_lma - hdr_size) // 16 + (top + 15) // 16
    # Start-up's stack until the tail is moved: the stack's top, or a KB
    # right after the tail's place where the tail as loaded reaches the
    # stack's top KB.
    boot = top
    if tail is not None:
        tsec = img.groups[tail]
        # The tail's code and, on the next paragraph, its read-only data.
        whole = tsec.size
        td = img.tail_data
        if td is not None and td.size:
            whole = (tsec.size + 15) // 16 * 16 + td.size
            if e.lma(td) != lmas[tail] + (tsec.size + 15) // 16 * 16 or \
                    td.addr != (top + 15) // 16 * 16 + (tsec.size + 15) // 16 * 16:
                img.error(f"the tail group's data does not follow its code on a paragraph")
        if lmas[tail] < data_lma + data.size:
            img.error(f"the tail group {tail} overlaps the data group in the file")
        if lmas[tail] + whole > data_lma + top - glue.TAIL_STACK_KEPT:
            boot = ((top + 15) // 16 + (whole + 15) // 16) * 16 + glue.TAIL_STACK_KEPT
        # Start-up moves it from below its stack's top KB.
        if lmas[tail] + whole > data_lma + boot - glue.TAIL_STACK_KEPT:
            img.error(f"the tail group {tail} as loaded reaches the stack")
        exp_size = lmas[tail] + whole
        run_end = stack_end + (whole + 15) // 16
    # The overlays follow the load module, each on a paragraph, in the file
    # only: the header's size ends before them.
    load_size = exp_size
    for o in sorted(img.overlays):
        osec = img.groups.get(o)
        if osec is None:
            continue
        if lmas[o] is None or lmas[o] < exp_size:
            img.error(f"overlay group {o} overlaps the load module or another overlay in the file")
            continue
        exp_size = lmas[o] + osec.size
    if len(exe) != exp_size:
        img.error(f"{exe_path}: {len(exe)} bytes, the link says {exp_size}")
    if pages != (load_size + 511) // 512 or last_page != load_size % 512:
        img.error(f"{exe_path}: the header's size is not the load module's ({load_size} bytes)")
    if nrel != 0:
        img.error(f"{exe_path}: {nrel} relocation entries (there must be none)")
    if hdr_paras * 16 != hdr_size:
        img.error(f"{exe_path}: header size {hdr_paras * 16} but group 0 starts at {hdr_size}")
    if cs != 0 or start is None or start.shndx != img.groups[0].index or ip != start.value:
        img.error(f"{exe_path}: entry {cs:04X}:{ip:04X} is not _start in group 0")
    data_para = (data_lma - hdr_size) // 16
    if ss != data_para or sp != (boot & 0xFFFF):
        img.error(f"{exe_path}: stack {ss:04X}:{sp:04X} is not the top of the data group "
                  f"(or start-up's after the tail)")
    image_paras = (load_size - hdr_size + 15) // 16
    if image_paras + min_extra < max(run_end, data_para + (boot + 15) // 16):
        img.error(f"{exe_path}: the header asks for too little memory")
    # The data group as linked with each overlay's checksum, which the build
    # stamps into the file after the link, computed here from the file's bytes.
    stamped = bytearray(data.data)
    for where, off, n in overlay_directory(e):
        at = where - data_lma
        if off + n > len(exe) or not 0 <= at <= len(stamped) - 4:
            img.error(f"{exe_path}: an overlay directory entry points outside the file")
            continue
        struct.pack_into("<I", stamped, at, glue.overlay_checksum(exe[off:off + n]))
    for s in list(img.groups.values()) + [data] + ([img.tail_data] if img.tail_data else []):
        lma = e.lma(s)
        want = bytes(stamped) if s is data else s.data
        if s.type != SHT_NOBITS and lma is not None and exe[lma:lma + s.size] != want:
            img.error(f"{exe_path}: the bytes of {s.name} differ from the linked file "
                      f"(with the overlays' checksums)")


def main(argv):
    if len(argv) not in (2, 3):
        print("usage: verify.py PROGRAM.elf [PROGRAM.EXE]", file=sys.stderr)
        return 2
    errors = verify(argv[1], argv[2] if len(argv) == 3 else None)
    for msg in errors:
        print(f"verify: {msg}", file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
