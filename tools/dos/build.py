"""The DOS build: compiles, rewrites into code groups, links and verifies.

    build.py [--only NAME,...] [--clean] [-j N] [--groups FILE]
    build.py --exe NAME [--groups FILE] SOURCE...

Without --exe it builds build/dos/QUARN.EXE (every .cpp under src/ except the
simulated machine, plus the real-mode machine side) and every test program
listed in tests/dos/programs.txt. With --exe it builds build/dos/NAME.EXE from
the given sources (files or folders) plus the real-mode machine side.
"""

import argparse
import concurrent.futures
import hashlib
import os
import shutil
import subprocess
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import glue                     # noqa: E402
import verify                   # noqa: E402
from elf32 import Elf          # noqa: E402
from grouping import COPY, BuildError, GroupTable, ObjectFile, Program  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MACHINE = "src/dosaccess/machine/realmode"
# The recorder of machine snapshots, which both machine sides report to,
# and the snapshot file it writes into.
RECORDER = "src/dosaccess/machine/recorder"
SIM = "sim"
PROGRAMS_FILE = "tests/dos/programs.txt"

CXXFLAGS = ["-DQUARN_MACHINE_FACTS=0", "-m16", "-march=i386", "-Os", "-ffreestanding", "-fno-pic", "-fno-exceptions",
            "-fno-rtti", "-fno-asynchronous-unwind-tables", "-fno-unwind-tables",
            "-fno-stack-protector", "-fno-threadsafe-statics", "-mpreferred-stack-boundary=2",
            "-mregparm=3", "-fomit-frame-pointer", "-std=c++20",
            "-Wall", "-Wextra", "-Werror", "-ffunction-sections", "-fdata-sections"]
ASFLAGS = ["-m16", "-march=i386", "-ffreestanding", "-fno-pic"]
SOURCE_EXTS = (".cpp", ".S")


def log(msg):
    print(msg, flush=True)


