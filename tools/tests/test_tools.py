"""Tests of the code-group tools: each mistake the design warns about must
make the build fail with a message that names it, and the sound build passes.

Run by tools/test-tools. The fixture (tools/tests/fixture) is a small program
in folders a (group 0), b and c (groups vary per case) linked with the real
real-mode machine side and start-up code.
"""

import os
import shutil
import sys
import tempfile
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "dos"))

import build                    # noqa: E402
from grouping import BuildError  # noqa: E402

FIX = "tools/tests/fixture"
BASE = [f"{FIX}/a", f"{FIX}/b", f"{FIX}/c"]


def table(**groups):
    """A group table text: a in 0, b and c in 1 unless given."""
    g = {"a": "0", "b": "1", "c": "1"}
    g.update({k: str(v) for k, v in groups.items()})
    lines = ["src/dosaccess/machine/realmode 0",
             "src/dosaccess/machine/realmode/runtime copy"]
    lines += [f"{FIX}/{folder} {grp}" for folder, grp in g.items() if grp != "none"]
    return "\n".join(lines) + "\n"


class Env:
    def __init__(self, tmp, objdir):
        self.tmp = tmp
        self.objdir = objdir
        self.n = 0

    def builder(self, table_text):
        self.n += 1
        path = os.path.join(self.tmp, f"groups{self.n}.txt")
        with open(path, "w") as f:
            f.write(table_text)
        return build.Builder(out=os.path.join(self.tmp, "out"), groups_file=path,
                             objdir=self.objdir)

    def link(self, table_text, extra=(), hooks=None, name="FIX"):
        b = self.builder(table_text)
        sources = sorted(set(b.collect(BASE + list(extra))) | set(b.collect([build.MACHINE])))
        return b, b.link(name, sources, hooks)


def expect_failure(fn, *fragments):
    try:
        fn()
    except BuildError as err:
        text = str(err)
        missing = [f for f in fragments if f not in text]
        if missing:
            raise AssertionError(f"the build failed, but without {missing!r}:\n{text}")
        return text
    raise AssertionError("the build succeeded")


# -- cases --------------------------------------------------------------------

def case_sound_build(env):
    _b, line = env.link(table())
    assert "group 0" in line and "group 1" in line, line


def case_object_not_rewritten(env):
    raw = os.path.join(env.objdir, f"{FIX}/b/b.cpp.o")

    def use_raw(objs):
        return [raw if o.endswith("/b/b.cpp.o") else o for o in objs]
    expect_failure(lambda: env.link(table(), hooks={"objects": use_raw}),
                   "orphan section", "b.cpp.o")


def case_stale_object_of_another_group(env):
    env.link(table(b=1))
    stale = os.path.join(env.tmp, "stale_b.o")
    shutil.copyfile(os.path.join(env.tmp, "out", "FIX", "rw", FIX, "b", "b.cpp.o"), stale)

    def use_stale(objs):
        return [stale if o.endswith("/b/b.cpp.o") else o for o in objs]
    expect_failure(lambda: env.link(table(b=0), hooks={"objects": use_stale}),
                   "verifier rejects", "PC-relative relocation from group 0 to _Z6b_funci "
                   "in group 1")


def case_linker_script_merges_groups(env):
    def merge(script):
        return script.replace("    *(.text0 .text0.*)\n",
                              "    *(.text0 .text0.*)\n    *(.glue1.*)\n    *(.text1 .text1.*)\n")
    expect_failure(lambda: env.link(table(), hooks={"script": merge}),
                   "verifier rejects", "is no group's paragraph")


def case_linker_script_group_not_at_zero(env):
    def shift(script):
        return script.replace("  .text1 0 : AT(", "  .text1 : AT(")
    expect_failure(lambda: env.link(table(), hooks={"script": shift}),
                   "verifier rejects", "code group 1 does not start at address 0")


def case_glue_out_of_date(env):
    saved = {}

    def keep(texts):
        saved.update(texts)
        return texts
    env.link(table(b=1), hooks={"glue": keep})
    expect_failure(lambda: env.link(table(b=0), hooks={"glue": lambda texts: dict(saved)}),
                   "verifier rejects", "slot of _Z7b_func2i in group 1: jumps to",
                   "gate of _Z7b_func2i in group 1: calls")


def overlay_table():
    """c is group 2, an overlay."""
    return table(c=2) + "overlay 2\n"


def case_overlay_outside_the_load_module(env):
    b, line = env.link(overlay_table())
    assert "group 2 " in line and "(overlay)" in line, line
    with open(os.path.join(b.out, "FIX.EXE"), "rb") as f:
        exe = f.read()
    last, pages = exe[2] | exe[3] << 8, exe[4] | exe[5] << 8
    load = pages * 512 - (512 - last) % 512
    assert load < len(exe), (load, len(exe))


