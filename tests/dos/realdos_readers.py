"""Readers that are not QUARN, for the FreeDOS cases of run-realdos: what
../shared/realdos/dos/TABLES.COM, PROBE.COM and FreeDOS MEM (dos/pkg/mem.zip,
MEM /D) print in the same boot, just before QUARN runs, parsed here; and the
comparisons of QUARN's list file and F3 screen with them. The figures a
case expects come from these readers' output, never from the test's own
hand.

    reader_files(realdos, folder)  the readers' files for run.sh -f
    READER_LINES                   the AUTOEXEC.BAT lines that run them
    read_readers(disk)             the parsed output, from the run's disk/
    list_problems(lines, r)        the list file against them
    f3_problems(rows, r)           F3's first screen against them
"""
import os
import re
import zipfile

READER_LINES = ["A:\\TABLES.COM > A:\\TABLES.TXT", "A:\\PROBE.COM < A:\\KEYS.BIN > A:\\PROBE.TXT",
                "A:\\MEM.EXE /D > A:\\MEMD.TXT"]
IN15 = " " * 15


def reader_files(realdos, folder):
    mem = os.path.join(folder, "MEM.EXE")
    with zipfile.ZipFile(os.path.join(realdos, "dos", "pkg", "mem.zip")) as z:
        with open(mem, "wb") as f:
            f.write(z.read("BIN/MEM.EXE"))
    return [os.path.join(realdos, "dos", "TABLES.COM"), os.path.join(realdos, "dos", "PROBE.COM"), mem]


def _text(disk, name):
    try:
        with open(os.path.join(disk, name), "rb") as f:
            return f.read().decode("latin-1").replace("\r", "")
    except OSError:
        return ""


def parse_tables(text):
    """TABLES.COM: the file table blocks and the disk buffers."""
    t = {"sft": [], "entries": [], "sft_total": None, "buf_total": None, "buf_chains": []}
    for line in text.split("\n"):
        m = re.fullmatch(r"SFT ([0-9A-F]{4}:[0-9A-F]{4}) ([0-9A-F]{4})", line)
        if m:
            t["sft"].append((m.group(1), int(m.group(2), 16)))
        m = re.fullmatch(r"SFTE ([0-9A-F]{4}) (.{11}) (\S+)", line)
        if m:
            t["entries"].append((int(m.group(1), 16), m.group(2)))
        m = re.fullmatch(r"SFTTOTAL=([0-9A-F]{4}) INUSE=([0-9A-F]{4})", line)
        if m:
            t["sft_total"] = int(m.group(1), 16)
        m = re.fullmatch(r"BUFCHAIN FIRST=\S+ ([0-9A-F]{4}) BUF=([0-9A-F]{4}):([0-9A-F]{4})-([0-9A-F]{4})", line)
        if m:
            t["buf_chains"].append((int(m.group(1), 16), m.group(2), m.group(3)))
        m = re.fullmatch(r"BUFTOTAL=([0-9A-F]{4})", line)
        if m:
            t["buf_total"] = int(m.group(1), 16)
    return t


def parse_probe(text):
    """PROBE.COM: the first MCB and the chain, (segment, owner, size, name)."""
    p = {"first_mcb": None, "mcbs": []}
    for line in text.split("\n"):
        m = re.search(r"FIRSTMCB=([0-9A-F]{4})", line)
        if m:
            p["first_mcb"] = int(m.group(1), 16)
        m = re.fullmatch(r"MCB ([0-9A-F]{4}) [MZ] ([0-9A-F]{4}) ([0-9A-F]{4}) ?(.*)", line)
        if m:
            p["mcbs"].append((m.group(1), m.group(2), m.group(3), m.group(4).strip()))
    return p


MEM_ENTRY = re.compile(r"  ([0-9a-f]{4}) +([\d,]+) +\( *\d+K\)(.*)")


def parse_mem_detail(text):
    """MEM /D: the top-level entries of both memory lists as (segment,
    bytes, name, type, upper); the lines under an entry are its parts."""
    entries, upper = [], False
    for line in text.split("\n"):
        if line.startswith("Upper Memory Detail"):
            upper = True
        m = MEM_ENTRY.fullmatch(line)
        if not m:
            continue
        rest = m.group(3)
        if rest[2:4] == "  " and rest[4:5] not in ("", " "):
            continue
        entries.append((int(m.group(1), 16), int(m.group(2).replace(",", "")), rest[2:16].strip(),
                        rest[16:].strip(), upper))
    return entries


