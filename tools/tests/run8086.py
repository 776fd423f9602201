"""A small interpreter of 8086 code, for the start-up path of a DOS program.

It loads an MZ file as DOS does (PSP, load module, relocations, CS:IP and
SS:SP from the header) and runs it instruction by instruction on one of three
processor models, which differ where the start-up code's processor test
looks: the FLAGS bits 12-15 (an 8086/8088 keeps them set, a 286 in real mode
clear, a 386 lets a program change 12-14) and the opcodes it knows (0Fh is
POP CS on an 8088 and an invalid opcode on a 286 unless a 286 instruction
follows; 66h and 67h are the 386's prefixes).

run() ends at DOS's exit call (INT 21h AH=4Ch) with the exit code and what
the program wrote to standard output (INT 21h AH=40h, handle 1), or at the
first instruction the model cannot run, or on a 386 at the first 66h/67h
prefix (the program has decided it runs on a 386). It knows the few
instructions a processor test needs; anything else stops it with a message,
which a test reports as a failure.
"""

import struct

PSP_SEGMENT = 0x1000
REGS16 = ["ax", "cx", "dx", "bx", "sp", "bp", "si", "di"]
SREGS = ["es", "cs", "ss", "ds"]
CF, PF, ZF, SF, OF = 0x0001, 0x0004, 0x0040, 0x0080, 0x0800


class Stop(Exception):
    pass


class Result:
    def __init__(self, how, code=None, output=b"", detail=""):
        self.how = how              # "exit", "32-bit code" or "fault"
        self.code = code
        self.output = output
        self.detail = detail

    def __repr__(self):
        return f"Result({self.how!r}, {self.code!r}, {self.output!r}, {self.detail!r})"