def case_overlay_checksum_changed(env):
    def change(exe):
        import verify
        from elf32 import Elf
        where = verify.overlay_directory(Elf.read(os.path.join(env.tmp, "out", "FIX", "FIX.elf")))[0][0]
        b = bytearray(exe)
        b[where] ^= 0x80
        return bytes(b)
    expect_failure(lambda: env.link(overlay_table(), hooks={"exe": change}),
                   "verifier rejects", "the bytes of .data differ from the linked file "
                   "(with the overlays' checksums)")


def case_overlay_stub_pushes_another_number(env):
    def renumber(texts):
        texts["glue0.s"] = texts["glue0.s"].replace("pushl $0\n", "pushl $1\n", 1)
        return texts
    expect_failure(lambda: env.link(overlay_table(), hooks={"glue": renumber}),
                   "verifier rejects", "is not entry 1 of overlay 2's far pointers")


def case_assembly_calls_into_another_group(env):
    expect_failure(lambda: env.link(table(asm=1), extra=[f"{FIX}/asm"]),
                   "verifier rejects", "asm_call16+0x1", "PC-relative relocation from group 1 "
                   "to _Z8a_helperi in group 0")


def case_data_in_a_copied_runtime_file(env):
    expect_failure(lambda: env.link(table(rtdata="copy"), extra=[f"{FIX}/rtdata"]),
                   "verifier rejects", "rt_counter.g0: data in a per-group copy")


def case_folder_missing_from_the_table(env):
    expect_failure(lambda: env.link(table(c="none")),
                   f"{FIX}/c/c.cpp: no code group for this file")


def case_file_named_in_the_table(env):
    expect_failure(lambda: env.link(table() + f"{FIX}/c/c.cpp 0\n"),
                   f"{FIX}/c/c.cpp is a file; a code group is made of folders")


def case_subfolder_without_a_line_of_its_own(env):
    # The parent folder's line does not reach into a subfolder: its group
    # must be written where it can be seen.
    expect_failure(lambda: env.link(table() + f"{FIX} 1\n", extra=[f"{FIX}/label"]),
                   f"{FIX}/label/label.S: no code group for this file")


def case_folder_named_twice(env):
    expect_failure(lambda: env.link(table() + f"{FIX}/c 0\n"),
                   f"{FIX}/c has a line already")


def case_resident_block_over_its_line(env):
    # The resident line bounds the block start-up keeps: the fixture's is
    # a few KB, over a line of 4096 bytes, within one of 64 KB.
    env.link(table() + "resident 65536\n")
    expect_failure(lambda: env.link(table() + "resident 4096\n"),
                   "verifier rejects", "more than the 4096 of the resident line")


def case_tail_data_goes_with_the_tail(env):
    # The tail's read-only data follows its code after the stack; resident
    # code that reads it would read memory given back to DOS.
    from elf32 import Elf
    tail = table() + f"{FIX}/taildata 2\ntail 2\n"
    b, _line = env.link(tail, extra=[f"{FIX}/taildata"])
    e = Elf.read(os.path.join(b.out, "FIX", "FIX.elf"))
    data = e.section_named(".taildata")
    assert data is not None and b"the tail's words" in data.data, "no .taildata with the tail's words"
    expect_failure(lambda: env.link(tail + f"{FIX}/tailuse 0\n",
                                    extra=[f"{FIX}/taildata", f"{FIX}/tailuse"]),
                   "verifier rejects", "tail_words, the tail group's data")


def case_tail_past_the_stack_runs_start_up_on_a_stack_after_it(env):
    """A tail larger than .bss and the stack below its top KB is still loaded
    right after the initialised data (no zeros for .bss and the stack in the
    file): the MZ header's SP is start-up's stack, a KB after the tail's
    place; a header that starts on the stack's top, which the tail as loaded
    covers, is refused."""
    import struct
    from elf32 import Elf
    tail = table() + f"{FIX}/longtail 2\ntail 2\n"
    b, _line = env.link(tail, extra=[f"{FIX}/longtail"])
    e = Elf.read(os.path.join(b.out, "FIX", "FIX.elf"))
    sym = {s.name: s.value for s in e.symbols}
    with open(os.path.join(b.out, "FIX.EXE"), "rb") as f:
        exe = f.read()
    sp = struct.unpack_from("<H", exe, 0x10)[0]
    assert sym["__stack_top"] < sym["__tail_src_para"] * 16 + sym["__tail_bytes"], "the tail fits below the stack"
    assert sp == (sym["__ds_paras"] + sym["__tail_paras"]) * 16 + 1024, (hex(sp), sym["__ds_paras"])
    assert len(exe) < sym["__tail_src_para"] * 16 + sym["__tail_bytes"] + sym["__data_para"] * 16 + 1024, \
        "the file holds more than the data and the tail"

    def stack_top_sp(data):
        data = bytearray(data)
        struct.pack_into("<H", data, 0x10, sym["__stack_top"])
        return bytes(data)
    expect_failure(lambda: env.link(tail, extra=[f"{FIX}/longtail"], hooks={"exe": stack_top_sp}),
                   "verifier rejects", "is not the top of the data group (or start-up's after the tail)")