def read_readers(disk):
    return {"tables": parse_tables(_text(disk, "TABLES.TXT")), "probe": parse_probe(_text(disk, "PROBE.TXT")),
            "mem": parse_mem_detail(_text(disk, "MEMD.TXT"))}


def expected_summary(mem, first_mcb):
    """The program table and the used memory as MEM /D's blocks give them:
    every block holds its MCB; the running program's blocks (MEM's here,
    QUARN's in its own run) and the free ones are free, and where they lie
    next to each other the MCBs between them are free too; the MCB that
    starts such a run is the system's, with the memory below the first
    MCB. The upper list's reserved areas are DOS's and are not counted."""
    rows = {"System": [16 * first_mcb, 0]}
    used = [0, 0]
    free = [0, 0]
    total_upper = 0
    in_run = [False, False]
    for seg, size, name, kind, upper in mem:
        u = 1 if upper else 0
        if not upper and seg < first_mcb:
            continue
        if kind == "reserved":
            # DOS's link over the adapter segment: its MCB, the paragraph
            # before the area MEM names, still lies in conventional memory.
            if upper and (seg - 1) * 16 < 654336:
                rows.setdefault("DOS", [0, 0])[0] += 16
            in_run[u] = False
            continue
        if upper:
            total_upper += size + 16
        reusable = kind == "free" or name == "MEM"
        if reusable:
            free[u] += size + (16 if in_run[u] else 0)
            if not in_run[u]:
                rows["System"][u] += 16
            in_run[u] = True
            continue
        in_run[u] = False
        key = "DOS" if name in ("DOS", "IO") else name
        rows.setdefault(key, [0, 0])[u] += size + 16
    used[0] = 654336 - free[0]
    used[1] = total_upper - free[1]
    return rows, used


ROW = re.compile(r"(.{30})  +(\d+) +\d+K +(\d+) +\d+K")


def _program_rows(lines):
    rows = {}
    try:
        start = lines.index("PROGRAM                            CONVENTIONAL            UPPER") + 2
    except ValueError:
        return None
    for line in lines[start:]:
        m = ROW.fullmatch(line)
        if not m:
            break
        rows[m.group(1).strip()] = (int(m.group(2)), int(m.group(3)))
    return rows


def _used(lines, label):
    for line in lines:
        if line.startswith(label) and len(line) > 45:
            return int(line[29:38])
    return None


def without_page_heads(lines):
    """The report lines of a list file: each page head (from "Date : " to
    the column heads' dashes) and the blank lines that end the page before
    it are left out, so that a table split over two pages reads whole."""
    out, i = [], 0
    while i < len(lines):
        if lines[i].startswith("Date : "):
            while out and out[-1] == "":
                out.pop()
            while i < len(lines) and not lines[i].startswith("---- ---- ----"):
                i += 1
            i += 1
            continue
        out.append(lines[i])
        i += 1
    return out


