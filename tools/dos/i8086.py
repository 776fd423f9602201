"""The start-up path as 8086 code.

The program's start-up code tests the processor and must say "QUARN needs an
80386 or later processor" on an 8086, 8088 or 286. Everything it runs before
that decision must therefore be 8086 code: no 0Fh (POP CS on an 8088, the
start of a two-byte opcode on a 286 and later), no 66h or 67h (operand and
address size prefixes of the 386), nothing of the 186 and later.

start_path_errors() decodes the code from _start on, following every branch,
until it reaches start_386 (the decision for a 386) or DOS's exit call (INT
21h right after MOV AX,4Cxxh), and names every byte sequence that is not
8086 code or that it cannot follow.
"""

# Operand forms of the one-byte opcodes of the 8086 (the documented set).
# m: a ModRM byte (with its displacement); i8/i16: an immediate; the rest
# name what the instruction does to the flow of control. Each row: the
# opcodes, their form.
_FORMS = {}
for _base in range(0x00, 0x40, 8):
    _FORMS.update({_base: "m", _base + 1: "m", _base + 2: "m", _base + 3: "m", _base + 4: "i8", _base + 5: "i16"})
for _ops, _form in (
        ((0x06, 0x07, 0x0E, 0x16, 0x17, 0x1E, 0x1F, 0x27, 0x2F, 0x37, 0x3F), ""),
        ((0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3), "prefix"),
        (range(0x40, 0x60), ""),
        (range(0x70, 0x80), "jcc8"),
        ((0x80,), "m i8"), ((0x81,), "m i16"), ((0x83,), "m i8"),
        (range(0x84, 0x90), "m"),
        (range(0x90, 0x9A), ""), ((0x9A,), "far"), (range(0x9B, 0xA0), ""),
        ((0xA0, 0xA1, 0xA2, 0xA3, 0xA9), "i16"), ((0xA8,), "i8"),
        ((0xA4, 0xA5, 0xA6, 0xA7, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF), ""),
        (range(0xB0, 0xB8), "i8"), (range(0xB8, 0xC0), "i16"),
        ((0xC2, 0xCA), "ret i16"), ((0xC3, 0xCB, 0xCF, 0xF4), "ret"), ((0xC4, 0xC5), "m"),
        ((0xC6,), "m i8"), ((0xC7,), "m i16"), ((0xCC, 0xCE, 0xD7), ""), ((0xCD,), "int"),
        (range(0xD0, 0xD4), "m"), ((0xD4, 0xD5), "i8"), (range(0xD8, 0xE0), "m"),
        (range(0xE0, 0xE4), "jcc8"), (range(0xE4, 0xE8), "i8"),
        ((0xE8,), "call16"), ((0xE9,), "jmp16"), ((0xEA,), "far"), ((0xEB,), "jmp8"),
        ((0xEC, 0xED, 0xEE, 0xEF, 0xF5, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD), ""),
        ((0xF6,), "grp3b"), ((0xF7,), "grp3w"), ((0xFE,), "m"), ((0xFF,), "grp5")):
    for _op in _ops:
        _FORMS[_op] = _form

_NAMES = {0x0F: "0Fh (POP CS on an 8088, a two-byte opcode of the 286 and later)",
          0x66: "66h (the 386's operand size prefix)", 0x67: "67h (the 386's address size prefix)"}


def _modrm_length(code, at):
    """Bytes of the ModRM byte at code[at] and its displacement."""
    modrm = code[at]
    mod, rm = modrm >> 6, modrm & 7
    if mod == 0:
        return 3 if rm == 6 else 1
    return {1: 2, 2: 3, 3: 1}[mod]


def decode(code, at):
    """(length, flow, target) of the instruction at code[at]: flow is '' (on
    to the next), 'jcc' (target or the next), 'jmp' (target only), 'call'
    (target, then the next), 'end' (a return or HLT), or 'int' (target is
    the number). Raises ValueError naming what is not 8086 code."""
    start = at
    while True:
        if at >= len(code):
            raise ValueError("code runs past the end of the section")
        op = code[at]
        form = _FORMS.get(op)
        if form is None:
            raise ValueError(_NAMES.get(op, f"{op:02X}h (not an 8086 opcode)"))
        if form != "prefix":
            break
        at += 1
    n = at + 1
    flow, target = "", None
    for part in form.split():
        if part == "m":
            n += _modrm_length(code, n)
        elif part in ("i8", "int"):
            if part == "int":
                flow, target = "int", code[n]
            n += 1
        elif part == "i16":
            n += 2
        elif part == "ret":
            flow = "end"
        elif part == "jcc8" or part == "jmp8":
            rel = code[n] - 256 if code[n] >= 128 else code[n]
            n += 1
            flow, target = ("jcc" if part == "jcc8" else "jmp"), n + rel
        elif part in ("jmp16", "call16"):
            rel = int.from_bytes(code[n:n + 2], "little", signed=True)
            n += 2
            flow, target = ("jmp" if part == "jmp16" else "call"), (n + rel) & 0xFFFF
        elif part == "far":
            raise ValueError("a far jump or call (its target cannot be followed)")
        elif part in ("grp3b", "grp3w"):
            reg = (code[n] >> 3) & 7
            n += _modrm_length(code, n)
            if reg == 0:
                n += 1 if part == "grp3b" else 2
            elif reg == 1:
                raise ValueError(f"{op:02X}h /1 (not an 8086 instruction)")
        elif part == "grp5":
            reg = (code[n] >> 3) & 7
            if 2 <= reg <= 5:
                raise ValueError("an indirect call or jump (its target cannot be followed)")
            if reg == 7:
                raise ValueError("FFh /7 (not an 8086 instruction)")
            n += _modrm_length(code, n)
    return n - start, flow, target


def start_path_errors(code, entry, decision):
    """Errors of the code from entry on: every path must reach decision (the
    address start_386) or DOS's exit call as 8086 code."""
    errors = []
    seen = set()
    work = [entry]
    while work:
        at = work.pop()
        ax_high = None
        while at not in seen:
            if at == decision:
                break
            seen.add(at)
            try:
                n, flow, target = decode(code, at)
            except ValueError as err:
                raw = " ".join(f"{b:02X}" for b in code[at:at + 4])
                errors.append(f"start-up code at {at:04X}h ({raw}) runs before the processor test "
                              f"decides and is not 8086 code: {err}")
                break
            if code[at] == 0xB8:
                ax_high = code[at + 2]
            elif flow == "int" and target == 0x21 and ax_high == 0x4C:
                break                   # DOS ends the program here
            if flow == "end":
                break
            if flow in ("jcc", "call"):
                work.append(target)
            if flow == "jmp":
                at = target
                continue
            at += n
    return errors