def case_group_over_64k(env):
    expect_failure(lambda: env.link(table(big=1), extra=[f"{FIX}/big"]),
                   "code group 1 is larger than 64 KB")


def case_group_over_64k_without_the_assert(env):
    def drop(script):
        return "\n".join(l for l in script.split("\n") if "larger than 64 KB" not in l) + "\n"
    expect_failure(lambda: env.link(table(big=1), extra=[f"{FIX}/big"],
                                    hooks={"script": drop}),
                   "verifier rejects", "code group 1 is", "more than 64 KB")


def case_data_label_in_code(env):
    expect_failure(lambda: env.link(table(label=0), extra=[f"{FIX}/label"]),
                   "verifier rejects", "address of label_table, a data label inside code "
                   "group 0")


def case_unknown_relocation(env):
    expect_failure(lambda: env.link(table(reloc8=0), extra=[f"{FIX}/reloc8"]),
                   "verifier rejects", "unknown relocation type R_386_8")


def case_instruction_of_a_later_cpu(env):
    expect_failure(lambda: env.link(table(newcpu=1), extra=[f"{FIX}/newcpu"]),
                   "verifier rejects", "cmov_func (.text1)", "is not a 386 instruction")


NEEDS_386 = b"QUARN needs an 80386 or later processor\r\n"


def case_start_up_refuses_an_8088_and_a_286(env):
    """The start-up path run on three processor models: an 8086/8088 and a
    286 get the message and exit code 9, a 386 goes on to 32-bit code."""
    import run8086
    b, _line = env.link(table())
    with open(os.path.join(b.out, "FIX.EXE"), "rb") as f:
        exe = f.read()
    for model, want in (("8086", ("exit", 9, NEEDS_386)), ("286", ("exit", 9, NEEDS_386)),
                        ("386", ("32-bit code", None, b""))):
        got = run8086.run(exe, model)
        assert (got.how, got.code, got.output) == want, (model, got)


def case_start_up_code_of_a_386_before_the_processor_test(env):
    """The processor test's first jump as the near form of a 386 (0F 84, as
    the assembler makes of a conditional jump out of short range): the
    verifier's decoder names it, and an 8088 and a 286 run into it."""
    import i8086
    import run8086
    from elf32 import Elf
    b, _line = env.link(table())
    e = Elf.read(os.path.join(b.out, "FIX", "FIX.elf"))
    start = next(s for s in e.symbols if s.name == "_start")
    decision = next(s for s in e.symbols if s.name == "start_386")
    code = bytearray(e.sections[start.shndx].data)
    assert i8086.start_path_errors(bytes(code), start.value, decision.value) == []
    # JNE +3; JMP NEAR not_386  becomes  JE NEAR not_386 (0F 84); NOP
    at = code.index(b"\x75\x03\xE9", start.value)
    assert at < decision.value, "the processor test's first jump is not where the test looks"
    rel = int.from_bytes(code[at + 3:at + 5], "little") + 1
    near = b"\x0F\x84" + (rel & 0xFFFF).to_bytes(2, "little") + b"\x90"
    with open(os.path.join(b.out, "FIX.EXE"), "rb") as f:
        exe = bytearray(f.read())
    in_exe = exe.index(bytes(code[start.value:decision.value]))
    code[at:at + 5] = near
    exe[in_exe + at - start.value:in_exe + at - start.value + 5] = near
    errors = i8086.start_path_errors(bytes(code), start.value, decision.value)
    assert len(errors) == 1 and "0Fh (POP CS on an 8088" in errors[0], errors
    for model in ("8086", "286"):
        got = run8086.run(bytes(exe), model)
        assert got.how == "fault" and "0Fh" in got.detail, (model, got)