def list_problems(lines, r):
    """The list file's RAM details and summary against the readers."""
    lines = without_page_heads(lines)
    problems = []
    t, p = r["tables"], r["probe"]
    if t["sft_total"] is None or not t["sft"] or p["first_mcb"] is None or not r["mem"]:
        return [f"the readers printed too little: TABLES {t}, PROBE first MCB {p['first_mcb']}, "
                f"MEM /D {len(r['mem'])} entries"]
    # Every file table block, in the order of the chain, from DOS's own on.
    want = []
    for at, count in t["sft"]:
        want += [f"{IN15}No. of file handles {count}", f"{IN15}System file table   {at} "]
    got = [l for l in lines if l.startswith(IN15 + "No. of file handles") or
           l.startswith(IN15 + "System file table")]
    got = [g if "No. of" in g else g[:len(IN15) + 30] for g in got]
    if got != want:
        problems.append(f"file tables {got}, TABLES.COM has {want}")
    # The FILES= sub-blocks name the setting's total and their own share.
    for line in lines:
        if not re.match(r"[0-9A-F]{4} {6}[0-9A-F]{4} FILES", line):
            continue
        m = re.match(r"[0-9A-F]{4} {6}[0-9A-F]{4} (FILES\S*)  \(file table: (\d+) of the (\d+) entries\)", line)
        if not m or m.group(1) != f"FILES={t['sft_total']}" or int(m.group(3)) != t["sft_total"] or \
                int(m.group(2)) not in [c for _, c in t["sft"][1:]]:
            problems.append(f"{line!r}: TABLES.COM counts {t['sft_total']} entries in {t['sft']}")
    # The disk buffers: how many, where the lowest lies, in which memory.
    if t["buf_total"] is not None and t["buf_chains"]:
        _, seg, low = t["buf_chains"][0]
        kind = "High" if seg == "FFFF" else "Low "
        want = [f"{IN15}{kind} memory buffers {t['buf_total']}", f"{IN15}Disk buffer area    {seg}:{low} "]
        got = [l[:len(IN15) + 30] if "area" in l else l for l in lines
               if l.startswith((IN15 + "Low  memory buffers", IN15 + "High memory buffers", IN15 + "Disk buffer area"))]
        if got != want:
            problems.append(f"disk buffers {got}, TABLES.COM has {want}")
    # A BUFFERS= sub-block names the buffers that lie in it: those of
    # TABLES.COM's chain in the sub-block's data segment.
    for line in lines:
        m = re.match(r"([0-9A-F]{4}) {6}([0-9A-F]{4}) BUFFERS=\S*  \((\d+) disk buffers?", line)
        if not m:
            continue
        data = int(m.group(1), 16) + 1
        inside = sum(n for n, seg, _ in t["buf_chains"] if int(seg, 16) == data)
        if int(m.group(3)) != inside:
            problems.append(f"{line!r}: TABLES.COM has {inside} buffers in segment {data:04X}")
    # The MCB chain as PROBE walked it, but for PROBE's own blocks and the
    # free ones that follow them (the program running then differs).
    shown = set()
    for line in lines:
        m = re.match(r"([0-9A-F]{4}) ([0-9A-F]{4}) ([0-9A-F]{4}) ", line)
        if m:
            shown.add(m.groups())
    own = next((o for _, o, _, n in p["mcbs"] if n == "PROBE"), None)
    skipping = False
    for seg, owner, size, _ in p["mcbs"]:
        if owner == own:
            skipping = True
        elif owner != "0000":
            skipping = False
        if skipping or owner == own:
            continue
        if (seg, owner, size) not in shown:
            problems.append(f"no RAM details line for PROBE's MCB {seg} owner {owner} size {size}")
    # The summary against MEM /D's blocks.
    rows = _program_rows(lines)
    if rows is None:
        return problems + ["no PROGRAM table in the summary"]
    want_rows, want_used = expected_summary(r["mem"], p["first_mcb"])
    names = {"System": "System: vectors, DOS, MCBs", "DOS": "DOS, drivers, buffers"}
    for key, (conv, upper) in want_rows.items():
        name = names.get(key)
        if name is None:
            name = next((n for n in rows if n == key or n.endswith(" " + key)), key)
        if rows.get(name) != (conv, upper):
            problems.append(f"summary row {name!r} is {rows.get(name)}, MEM /D gives {(conv, upper)}")
    for label, i in (("Conventional ", 0), ("Upper ", 1)):
        got = _used(lines, label)
        if (got or 0) != want_used[i]:
            problems.append(f"{label.strip()} USED {got}, MEM /D gives {want_used[i]}")
    own_rows = sum(v[0] for n, v in rows.items() if not n.endswith("(free)"))
    if own_rows != _used(lines, "Conventional "):
        problems.append(f"the program rows add up to {own_rows}, not to USED conventional")
    return problems


def f3_problems(rows, r):
    """F3's first screen: every table's entries counted, DOS's own first
    table's open devices listed."""
    t = r["tables"]
    if t["sft_total"] is None:
        return ["TABLES.COM printed no SFTTOTAL line"]
    problems = []
    if f"Total number of entries : {t['sft_total']}" not in rows:
        problems.append(f"F3: no 'Total number of entries : {t['sft_total']}' (TABLES.COM: {t['sft']})")
    # The entries in use are the rows listed as in use (the list fits the
    # screen): never 0 while DOS's own devices are open.
    in_use = [row for row in rows if re.match(r"  [0-9A-F]{4}   .{12}  [0-9A-F]{4}  in use    ", row)]
    m = next((re.fullmatch(r"Entries in use          : (\d+)", row) for row in rows
              if row.startswith("Entries in use")), None)
    if m is None or int(m.group(1)) != len(in_use) or not in_use:
        problems.append(f"F3: {m.group(0) if m else 'no Entries in use line'}, {len(in_use)} rows in use")
    for count, name in t["entries"][:3]:
        # AUX, CON and PRN of the first table stay open for the shell.
        shown = name[:8] + "." + name[8:]
        if count and not any(re.match(r"  [0-9A-F]{4}   " + re.escape(shown) + "  ", row) for row in rows):
            problems.append(f"F3 lists no {shown.strip()} (open in DOS's first table)")
    return problems
