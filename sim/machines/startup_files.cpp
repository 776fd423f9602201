// The start-up files of the demo machines and the files of the programs
// and drivers they load, so that the upper memory plan reads on each what
// it reads on a real PC: the lines that loaded what is resident, and the
// load sizes from the files (an EXE header's image, a file's size).
#include <map>

#include "sim/machines/machine_kit.h"
#include "sim/sim.h"

namespace machines {

namespace {

// Gives a demo machine its start-up files and the files of programs that they load. A constant
// table, keyed by machine name, holds the DOS path and text of the configuration and batch files,
// and a list of program paths with load sizes in bytes. add_startup_files looks the name up, turns
// the texts into DOS lines and the sizes into program files, and hands the results to
// sim::add_machine_file. The table is never changed after it is built, so one machine's files
// cannot affect another's.
struct MachineFiles {
    const char* config_name;
    const char* config;
    const char* batch_name;
    const char* batch;
    // May be empty, as for freedos and dosbox. A program that the texts load needs no entry: qemm
    // lists only SMARTDRV, though its batch file also loads MOUSE.
    std::vector<std::pair<const char*, uint32_t>> programs;
};

const std::map<std::string, MachineFiles>& all_files() {
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid. The entries are filled by position and must follow the field order of MachineFiles.
    // Their lines end in a bare line feed.
    static const std::map<std::string, MachineFiles> files = {
        {"at386",
         {"C:\\CONFIG.SYS",
          "DEVICE=C:\\DOS\\HIMEM.SYS\nDEVICE=C:\\DOS\\EMM386.EXE RAM\nDOS=HIGH,UMB\n"
          "DEVICEHIGH=C:\\DOS\\SETVER.EXE\nDEVICEHIGH=C:\\DOS\\ANSI.SYS\nFILES=40\nFCBS=4\nBUFFERS=20,8\n"
          "LASTDRIVE=E\nSTACKS=9,256\nSHELL=C:\\COMMAND.COM C:\\ /E:512 /P\n",
          "C:\\AUTOEXEC.BAT",
          "@ECHO OFF\nPROMPT $P$G\nPATH C:\\DOS;C:\\UTIL\nSET QUARN=C:\\HELP\nC:\\DOS\\SMARTDRV.EXE /X\n"
          "C:\\DOS\\PRINT.EXE /D:LPT1\nC:\\UTIL\\CLIPSAVE.COM\nLH C:\\DOS\\MOUSE.COM\nLH C:\\DOS\\DOSKEY.COM /INSERT\n"
          "LH C:\\DOS\\KEYB.COM GR,,C:\\DOS\\KEYBOARD.SYS\n",
          {{"C:\\DOS\\SMARTDRV.EXE", 42000}, {"C:\\DOS\\PRINT.EXE", 15000}, {"C:\\UTIL\\CLIPSAVE.COM", 4000},
           {"C:\\DOS\\MOUSE.COM", 9500}, {"C:\\DOS\\DOSKEY.COM", 5900}, {"C:\\DOS\\KEYB.COM", 14900}}}},
        {"windows",
         {"C:\\CONFIG.SYS",
          "DEVICE=C:\\DOS\\HIMEM.SYS\nDEVICE=C:\\DOS\\EMM386.EXE NOEMS\nDOS=HIGH,UMB\nFILES=40\nBUFFERS=30\n"
          "LASTDRIVE=F\nSHELL=C:\\COMMAND.COM C:\\ /E:512 /P\n",
          "C:\\AUTOEXEC.BAT",
          "@ECHO OFF\nPATH C:\\WINDOWS;C:\\DOS\nSET QUARN=C:\\HELP\nC:\\DOS\\SMARTDRV.EXE 2048 1024\n"
          "LH C:\\DOS\\MOUSE.COM\nLH C:\\DOS\\DOSKEY.COM\nLH C:\\DOS\\MSCDEX.EXE /D:CD001\nWIN\n",
          {{"C:\\DOS\\SMARTDRV.EXE", 42000}, {"C:\\DOS\\MOUSE.COM", 9500}, {"C:\\DOS\\DOSKEY.COM", 5900},
           {"C:\\DOS\\MSCDEX.EXE", 25000}}}},
        {"qemm",
         {"C:\\CONFIG.SYS",
          "DEVICE=C:\\QEMM\\QEMM386.SYS RAM\nFILES=30\nBUFFERS=20\nSHELL=C:\\COMMAND.COM C:\\ /E:512 /P\n",
          "C:\\AUTOEXEC.BAT",
          "@ECHO OFF\nSET QUARN=C:\\HELP\nC:\\DOS\\SMARTDRV.EXE\nC:\\QEMM\\LOADHI C:\\DOS\\MOUSE.COM\n"
          "C:\\QEMM\\LOADHI C:\\DOS\\DOSKEY.COM\nC:\\QEMM\\LOADHI C:\\DOS\\SHARE.EXE /L:40\n",
          {{"C:\\DOS\\SMARTDRV.EXE", 42000}}}},
        {"freedos",
         {"C:\\FDCONFIG.SYS",
          "DEVICE=C:\\FDOS\\BIN\\JEMMEX.EXE NOEMS\nDOS=HIGH,UMB\nFILES=20\nBUFFERS=20\n"
          "SHELL=C:\\FDOS\\BIN\\COMMAND.COM C:\\FDOS\\BIN /E:1024 /P=C:\\FDAUTO.BAT\n",
          "C:\\FDAUTO.BAT", "@ECHO OFF\nSET DOSDIR=C:\\FDOS\nSET QUARN=C:\\HELP\nSET PATH=%DOSDIR%\\BIN\n", {}}},
        {"dosbox",
         {"C:\\CONFIG.SYS", "FILES=127\n", "C:\\AUTOEXEC.BAT", "@ECHO OFF\nSET QUARN=C:\\HELP\n", {}}},
        {"at-dos5",
         {"C:\\CONFIG.SYS", "DEVICE=C:\\DOS\\HIMEM.SYS\nDOS=HIGH\nFILES=30\nBUFFERS=20\n", "C:\\AUTOEXEC.BAT",
          "@ECHO OFF\nPATH C:\\DOS\nSET QUARN=C:\\HELP\nC:\\DOS\\DOSKEY.COM\nC:\\DOS\\MOUSE.COM\n"
          "C:\\UTIL\\SNAPSHOT.COM /K:F12\n",
          {{"C:\\DOS\\DOSKEY.COM", 5900}, {"C:\\DOS\\MOUSE.COM", 9800}, {"C:\\UTIL\\SNAPSHOT.COM", 2600}}}},
        {"xt",
         {"C:\\CONFIG.SYS", "FILES=20\nBUFFERS=15\n", "C:\\AUTOEXEC.BAT",
          "ECHO OFF\nPATH C:\\DOS\nSET QUARN=C:\\HELP\nC:\\DOS\\PRINT.COM /D:LPT1\nC:\\DOS\\APPEND.EXE C:\\DOS\n"
          "C:\\DOS\\GRAPHICS.COM\nC:\\MOUSE\\MOUSE.COM\n",
          {{"C:\\DOS\\PRINT.COM", 6500}}}},
    };
    return files;
}

// Puts a carriage return before each line feed, so two lines "A" and "B" grow from 4 bytes to 6.
// Text that already holds CR LF would get a second carriage return.
std::string crlf(const std::string& lines) {
    std::string out;
    for (char c : lines) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

void add_text_file(const std::string& dos_path, const std::string& lines) {
    sim::add_machine_file(dos_path, crlf(lines));
}

void add_program_file(const std::string& dos_path, uint32_t load_bytes) {
    // The length test comes first because size() - 4 would wrap round on a shorter path and make
    // substr throw. The comparison is case-sensitive: a path ending in ".exe" counts as a plain
    // file.
    bool exe = dos_path.size() > 4 && dos_path.substr(dos_path.size() - 4) == ".EXE";
    // An EXE is made 32 bytes longer than what it loads, so SMARTDRV.EXE with 42000 becomes a file
    // of 42032 bytes; a COM file's size is its load size.
    sim::add_machine_file(dos_path, exe ? sim::program_file_bytes(load_bytes + 32, true, load_bytes, 0)
                                        : sim::program_file_bytes(load_bytes, false));
}

void add_startup_files(const std::string& machine) {
    auto it = all_files().find(machine);
    // A machine without an entry gets no files, and this is not an error.
    if (it == all_files().end()) return;
    const MachineFiles& f = it->second;
    add_text_file(f.config_name, f.config);
    add_text_file(f.batch_name, f.batch);
    for (const auto& p : f.programs) add_program_file(p.first, p.second);
}

}  // namespace machines