def case_moved_build_folder_is_configured_again(env):
    """A clone moved with its build folder: cmake refuses the folder as it
    is, and builds again after tools/build-folder."""
    import subprocess
    first = os.path.join(env.tmp, "clone")
    os.makedirs(first)
    with open(os.path.join(first, "CMakeLists.txt"), "w") as f:
        f.write("cmake_minimum_required(VERSION 3.13)\nproject(moved NONE)\n")
    out = os.path.join(first, "build", "host")

    def configure(clone):
        return subprocess.run(["cmake", "-S", clone, "-B", os.path.join(clone, "build", "host")],
                              capture_output=True, text=True)
    assert configure(first).returncode == 0
    moved = os.path.join(env.tmp, "moved")
    os.rename(first, moved)
    refused = configure(moved)
    assert refused.returncode != 0, "cmake took a folder configured elsewhere"
    tool = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build-folder")
    note = subprocess.run([tool, os.path.join(moved, "build", "host"), moved], capture_output=True, text=True)
    assert note.returncode == 0 and "configuring it again here" in note.stderr, note.stderr
    assert configure(moved).returncode == 0
    # Configured where it is: the tool leaves it alone.
    again = subprocess.run([tool, os.path.join(moved, "build", "host"), moved], capture_output=True, text=True)
    assert again.returncode == 0 and again.stderr == "", again.stderr
    assert not os.path.exists(out)


DOC_SOURCES = ["src/frame/startup/command_line.cpp", "host/options.cpp", "src/base/exit_codes.h",
               "src/dosaccess/machine/realmode/start.S", "src/dosaccess/machine/realmode/code_loader.cpp",
               "tools/dos/glue.py", "help/QUARN.HLP", "doc/dos-readme.txt", "README.md", "doc/quarn.1"]


def case_documents_check_fails_on_what_the_program_adds(env):
    """tools/check-docs reads the switches, options and exit codes from the
    sources: one added there, or one a document drops, fails it by name."""
    import subprocess
    repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

    def check(change=None):
        root = os.path.join(env.tmp, f"docs{env.n}")
        env.n += 1
        for rel in DOC_SOURCES:
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            shutil.copyfile(os.path.join(repo, rel), os.path.join(root, rel))
        if change:
            rel, old, new = change
            path = os.path.join(root, rel)
            text = open(path, encoding="latin-1").read()
            assert old in text, f"{old!r} is not in {rel}"
            open(path, "w", encoding="latin-1").write(text.replace(old, new, 1))
        return subprocess.run([os.path.join(repo, "tools", "check-docs"), "--root", root],
                              capture_output=True, text=True)
    sound = check()
    assert sound.returncode == 0, sound.stdout
    cases = [
        (("src/frame/startup/command_line.cpp", "            case 'W':", "            case 'Q': break;\n            case 'W':"),
         ["help/QUARN.HLP does not name the switch /Q", "the usage text (/?) does not name the switch /Q",
          "README.md does not name the switch /Q"]),
        (("host/options.cpp", '    {"--diff", nullptr,', '    {"--quiet", nullptr, VALUE, set_diff, "--quiet"},\n    {"--diff", nullptr,'),
         ["README.md does not name the option --quiet", "doc/quarn.1 does not name the option --quiet"]),
        (("src/base/exit_codes.h", "const uint8_t EXIT_PLAN_FILES = 12;",
          "const uint8_t EXIT_PLAN_FILES = 12;\nconst uint8_t EXIT_QUIET = 13;"),
         ["help/QUARN.HLP (EXIT CODES) does not explain exit code 13",
          "quarn --help (exit_statuses in host/options.cpp) does not explain exit code 13"]),
        (("doc/dos-readme.txt", "  10   the snapshot file", "  the snapshot file"),
         ["doc/dos-readme.txt (Exit codes) does not explain exit code 10"]),
        (("doc/quarn.1", ".B 130\n", ".B\n"), ["doc/quarn.1 (EXIT STATUS) does not explain quarn's exit code 130"]),
    ]
    for change, lines in cases:
        r = check(change)
        assert r.returncode == 1, f"{change[0]}: the check passed"
        for line in lines:
            assert f"check-docs: {line}" in r.stdout, f"{line!r} not in:\n{r.stdout}"


CASES = [v for k, v in sorted(globals().items()) if k.startswith("case_")]


def main(argv):
    names = argv[1:]
    failed = 0
    tmp = tempfile.mkdtemp(prefix="dos-tools-")
    try:
        for fn in CASES:
            name = fn.__name__[5:]
            if names and name not in names:
                continue
            case_dir = os.path.join(tmp, name)
            os.makedirs(case_dir)
            try:
                fn(Env(case_dir, os.path.join(tmp, "obj")))
                print(f"ok   {name}")
            except Exception as err:       # noqa: BLE001 - report every failure
                failed += 1
                print(f"FAIL {name}: {err}")
                if not isinstance(err, AssertionError):
                    traceback.print_exc()
    finally:
        shutil.rmtree(tmp)
    print(f"test-tools: {'all passed' if not failed else f'{failed} failed'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
