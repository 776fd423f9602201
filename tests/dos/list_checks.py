"""Line-by-line checks of a list file written with "Select All options":
no control character but line ends and form feeds, the whole report, no
ERROR line but those a case allows, and every vector under the heading whose
range holds it. Used by run-e2e (DOSBox) and run-realdos (FreeDOS)."""
import re

AREA = re.compile(r"^([0-9A-F]{4}) {6}([0-9A-F]{4}) ")
BLOCK = re.compile(r"^([0-9A-F]{4}) ([0-9A-F]{4}) ([0-9A-F]{4}) ")
VECTOR_LINE = re.compile(r"^ {15}(Interrupts |Saved irt  )|^ {26}[0-9A-F]{2}=")
VECTOR = re.compile(r"([0-9A-F]{2})=([0-9A-F]{4}):([0-9A-F]{4})")
CONTROL = re.compile(rb"[\x00-\x09\x0b\x0e-\x1f\x7f]")


def check_list_file(data, allowed_errors=()):
    """The faults of the list file, one text each; allowed_errors are ERROR
    lines the machine really has (texts, or compiled patterns that match
    the whole line)."""
    problems = []
    lines = data.split(b"\r\n")
    for n, raw in enumerate(lines, 1):
        body = raw[1:] if raw.startswith(b"\x0c") else raw
        if CONTROL.search(body) or b"\r" in body or b"\n" in body:
            problems.append(f"line {n}: control character in {raw!r}")
    text = [l.decode("latin-1") for l in lines]
    if not any(l.strip() == "<END-OF-DATA>" for l in text):
        problems.append("no <END-OF-DATA> line")
    heading = None  # (name, low, end) of linear addresses
    for n, line in enumerate(text, 1):
        line = line.lstrip("\x0c")
        if line.startswith("ERROR") and not any(
                a == line if isinstance(a, str) else a.fullmatch(line) for a in allowed_errors):
            problems.append(f"line {n}: {line}")
        m = AREA.match(line) or BLOCK.match(line)
        if m:
            start = int(m.group(1), 16)
            size = int(m.group(m.lastindex), 16)
            # A block's vectors are tested from its MCB paragraph on.
            heading = (line.rstrip(), start * 16, (start + size + 1) * 16)
            continue
        if not VECTOR_LINE.match(line):
            continue
        for v in VECTOR.finditer(line):
            seg, off = int(v.group(2), 16), int(v.group(3), 16)
            lin = seg * 16 + off
            if heading is None or not heading[1] <= lin < heading[2]:
                where = heading[0] if heading else "no heading"
                problems.append(f"line {n}: vector {v.group(0)} is not in the range of {where!r}")
    return problems
