"""Code groups of the DOS build: the group table and the relocation rewriter.

A program's code is split into groups, each its own real-mode code segment.
Every object belongs to one group (the runtime helpers are copied into each).
Before the link, the rewriter edits every object's relocations:

  * code sections are renamed .text<G><name> so the linker script places
    them in group G's output section .text<G>;
  * a call or jump from group G to a function F of another group is pointed
    at the thunk __th<G>.F (glue), which far-calls F's gate through __fp.F;
  * every absolute reference to a function entry (function pointers, vtables,
    .init_array) is pointed at F's slot __slot<G>.F, found at the same offset
    in every group, so a function pointer is valid in every code segment;
  * COMDAT code (inline functions, template instances) and the runtime
    helpers are renamed F.g<G> in group G, so each group keeps its own copy;
  * the read-only data of the tail group's objects (.rodata*, not in a
    COMDAT group) is renamed .taildata<name>: the linker script places it
    with the tail, after the stack, so that it goes back to DOS with the
    tail's code (glue.linker_script).

Names of the glue symbols (slots, thunks, gates, far pointers) are shared
with glue.py, which writes them, and verify.py, which checks the result.
"""

import os

from elf32 import (Elf, SHF_WRITE, SHN_UNDEF, SHN_ABS, SHN_COMMON, STB_GLOBAL, STB_LOCAL, STT_FUNC,
                   STT_OBJECT, STT_SECTION, R_386_32, R_386_16, R_386_PC32, R_386_PLT32,
                   R_386_PC16)

COPY = "copy"
# The line "tail G" makes group G the tail group: loaded after the stack,
# where the program can give it back to DOS (see glue.linker_script).
TAIL = "tail"
# The line "overlay G" makes group G an overlay: its code stays in the
# program's file after the load module, and the program reads it into a
# memory block of its own while a feature needs it (see glue.py).
OVERLAY = "overlay"
# The prefix of the tail group's read-only data sections.
TAIL_DATA = ".taildata"
# The line "resident N": a program's memory block once start-up gave the
# tail back (its PSP, the groups loaded with it, the data group and its
# stack, the MCB in front) holds at most N bytes (see build.resident_bytes).
RESIDENT = "resident"


class BuildError(Exception):
    pass


# -- the group table ---------------------------------------------------------

SOURCE_SUFFIXES = (".cpp", ".c", ".S", ".s", ".h")


class GroupTable:
    """Folders mapped to a group number or COPY. A group is made of whole
    folders: a line that names a file is refused, and a source belongs to
    the group of its own folder, which must have a line (a subfolder never
    inherits its parent's group, so that the group of every file can be read
    off its folder)."""

    def __init__(self, path, root=None):
        self.path = path
        self.entries = []
        self.tail = None            # the tail group's number (TAIL line), or None
        self.overlays = set()       # the overlay groups (OVERLAY lines)
        self.resident_most = None   # the RESIDENT line's bytes, or None
        with open(path) as f:
            for lineno, line in enumerate(f, 1):
                line = line.split("#", 1)[0].strip()
                if not line:
                    continue
                parts = line.split()
                if len(parts) != 2:
                    raise BuildError(f"{path}:{lineno}: expected 'path group'")
                prefix, grp = parts
                if prefix == TAIL:
                    if not grp.isdigit() or not 0 < int(grp) < 16 or self.tail is not None:
                        raise BuildError(f"{path}:{lineno}: one tail group, 1..15")
                    self.tail = int(grp)
                    continue
                if prefix == RESIDENT:
                    if not grp.isdigit() or self.resident_most is not None:
                        raise BuildError(f"{path}:{lineno}: one resident line, a number of bytes")
                    self.resident_most = int(grp)
                    continue
                if prefix == OVERLAY:
                    if not grp.isdigit() or not 0 < int(grp) < 16 or int(grp) in self.overlays:
                        raise BuildError(f"{path}:{lineno}: an overlay group is 1..15, named once")
                    self.overlays.add(int(grp))
                    continue
                if grp == COPY:
                    value = COPY
                elif grp.isdigit() and int(grp) < 16:
                    value = int(grp)
                else:
                    raise BuildError(f"{path}:{lineno}: group must be 0..15 or 'copy'")
                folder = prefix.strip("/")
                if folder.endswith(SOURCE_SUFFIXES) or (
                        root is not None and os.path.isfile(os.path.join(root, folder))):
                    raise BuildError(f"{path}:{lineno}: {folder} is a file; a code group is "
                                     "made of folders: move the file to a folder of its group")
                if any(f == folder for f, _ in self.entries):
                    raise BuildError(f"{path}:{lineno}: {folder} has a line already")
                self.entries.append((folder, value))
        if self.tail is not None and self.tail in self.overlays:
            raise BuildError(f"{path}: group {self.tail} is both the tail group and an overlay")

    def group_of(self, relpath):
        """The group of a source path relative to the checkout (that of the
        folder it lies in), or None when its folder has no line."""
        folder = os.path.dirname(relpath)
        for prefix, value in self.entries:
            if prefix == folder:
                return value
        return None