class Builder:
    def __init__(self, root=ROOT, out=None, groups_file=None, jobs=4, verbose=False,
                 objdir=None):
        self.root = root
        self.out = out or os.path.join(root, "build", "dos")
        self.table = GroupTable(groups_file or os.path.join(root, "tools", "groups.txt"), root)
        self.jobs = jobs
        self.verbose = verbose
        self.objdir = objdir or os.path.join(self.out, "obj")
        self.flags = CXXFLAGS + ["-I" + os.path.join(root, "src")]

    # -- sources -------------------------------------------------------------

    def collect(self, paths, exts=SOURCE_EXTS, exclude=()):
        """Sources under the given files or folders (relative to the root), sorted."""
        found = set()
        for p in paths:
            full = os.path.join(self.root, p)
            if os.path.isfile(full):
                found.add(os.path.relpath(full, self.root))
                continue
            if not os.path.isdir(full):
                raise BuildError(f"no such source file or folder: {p}")
            for dirpath, dirnames, files in os.walk(full):
                dirnames.sort()
                for f in files:
                    if f.endswith(exts):
                        rel = os.path.relpath(os.path.join(dirpath, f), self.root)
                        if not any(rel.startswith(x + "/") for x in exclude):
                            found.add(rel)
        return sorted(found)

    def program_sources(self, name):
        if name == "QUARN":
            srcs = self.collect(["src"], exts=(".cpp",), exclude=(SIM, MACHINE))
        else:
            progs = self.test_programs()
            if name not in progs:
                raise BuildError(f"unknown program {name} (not in {PROGRAMS_FILE})")
            srcs = self.collect(progs[name], exclude=(SIM,))
        return sorted(set(srcs) | set(self.collect([MACHINE, RECORDER])))

    def test_programs(self):
        progs = {}
        path = os.path.join(self.root, PROGRAMS_FILE)
        if not os.path.exists(path):
            return progs
        with open(path) as f:
            for line in f:
                line = line.split("#", 1)[0].split()
                if line:
                    progs[line[0]] = line[1:]
        return progs

    def group_of(self, src):
        g = self.table.group_of(src)
        if g is None:
            raise BuildError(f"{src}: no code group for this file; add its folder to "
                             f"{_shown(self.table.path, self.root)}")
        return g

    # -- compiling -----------------------------------------------------------

    def object_path(self, src):
        return os.path.join(self.objdir, src + ".o")

    def _up_to_date(self, src, obj, stamp):
        dep = obj + ".d"
        if not (os.path.exists(obj) and os.path.exists(dep) and os.path.exists(stamp)):
            return False
        t = os.path.getmtime(obj)
        if os.path.getmtime(stamp) > t:
            return False
        with open(dep) as f:
            text = f.read().replace("\\\n", " ")
        files = text.split(":", 1)[1].split() if ":" in text else []
        for name in files:
            path = name if os.path.isabs(name) else os.path.join(self.root, name)
            if not os.path.exists(path) or os.path.getmtime(path) > t:
                return False
        return True

    def compile(self, sources):
        """Compiles what is out of date; returns {source: object path}."""
        os.makedirs(self.objdir, exist_ok=True)
        stamp = os.path.join(self.objdir, "flags.stamp")
        # The clone's path is part of it: the dependency files name headers
        # by their full path, so a moved or copied clone compiles afresh.
        digest = hashlib.sha1(" ".join(self.flags + ASFLAGS + [os.path.realpath(self.root)]).encode()).hexdigest()
        if not os.path.exists(stamp) or open(stamp).read() != digest:
            with open(stamp, "w") as f:
                f.write(digest)
        todo = []
        result = {}
        for src in sources:
            obj = self.object_path(src)
            result[src] = obj
            if not self._up_to_date(src, obj, stamp):
                todo.append((src, obj))

        def run(item):
            src, obj = item
            os.makedirs(os.path.dirname(obj), exist_ok=True)
            if src.endswith(".S"):
                cmd = ["gcc"] + ASFLAGS
            else:
                cmd = ["g++"] + self.flags
            cmd += ["-I" + os.path.join(self.root, "src"), "-MMD", "-MF", obj + ".d",
                    "-c", os.path.join(self.root, src), "-o", obj]
            p = subprocess.run(cmd, cwd=self.root, capture_output=True, text=True)
            return src, p

        failed = []
        with concurrent.futures.ThreadPoolExecutor(self.jobs) as ex:
            for src, p in ex.map(run, todo):
                if self.verbose:
                    log(f"  compiled {src}")
                if p.returncode != 0:
                    failed.append(src)
                    sys.stderr.write(p.stdout + p.stderr)
                    obj = self.object_path(src)
                    if os.path.exists(obj):
                        os.remove(obj)
        if failed:
            raise BuildError("compile errors in: " + ", ".join(failed))
        return result

    # -- linking -------------------------------------------------------------

    def link(self, name, sources, hooks=None):
        """Builds NAME.EXE from sources. hooks (for the tools' own tests) may
        replace steps: 'objects' edits the list of linked objects, 'glue' the
        glue texts, 'script' the linker script, 'exe' the file's bytes before
        the verifier reads them."""
        hooks = hooks or {}
        groups = {src: self.group_of(src) for src in sources}
        objs = self.compile(sources)
        work = os.path.join(self.out, name)
        if os.path.isdir(work):
            shutil.rmtree(work)
        os.makedirs(work)
        objects = [ObjectFile(objs[s], s, groups[s]) for s in sources]
        program = Program(objects)
        program.tail = self.table.tail if self.table.tail in program.groups else None
        linked = []
        for i, o in enumerate(objects):
            targets = program.groups if o.group == COPY else [o.group]
            for g in targets:
                e = program.rewrite(o, i, g)
                suffix = f".g{g}.o" if o.group == COPY else ".o"
                path = os.path.join(work, "rw", o.source + suffix)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                e.write(path)
                linked.append(path)
        overlays = sorted(self.table.overlays & set(program.groups))
        texts = glue.glue_sources(program, overlays)
        if "glue" in hooks:
            texts = hooks["glue"](texts)
        for fname, text in texts.items():
            s = os.path.join(work, "glue", fname)
            os.makedirs(os.path.dirname(s), exist_ok=True)
            with open(s, "w") as f:
                f.write(text)
            o = s[:-2] + ".o"
            _run(["as", "--32", "--fatal-warnings", "-o", o, s])
            linked.append(o)
        tail = self.table.tail if self.table.tail in program.groups else None
        script = glue.linker_script(program.groups, tail=tail, overlays=overlays)
        if "script" in hooks:
            script = hooks["script"](script)
        ld_script = os.path.join(work, "link.ld")
        with open(ld_script, "w") as f:
            f.write(script)
        if "objects" in hooks:
            linked = hooks["objects"](linked)
        elf = os.path.join(work, name + ".elf")
        _run(["ld", "-m", "elf_i386", "-nostdlib", "-T", ld_script, "--gc-sections",
              "--orphan-handling=error", "--emit-relocs", "--fatal-warnings",
              "-Map", os.path.join(work, name + ".map"), "-o", elf] + linked)
        exe = os.path.join(self.out, name + ".EXE")
        _run(["objcopy", "-O", "binary", elf, exe + ".tmp"])
        stamp_overlay_checksums(elf, exe + ".tmp")
        if "exe" in hooks:
            with open(exe + ".tmp", "r+b") as f:
                changed = hooks["exe"](f.read())
                f.seek(0)
                f.write(changed)
        errors = verify.verify(elf, exe + ".tmp")
        most = self.table.resident_most
        if not errors and most is not None:
            block = resident_bytes(elf)
            if block > most:
                errors = [f"its memory block after start-up holds {block} bytes with its MCB, more than "
                          f"the {most} of the resident line in the group table: move code into an overlay"]
        if errors:
            os.remove(exe + ".tmp")
            if os.path.exists(exe):
                os.remove(exe)
            raise BuildError(f"{name}: the verifier rejects the link:\n  " + "\n  ".join(errors))
        os.replace(exe + ".tmp", exe)
        self._write_call_report(program, os.path.join(work, name + ".calls.txt"))
        return self._sizes(name, elf, exe, program)

    def _write_call_report(self, program, path):
        rows = sorted(program.thunks.items(), key=lambda kv: (-kv[1], kv[0]))
        with open(path, "w") as f:
            f.write("# call sites  from group -> function (its group)\n")
            for (g, fid), n in rows:
                f.write(f"{n:5d}  {g} -> {fid} ({program.home(fid)})\n")

    def _sizes(self, name, elf_path, exe, program):
        e = Elf.read(elf_path)
        parts = []
        for g in program.groups:
            kind = " (overlay)" if g in self.table.overlays else ""
            parts.append(f"group {g} {e.section_named(f'.text{g}').size}{kind}")
        data = e.section_named(".data")
        bss = e.section_named(".bss")
        stack = glue.STACK_SIZE
        ds = data.size + (bss.size if bss else 0)
        sites = sum(program.thunks.values())
        funcs = len({fid for (_g, fid) in program.thunks})
        block = resident_bytes(elf_path)
        line = (f"{name}.EXE: code {', '.join(parts)} bytes; data group {ds} bytes "
                f"({data.size} initialised, stack {stack}); block after start-up {block} bytes; "
                f"EXE {os.path.getsize(exe)} bytes; "
                f"{sites} cross-group call sites to {funcs} functions, "
                f"{len(program.slots)} slots")
        return line


