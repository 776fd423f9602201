"""Screens of QUARN.EXE in DOSBox and on FreeDOS, taken while it runs.

KEYSNAP.COM (tests/dos/tsr/keysnap.asm), loaded before the program, watches
the program read its redirected standard input: where a key script holds the
byte SNAP, the text screen is appended to a file and the program reads the
next byte. So a script shows what the user sees at the points where the
program waits for a key, without timing or polling (PROG < KEYS.BIN reads
every key as it comes; nothing is typed ahead or dropped).

    keysnap_com(folder)       assembles KEYSNAP.COM there (nasm), its path
    realdos_autoexec(line, before, keysnap)  an AUTOEXEC.BAT for
                              ../shared/realdos/run.sh -B that loads KEYSNAP
                              (unless keysnap is false), runs the lines before,
                              then line as run.sh does its program (RC.TXT,
                              SCREEN.TXT, power off)
    errorlevel_lines(name)    batch lines that write the last program's
                              ERRORLEVEL to A:\\NAME
    read_screens(path)        the pictures in the file: a list of screens,
                              each a list of rows (trailing blanks cut)
"""
import os
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SNAP = b"\xfe"
SCREENS = "SCREENS.TXT"


def keysnap_com(folder):
    path = os.path.join(folder, "KEYSNAP.COM")
    subprocess.run(["nasm", "-f", "bin", "-o", path,
                    os.path.join(ROOT, "tests", "dos", "tsr", "keysnap.asm")], check=True)
    return path


def realdos_autoexec(line, before=(), keysnap=True):
    lines = ["@ECHO OFF", "PATH A:\\", *([f"A:\\KEYSNAP.COM A:\\{SCREENS}"] if keysnap else []), *before,
             f"{line} < A:\\KEYS.BIN > A:\\OUT.TXT", *errorlevel_lines("RC.TXT"),
             "A:\\SCRDUMP.COM > A:\\SCREEN.TXT", "ECHO done> A:\\DONE.TXT", "A:\\POWEROFF.COM"]
    return "".join(l + "\r\n" for l in lines)


def errorlevel_lines(name):
    """Batch lines that write the last program's ERRORLEVEL to A:\\NAME: the
    last IF ERRORLEVEL n that holds, counting up (no shell before DOS 7 has
    %ERRORLEVEL%)."""
    lines = ["SET RC="]
    for i in range(0, 256, 16):
        levels = " ".join(str(n) for n in range(i, i + 16))
        lines.append(f"FOR %%E IN ({levels}) DO IF ERRORLEVEL %%E SET RC=%%E")
    return lines + [f"ECHO %RC%> A:\\{name}"]


def read_screens(path):
    try:
        with open(path, "rb") as f:
            text = f.read().decode("cp437")
    except OSError:
        return []
    screens = []
    current = None
    for row in text.split("\r\n"):
        if row.startswith("<<<SCREEN ") and row.endswith(">>>"):
            current = []
        elif row == "<<<END>>>" and current is not None:
            screens.append(current)
            current = None
        elif current is not None:
            current.append(row)
    return screens
