/*
 * Ties each machine name to its description and its build function, and answers lookups from that
 * one table. Selection by name and the default both read the same list, so an added entry is
 * selectable at once. Nothing is built here: the caller gets an entry and calls its build pointer.
 */
#include "sim/machines/machines.h"

#include "sim/machines/builds.h"

namespace machines {

const std::vector<MachineEntry>& all_machines() {
    // Made on the first call and kept until the process ends, so entry pointers and references
    // handed out below stay valid. Order matters: default_machine() takes the first entry.
    static const std::vector<MachineEntry> list = {
        {"at386", "386, 8 MB, VGA, DOS 6.22: HIMEM, EMM386, DOS=HIGH,UMB, programs loaded high",
         build_at386},
        {"xt", "PC XT (machine id FEh), 8088, CGA, 640 KB, no extended memory, DOS 3.30", build_xt},
        {"pc", "IBM PC (machine id FFh), 8088, monochrome adapter, 512 KB, DOS 2.11", build_pc},
        {"at-dos4", "286 AT, EGA, 1 MB extended memory, DOS 4.01 with SHARE", build_at_dos4},
        {"at-dos400", "286 AT, EGA, DOS 4.00: 30 disk buffers in six hash chains", build_at_dos400},
        {"at-dos5", "286 AT, VGA, DOS 5.0 in the HMA, no upper memory", build_at_dos5},
        {"qemm", "386, VGA, DOS 6.22, upper memory from a QEMM-like manager that names it",
         build_qemm},
        {"windows", "a DOS box of MS-Windows 3.1 in enhanced mode on a 486, DOS 6.22, CD-ROM, network, SUBST",
         build_windows},
        {"damaged", "DOS 5.0 with a damaged MCB chain, a looping device driver chain, a drive that fails",
         build_damaged},
        {"freedos", "486, FreeDOS 1.4's kernel (7.10, start QUARN with /V) in the HMA: no FCB table, buffers in "
                    "the HMA, a memory manager's code at CD00h, linked upper memory",
         build_freedos},
        {"dosbox", "DOSBox-like DOS 5.00: a file table over the first MCB, EMS with no device in the chain, "
                   "a free upper block at D000h",
         build_dosbox},
    };
    return list;
}

// Compares the whole text, case included: "xt" is found, "XT" gives nullptr.
const MachineEntry* find_machine(const std::string& name) {
    for (const MachineEntry& m : all_machines())
        if (name == m.name) return &m;
    return nullptr;
}

const MachineEntry& default_machine() { return all_machines().front(); }

}  // namespace machines