def resident_bytes(elf_path):
    """The bytes of a program's memory block once start-up has shrunk it to
    the top of its stack (the tail given back): the PSP, the load module up
    to the stack's top (the data group's paragraph and its paragraphs, from
    the link), and the MCB in front, as a walk of the MCB chain counts a
    block. (The MZ header's SP is start-up's own stack, which may lie past
    the tail.)"""
    e = Elf.read(elf_path)
    value = {s.name: s.value for s in e.symbols if s.name in ("__data_para", "__ds_paras")}
    return (0x10 + value["__data_para"] + value["__ds_paras"] + 1) * 16


def stamp_overlay_checksums(elf_path, exe_path):
    """Writes each overlay's checksum into its directory entry in the EXE."""
    entries = verify.overlay_directory(Elf.read(elf_path))
    if not entries:
        return
    with open(exe_path, "r+b") as f:
        exe = bytearray(f.read())
        for where, off, n in entries:
            struct.pack_into("<I", exe, where, glue.overlay_checksum(exe[off:off + n]))
        f.seek(0)
        f.write(exe)


def _shown(path, root):
    rel = os.path.relpath(path, root)
    return path if rel.startswith("..") else rel


def _run(cmd):
    p = subprocess.run(cmd, capture_output=True, text=True)
    if p.returncode != 0:
        raise BuildError(f"{os.path.basename(cmd[0])} failed:\n" + p.stdout + p.stderr)
    return p


def main(argv):
    ap = argparse.ArgumentParser(prog="build-dos", description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--only", help="comma-separated program names (default: all)")
    ap.add_argument("--exe", help="build one extra program NAME.EXE from SOURCE...")
    ap.add_argument("--groups", help="group table (default tools/groups.txt)")
    ap.add_argument("--out", help="output folder (default build/dos)")
    ap.add_argument("--clean", action="store_true", help="rebuild every object")
    ap.add_argument("-j", type=int, default=4, help="parallel compilations (default 4)")
    ap.add_argument("-v", "--verbose", action="store_true")
    ap.add_argument("sources", nargs="*")
    args = ap.parse_args(argv[1:])
    t0 = time.time()
    try:
        b = Builder(out=args.out, groups_file=args.groups, jobs=max(1, min(args.j, 4)),
                    verbose=args.verbose)
        if args.clean and os.path.isdir(b.objdir):
            shutil.rmtree(b.objdir)
        if args.exe:
            if not args.sources:
                raise BuildError("--exe needs sources")
            builds = [(args.exe, sorted(set(b.collect(args.sources, exclude=(SIM,)))
                                        | set(b.collect([MACHINE]))))]
        else:
            names = ["QUARN"] + sorted(b.test_programs())
            if args.only:
                names = [n for n in args.only.split(",") if n]
            builds = []
            for n in names:
                builds.append((n, b.program_sources(n)))
    except BuildError as err:
        print(f"build-dos: {err}", file=sys.stderr)
        return 1
    failed = []
    for name, sources in builds:
        try:
            log(b.link(name, sources))
        except BuildError as err:
            print(f"build-dos: {name}: {err}", file=sys.stderr)
            failed.append(name)
    log(f"build-dos: {len(builds) - len(failed)} of {len(builds)} programs built "
        f"in {time.time() - t0:.1f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
