"""A small reader and writer of 32-bit little-endian ELF files (i386).

Enough for what the code-group tools need: relocatable objects are read,
their sections, symbols and REL relocations edited, and written back; linked
executables are read for verification. Section indexes never change, so
SHT_GROUP contents and relocation links stay valid; symbols are only ever
appended after the existing ones (new symbols are global), so symbol indexes
stay valid too.
"""

import struct

SHT_NULL, SHT_PROGBITS, SHT_SYMTAB, SHT_STRTAB, SHT_RELA = 0, 1, 2, 3, 4
SHT_NOBITS, SHT_REL, SHT_GROUP = 8, 9, 17
SHF_WRITE, SHF_ALLOC, SHF_EXECINSTR, SHF_GROUP = 0x1, 0x2, 0x4, 0x200
STB_LOCAL, STB_GLOBAL, STB_WEAK, STB_GNU_UNIQUE = 0, 1, 2, 10
STT_NOTYPE, STT_OBJECT, STT_FUNC, STT_SECTION, STT_FILE = 0, 1, 2, 3, 4
SHN_UNDEF, SHN_ABS, SHN_COMMON = 0, 0xFFF1, 0xFFF2
GRP_COMDAT = 1

R_386_32, R_386_PC32, R_386_PLT32, R_386_16, R_386_PC16 = 1, 2, 4, 20, 21
R_386_8, R_386_PC8 = 22, 23
RELOC_NAMES = {1: "R_386_32", 2: "R_386_PC32", 4: "R_386_PLT32", 20: "R_386_16",
               21: "R_386_PC16", 22: "R_386_8", 23: "R_386_PC8"}
PC_RELATIVE = {R_386_PC32, R_386_PLT32, R_386_PC16, R_386_PC8}


class ElfError(Exception):
    pass


class Section:
    def __init__(self):
        self.index = 0
        self.name = ""
        self.type = SHT_NULL
        self.flags = 0
        self.addr = 0
        self.offset = 0
        self.size = 0
        self.link = 0
        self.info = 0
        self.align = 1
        self.entsize = 0
        self.data = b""

    @property
    def is_code(self):
        return bool(self.flags & SHF_EXECINSTR)

    @property
    def is_alloc(self):
        return bool(self.flags & SHF_ALLOC)


class Symbol:
    def __init__(self, name, value, size, info, other, shndx):
        self.name = name
        self.value = value
        self.size = size
        self.bind = info >> 4
        self.type = info & 0xF
        self.other = other
        self.shndx = shndx

    @property
    def info(self):
        return (self.bind << 4) | self.type

    @property
    def defined(self):
        return self.shndx != SHN_UNDEF

    @property
    def is_local(self):
        return self.bind == STB_LOCAL


class Reloc:
    __slots__ = ("offset", "sym", "type")

    def __init__(self, offset, sym, rtype):
        self.offset = offset
        self.sym = sym
        self.type = rtype


class Segment:
    def __init__(self, ptype, offset, vaddr, paddr, filesz, memsz, flags):
        self.type = ptype
        self.offset = offset
        self.vaddr = vaddr
        self.paddr = paddr
        self.filesz = filesz
        self.memsz = memsz
        self.flags = flags