class Cpu:
    def __init__(self, model, exe):
        assert model in ("8086", "286", "386")
        self.model = model
        self.mem = bytearray(1 << 20)
        self.r = dict.fromkeys(REGS16 + SREGS + ["ip"], 0)
        self.output = bytearray()
        self._load(exe)
        self.flags = 0xF202 if model == "8086" else 0x0202

    def _load(self, exe):
        assert exe[:2] == b"MZ", "not an MZ file"
        (last, pages, nrel, hdr, _mn, _mx, ss, sp, _ck, ip, cs,
         relocs) = struct.unpack_from("<HHHHHHHHHHHH", exe, 2)
        size = pages * 512 - ((512 - last) % 512 if last else 0)
        load = PSP_SEGMENT + 0x10
        image = exe[hdr * 16:size]
        self.mem[load * 16:load * 16 + len(image)] = image
        for i in range(nrel):
            off, seg = struct.unpack_from("<HH", exe, relocs + 4 * i)
            at = (load + seg) * 16 + off
            self.set16(at, (self.get16(at) + load) & 0xFFFF)
        self.r.update(cs=(cs + load) & 0xFFFF, ip=ip, ss=(ss + load) & 0xFFFF, sp=sp,
                      ds=PSP_SEGMENT, es=PSP_SEGMENT)
        self.mem[PSP_SEGMENT * 16:PSP_SEGMENT * 16 + 2] = b"\xCD\x20"

    # memory
    def get16(self, lin):
        return self.mem[lin] | self.mem[lin + 1] << 8

    def set16(self, lin, v):
        self.mem[lin] = v & 0xFF
        self.mem[lin + 1] = v >> 8 & 0xFF

    def fetch(self):
        b = self.mem[self.r["cs"] * 16 + self.r["ip"]]
        self.r["ip"] = (self.r["ip"] + 1) & 0xFFFF
        return b

    def fetch16(self):
        lo = self.fetch()
        return lo | self.fetch() << 8

    def push(self, v):
        self.r["sp"] = (self.r["sp"] - 2) & 0xFFFF
        self.set16(self.r["ss"] * 16 + self.r["sp"], v)

    def pop(self):
        v = self.get16(self.r["ss"] * 16 + self.r["sp"])
        self.r["sp"] = (self.r["sp"] + 2) & 0xFFFF
        return v

    # flags
    def set_flags_image(self, v):
        """POPF: bits 12-15 as the model keeps them."""
        if self.model == "8086":
            self.flags = (v & 0x0FD5) | 0xF002
        elif self.model == "286":
            self.flags = (v & 0x0FD5) | 0x0002
        else:
            self.flags = (v & 0x7FD5) | 0x0002

    def logic(self, v):
        self.flags &= ~(CF | OF | ZF | SF | PF)
        self._zsp(v)
        return v

    def _zsp(self, v):
        if v == 0:
            self.flags |= ZF
        if v & 0x8000:
            self.flags |= SF
        if bin(v & 0xFF).count("1") % 2 == 0:
            self.flags |= PF

    def arith(self, a, b, sub):
        res = (a - b if sub else a + b) & 0xFFFF
        self.flags &= ~(CF | OF | ZF | SF | PF)
        if (a < b) if sub else (a + b > 0xFFFF):
            self.flags |= CF
        sa, sb, sr = a & 0x8000, b & 0x8000, res & 0x8000
        if (sub and sa != sb and sr != sa) or (not sub and sa == sb and sr != sa):
            self.flags |= OF
        self._zsp(res)
        return res

    def condition(self, cc):
        f = self.flags
        c, z, s, o, p = bool(f & CF), bool(f & ZF), bool(f & SF), bool(f & OF), bool(f & PF)
        base = [o, c, z, c or z, s, p, s != o, z or s != o][cc >> 1]
        return base != bool(cc & 1)

    # instructions
    def modrm_reg(self):
        m = self.fetch()
        if m >> 6 != 3:
            raise Stop(f"memory operand (ModRM {m:02X}h) not known to the interpreter")
        return (m >> 3) & 7, m & 7

    def unknown(self, at, op):
        if op == 0x0F:
            if self.model == "8086":
                raise Stop(f"0Fh at {at}: POP CS on an 8088 (the program runs away)")
            raise Stop(f"0Fh {self.mem[self._lin(at) + 1]:02X}h at {at}: invalid opcode on a 286")
        if op in (0x66, 0x67) and self.model == "386":
            raise Stop("32-bit code")
        raise Stop(f"{op:02X}h at {at}: not an instruction of the interpreter (or not 8086 code)")

    def _lin(self, at):
        seg, off = at.split(":")
        return int(seg, 16) * 16 + int(off, 16)

    def step(self):
        at = f"{self.r['cs']:04X}:{self.r['ip']:04X}"
        op = self.fetch()
        r = self.r
        if op == 0x8C:                              # MOV r16, sreg
            sreg, rm = self.modrm_reg()
            r[REGS16[rm]] = r[SREGS[sreg & 3]]
        elif op == 0x8E:                            # MOV sreg, r16
            sreg, rm = self.modrm_reg()
            r[SREGS[sreg & 3]] = r[REGS16[rm]]
        elif op in (0x89, 0x8B):                    # MOV r16, r16
            reg, rm = self.modrm_reg()
            if op == 0x89:
                r[REGS16[rm]] = r[REGS16[reg]]
            else:
                r[REGS16[reg]] = r[REGS16[rm]]
        elif 0xB8 <= op <= 0xBF:                    # MOV r16, imm16
            r[REGS16[op - 0xB8]] = self.fetch16()
        elif op == 0x05:                            # ADD AX, imm16
            r["ax"] = self.arith(r["ax"], self.fetch16(), False)
        elif op == 0x3D:                            # CMP AX, imm16
            self.arith(r["ax"], self.fetch16(), True)
        elif op == 0xA9:                            # TEST AX, imm16
            self.logic(r["ax"] & self.fetch16())
        elif op in (0x81, 0x83):                    # group 1, register, imm
            kind, rm = self.modrm_reg()
            imm = self.fetch16() if op == 0x81 else self.fetch()
            if op == 0x83 and imm & 0x80:
                imm |= 0xFF00
            a, name = r[REGS16[rm]], REGS16[rm]
            if kind == 0:
                r[name] = self.arith(a, imm, False)
            elif kind == 1:
                r[name] = self.logic(a | imm)
            elif kind == 4:
                r[name] = self.logic(a & imm)
            elif kind == 5:
                r[name] = self.arith(a, imm, True)
            elif kind == 6:
                r[name] = self.logic(a ^ imm)
            elif kind == 7:
                self.arith(a, imm, True)
            else:
                raise Stop(f"{op:02X}h /{kind} at {at}: not known to the interpreter")
        elif op == 0xF7:                            # TEST r16, imm16
            kind, rm = self.modrm_reg()
            if kind != 0:
                raise Stop(f"F7h /{kind} at {at}: not known to the interpreter")
            self.logic(r[REGS16[rm]] & self.fetch16())
        elif 0x50 <= op <= 0x57:
            self.push(r[REGS16[op - 0x50]])
        elif 0x58 <= op <= 0x5F:
            r[REGS16[op - 0x58]] = self.pop()
        elif op == 0x9C:                            # PUSHF
            self.push(self.flags)
        elif op == 0x9D:                            # POPF
            self.set_flags_image(self.pop())
        elif 0x70 <= op <= 0x7F:
            rel = self.fetch()
            if self.condition(op - 0x70):
                r["ip"] = (r["ip"] + (rel - 256 if rel & 0x80 else rel)) & 0xFFFF
        elif op == 0xEB:
            rel = self.fetch()
            r["ip"] = (r["ip"] + (rel - 256 if rel & 0x80 else rel)) & 0xFFFF
        elif op == 0xE9:
            rel = self.fetch16()
            r["ip"] = (r["ip"] + rel) & 0xFFFF
        elif op in (0xFA, 0xFB, 0xFC, 0xFD, 0x90):  # CLI STI CLD STD NOP
            pass
        elif op == 0xCD:
            self.interrupt(self.fetch(), at)
        else:
            self.unknown(at, op)

    def interrupt(self, n, at):
        r = self.r
        ah = r["ax"] >> 8
        if n != 0x21:
            raise Stop(f"INT {n:02X}h at {at}")
        if ah == 0x40 and r["bx"] == 1:
            start = r["ds"] * 16 + r["dx"]
            self.output += self.mem[start:start + r["cx"]]
            r["ax"] = r["cx"]
            self.flags &= ~CF
        elif ah == 0x4C:
            raise Stop(("exit", r["ax"] & 0xFF))
        else:
            raise Stop(f"INT 21h AH={ah:02X}h at {at}: not a call of the start-up path")


def run(exe, model, steps=10000):
    cpu = Cpu(model, exe)
    try:
        for _ in range(steps):
            cpu.step()
    except Stop as stop:
        what = stop.args[0]
        if isinstance(what, tuple):
            return Result("exit", what[1], bytes(cpu.output))
        if what == "32-bit code":
            return Result("32-bit code", None, bytes(cpu.output))
        return Result("fault", None, bytes(cpu.output), what)
    return Result("fault", None, bytes(cpu.output), f"no end after {steps} instructions")