# -- glue names ---------------------------------------------------------------

def slot_name(group, fid):
    return f"__slot{group}.{fid}"


def thunk_name(group, fid):
    return f"__th{group}.{fid}"


def gate_name(group, fid):
    return f"__gate{group}.{fid}"


def farptr_name(fid):
    return f"__fp.{fid}"


def copy_name(name, group):
    return f"{name}.g{group}"


GLUE_PREFIXES = ("__slot", "__th", "__gate", "__null", "__enter", "__leave", "__trap",
                 "__rsover")


# -- objects ------------------------------------------------------------------

class ObjectFile:
    def __init__(self, path, source, group):
        self.path = path
        self.source = source
        self.group = group
        self.elf = Elf.read(path)
        self.code_comdat = set()       # section indexes inside COMDAT groups with code
        self.code_groups = []          # (group section, signature symbol index)
        for gsec, sig, members in self.elf.groups():
            if any(self.elf.sections[m].is_code for m in members):
                self.code_comdat.update(members)
                self.code_groups.append((gsec, sig, members))


def _field_size(rtype):
    return 2 if rtype in (R_386_16, R_386_PC16) else 4


class Program:
    """Everything the rewriter learns about one program's objects."""

    def __init__(self, objects):
        self.objects = objects
        self.groups = sorted({o.group for o in objects if o.group != COPY})
        self.tail = None        # the tail group, when the program has one (set by the builder)
        if not self.groups or self.groups[0] != 0:
            raise BuildError("a program needs code in group 0 (the start-up code lives there)")
        self.single = {}        # function name -> group (defined once)
        self.multi = {}         # COMDAT or copied function name -> set of groups with a copy
        self.labels = {}        # global non-function label in code -> group
        self.runtime = set()
        for o in objects:
            e = o.elf
            for sym in e.symbols:
                if sym.bind == STB_LOCAL or sym.shndx in (SHN_UNDEF, SHN_ABS, SHN_COMMON) \
                        or sym.shndx >= len(e.sections):
                    continue
                sec = e.sections[sym.shndx]
                if not sec.is_code:
                    continue
                if o.group == COPY:
                    if sym.type == STT_FUNC:
                        self.runtime.add(sym.name)
                elif sym.shndx in o.code_comdat:
                    if sym.type == STT_FUNC:
                        self.multi.setdefault(sym.name, set()).add(o.group)
                elif sym.type == STT_FUNC:
                    self.single[sym.name] = o.group
                else:
                    self.labels[sym.name] = o.group
        for name in self.runtime:
            self.multi[name] = set(self.groups)
        for name in self.multi:
            self.single.pop(name, None)
        self.slots = set()          # fids that need a slot
        self.thunks = {}            # (group, fid) -> number of call sites
        self.local_alias = {}       # alias fid -> group (defined once)

    # where a function lives
    def home(self, fid):
        if fid in self.single:
            return self.single[fid]
        if fid in self.local_alias:
            return self.local_alias[fid]
        return min(self.multi[fid])

    def owns(self, fid, group):
        """True when group has the function itself (not only a way to reach it)."""
        if fid in self.multi:
            return group in self.multi[fid]
        return self.home(fid) == group

    def symbol_in(self, fid, group):
        """The name of the function's code in a group that owns it."""
        return copy_name(fid, group) if fid in self.multi else fid

    def is_function(self, name):
        return name in self.single or name in self.multi or name in self.local_alias

    # -- rewriting ---------------------------------------------------------

    def rewrite(self, obj, index, group):
        """A rewritten copy of obj for group (its own, or one of all for COPY objects)."""
        e = Elf.read(obj.path)
        copied = obj.group == COPY
        original = [s.name for s in e.symbols]
        added = {}

        def undefined(name):
            if name not in added:
                added[name] = e.add_symbol(name)
            return added[name]

        # per-group names of COMDAT code and runtime helpers
        for sym in e.symbols:
            if sym.bind == STB_LOCAL or sym.type == STT_SECTION:
                continue
            name = sym.name
            if name in self.multi:
                if sym.defined or group in self.multi[name]:
                    sym.name = copy_name(name, group)
            elif copied and sym.defined:
                sym.name = copy_name(name, group)
        for _gsec, sig, members in obj.code_groups:
            s = e.symbols[sig]
            if s.type == STT_SECTION:
                raise BuildError(f"{obj.source}: COMDAT group named by a section symbol")
            if s.name == original[sig]:
                s.name = copy_name(s.name, group)
            for m in members:
                if not e.sections[m].is_code and e.sections[m].is_alloc:
                    for sym in e.symbols:
                        if sym.shndx == m and sym.bind != STB_LOCAL and sym.type != STT_SECTION:
                            raise BuildError(
                                f"{obj.source}: inline code defines data {sym.name} in its "
                                f"own COMDAT group; it would be copied into every group")
        if copied:
            # Runtime files must hold code only: data would be copied into every
            # group. A marker named like a copy lets the verifier report it.
            for sec in list(e.sections):
                if sec.is_alloc and not sec.is_code and sec.size > 0:
                    e.add_symbol(copy_name(f"__copydata.{obj.source}:{sec.name}", group), 0, 0,
                                 STB_GLOBAL, STT_OBJECT, sec.index)
        for sec in e.sections:
            if sec.is_code and sec.is_alloc:
                sec.name = f".text{group}" + (sec.name if sec.name.startswith(".") else "." + sec.name)
        if group == self.tail and not copied:
            in_comdat = {m for _g, _s, members in e.groups() for m in members}
            for sec in e.sections:
                if sec.is_alloc and not sec.is_code and not (sec.flags & SHF_WRITE) and \
                        sec.name.startswith(".rodata") and sec.index not in in_comdat:
                    sec.name = TAIL_DATA + sec.name
        for target, rel in e.rel_section_of.items():
            rel.name = ".rel" + e.sections[target].name

        def alias_for(sym_index):
            sym = e.symbols[sym_index]
            fid = f"{original[sym_index]}.L{index}"
            name = copy_name(fid, group) if copied else fid
            if name not in added:
                added[name] = e.add_symbol(name, sym.value, sym.size, STB_GLOBAL, STT_FUNC,
                                           sym.shndx)
            if copied:
                self.multi.setdefault(fid, set()).update(self.groups)
            else:
                self.local_alias[fid] = group
            return fid

        def entry_fid(sym_index, addend):
            """The function whose entry an absolute reference names, or None."""
            sym = e.symbols[sym_index]
            if sym.type == STT_SECTION:
                if sym.shndx >= len(e.sections) or not e.sections[sym.shndx].is_code:
                    return None
                best = None
                for i, s in enumerate(e.symbols):
                    if s.shndx == sym.shndx and s.value == addend and s.type == STT_FUNC:
                        if best is None or (e.symbols[best].is_local and not s.is_local):
                            best = i
                if best is None:
                    return None
                sym_index, addend = best, 0
                sym = e.symbols[best]
            if addend != 0:
                return None
            name = original[sym_index]
            if sym.defined and sym.shndx not in (SHN_ABS, SHN_COMMON):
                if sym.shndx >= len(e.sections) or not e.sections[sym.shndx].is_code:
                    return None
                if sym.type != STT_FUNC:
                    return None
                if sym.is_local:
                    return alias_for(sym_index)
                return name
            return name if self.is_function(name) else None

        low = self.groups[0]
        for target, relocs in e.relocs.items():
            sec = e.sections[target]
            if not sec.is_alloc:
                continue
            for r in relocs:
                sym = e.symbols[r.sym]
                if r.type in (R_386_32, R_386_16):
                    size = _field_size(r.type)
                    addend = e.read_field(sec, r.offset, size)
                    fid = entry_fid(r.sym, addend)
                    if fid is None:
                        continue
                    self.slots.add(fid)
                    r.sym = undefined(slot_name(group if sec.is_code else low, fid))
                    e.write_field(sec, r.offset, size, 0)
                elif r.type in (R_386_PC32, R_386_PLT32, R_386_PC16):
                    if not sec.is_code or sym.is_local or sym.type == STT_SECTION:
                        continue
                    name = original[r.sym]
                    if name in self.single or name in self.labels:
                        there = self.single.get(name, self.labels.get(name))
                        if there == group:
                            continue
                        if name in self.labels:
                            continue          # not a function: left for the verifier
                    elif name in self.multi:
                        if group in self.multi[name]:
                            continue
                    else:
                        continue
                    if not _branch_can_go_far(sec.data, r.offset, r.type):
                        continue              # left as it is: the verifier reports it
                    self.thunks[(group, name)] = self.thunks.get((group, name), 0) + 1
                    r.sym = undefined(thunk_name(group, name))
        return e


def _branch_can_go_far(data, off, rtype):
    """True for a 32-bit near call or any near jump: a thunk can stand in for the
    target. A 16-bit call (E8 rel16) pushes a 2-byte return address, which the
    gate cannot use, and is left alone."""
    if off < 2:
        return rtype == R_386_PC16 and off >= 1 and data[off - 1] == 0xE9
    b1, b2 = data[off - 2], data[off - 1]
    if rtype in (R_386_PC32, R_386_PLT32):
        return (b1 == 0x66 and b2 in (0xE8, 0xE9)) or (b1 == 0x0F and 0x80 <= b2 <= 0x8F)
    return (b2 == 0xE9 and b1 != 0x66) or (b1 == 0x0F and 0x80 <= b2 <= 0x8F)