class Elf:
    """An ELF32 file in memory: sections (by index), symbols, relocations."""

    def __init__(self, data, path="<memory>"):
        self.path = path
        if data[:4] != b"\x7fELF" or data[4] != 1 or data[5] != 1:
            raise ElfError(f"{path}: not a 32-bit little-endian ELF file")
        (self.e_type, self.e_machine, self.e_version, self.e_entry, e_phoff,
         e_shoff, self.e_flags, _ehsize, e_phentsize, e_phnum, e_shentsize,
         e_shnum, e_shstrndx) = struct.unpack_from("<HHIIIIIHHHHHH", data, 16)
        self.ident = data[:16]
        if self.e_machine != 3:
            raise ElfError(f"{path}: not an i386 ELF file")
        self.sections = []
        for i in range(e_shnum):
            s = Section()
            s.index = i
            (s.name_off, s.type, s.flags, s.addr, s.offset, s.size, s.link,
             s.info, s.align, s.entsize) = struct.unpack_from(
                 "<IIIIIIIIII", data, e_shoff + i * e_shentsize)
            if s.type != SHT_NOBITS:
                s.data = bytes(data[s.offset:s.offset + s.size])
            self.sections.append(s)
        self.shstrndx = e_shstrndx
        shstr = self.sections[e_shstrndx].data
        for s in self.sections:
            s.name = _cstr(shstr, s.name_off)
        self.segments = []
        for i in range(e_phnum):
            (ptype, off, vaddr, paddr, filesz, memsz, flags, _align) = struct.unpack_from(
                "<IIIIIIII", data, e_phoff + i * e_phentsize)
            self.segments.append(Segment(ptype, off, vaddr, paddr, filesz, memsz, flags))
        self.symtab = None
        self.symbols = []
        for s in self.sections:
            if s.type == SHT_SYMTAB:
                self.symtab = s
                strtab = self.sections[s.link].data
                for off in range(0, len(s.data), 16):
                    name, value, size, info, other, shndx = struct.unpack_from(
                        "<IIIBBH", s.data, off)
                    self.symbols.append(Symbol(_cstr(strtab, name), value, size,
                                               info, other, shndx))
                break
        self.relocs = {}   # index of the section relocated -> list of Reloc
        self.rel_section_of = {}
        for s in self.sections:
            if s.type == SHT_RELA:
                raise ElfError(f"{path}: RELA relocations are not expected on i386")
            if s.type == SHT_REL:
                lst = []
                for off in range(0, len(s.data), 8):
                    r_offset, r_info = struct.unpack_from("<II", s.data, off)
                    lst.append(Reloc(r_offset, r_info >> 8, r_info & 0xFF))
                self.relocs[s.info] = lst
                self.rel_section_of[s.info] = s

    @classmethod
    def read(cls, path):
        with open(path, "rb") as f:
            return cls(f.read(), path)

    # -- queries -------------------------------------------------------------

    def section_named(self, name):
        for s in self.sections:
            if s.name == name:
                return s
        return None

    def symbol_name(self, sym):
        """A readable name for a symbol; section symbols take their section's name."""
        if sym.type == STT_SECTION and sym.shndx < len(self.sections):
            return self.sections[sym.shndx].name
        return sym.name

    def groups(self):
        """COMDAT groups: list of (group section, signature symbol index, member indexes)."""
        out = []
        for s in self.sections:
            if s.type == SHT_GROUP:
                words = struct.unpack_from(f"<{len(s.data) // 4}I", s.data)
                out.append((s, s.info, list(words[1:])))
        return out

    def read_field(self, sec, offset, size):
        fmt = {1: "<B", 2: "<H", 4: "<I"}[size]
        return struct.unpack_from(fmt, sec.data, offset)[0]

    def lma(self, sec):
        """Load address of an allocated section, from the program headers."""
        for seg in self.segments:
            if seg.type == 1 and seg.offset <= sec.offset < seg.offset + max(seg.filesz, 1) \
                    and seg.vaddr <= sec.addr <= seg.vaddr + seg.memsz:
                return seg.paddr + (sec.addr - seg.vaddr)
        for seg in self.segments:
            if seg.type == 1 and seg.vaddr <= sec.addr < seg.vaddr + seg.memsz \
                    and sec.type == SHT_NOBITS:
                return seg.paddr + (sec.addr - seg.vaddr)
        return None

    # -- edits ---------------------------------------------------------------

    def add_symbol(self, name, value=0, size=0, bind=STB_GLOBAL, stype=STT_NOTYPE, shndx=SHN_UNDEF):
        if bind == STB_LOCAL:
            raise ElfError("only global symbols can be appended")
        self.symbols.append(Symbol(name, value, size, (bind << 4) | stype, 0, shndx))
        return len(self.symbols) - 1

    def write_field(self, sec, offset, size, value):
        fmt = {1: "<B", 2: "<H", 4: "<I"}[size]
        mask = (1 << (8 * size)) - 1
        buf = bytearray(sec.data)
        struct.pack_into(fmt, buf, offset, value & mask)
        sec.data = bytes(buf)

    def serialize(self):
        """The object as bytes, with string tables, symbols and relocations rebuilt."""
        if self.segments:
            raise ElfError("writing linked files is not supported")
        # symbol and string tables
        if self.symtab is not None:
            strtab = self.sections[self.symtab.link]
            names = bytearray(b"\0")
            index = {"": 0}
            ent = bytearray()
            for sym in self.symbols:
                if sym.name not in index:
                    index[sym.name] = len(names)
                    names += sym.name.encode() + b"\0"
                ent += struct.pack("<IIIBBH", index[sym.name], sym.value, sym.size,
                                   sym.info, sym.other, sym.shndx)
            self.symtab.data = bytes(ent)
            strtab.data = bytes(names)
        for target, lst in self.relocs.items():
            rs = self.rel_section_of[target]
            rs.data = b"".join(struct.pack("<II", r.offset, (r.sym << 8) | r.type) for r in lst)
        shstr = bytearray(b"\0")
        offs = {}
        for s in self.sections:
            if s.name not in offs:
                offs[s.name] = len(shstr)
                shstr += s.name.encode() + b"\0"
            s.name_off = offs[s.name]
        self.sections[self.shstrndx].data = bytes(shstr)
        out = bytearray(52)
        for s in self.sections[1:]:
            if s.type == SHT_NOBITS:
                s.offset = len(out)
                continue
            align = max(s.align, 1)
            while len(out) % align:
                out += b"\0"
            s.offset = len(out)
            s.size = len(s.data)
            out += s.data
        while len(out) % 4:
            out += b"\0"
        shoff = len(out)
        for s in self.sections:
            out += struct.pack("<IIIIIIIIII", s.name_off, s.type, s.flags, s.addr, s.offset,
                               s.size if s.type != SHT_NULL else 0, s.link, s.info, s.align,
                               s.entsize)
        struct.pack_into("<HHIIIIIHHHHHH", out, 16, self.e_type, self.e_machine,
                         self.e_version, self.e_entry, 0, shoff, self.e_flags, 52, 0, 0, 40,
                         len(self.sections), self.shstrndx)
        out[:16] = self.ident
        return bytes(out)

    def write(self, path):
        with open(path, "wb") as f:
            f.write(self.serialize())


def _cstr(buf, off):
    end = buf.find(b"\0", off)
    if end < 0:
        end = len(buf)
    return buf[off:end].decode("latin-1")
