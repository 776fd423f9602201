/*
 * Starts the simulated machine from a snapshot file, makes a new snapshot by running the program
 * with /W, and compares two snapshots through the reports the program writes on each. A run first
 * builds or loads the machine, then sets the command tail, the current folder and the keys, and
 * only then calls sim::run. Files the program writes land in a TempFolder and must be read or
 * copied before it goes out of scope. Failures are told on standard error and returned as false or
 * 2.
 */
#include "host/snapshot_commands.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "frame/program.h"
#include "host/snapshot_diff.h"
#include "sim/builder.h"
#include "sim/sim.h"
#include "sim/snapshot/snapshot_machine.h"

namespace host {

namespace {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed again.
struct TempFolder {
    std::string path;
    // mkdtemp fills in the X's in place, so pattern holds the real name afterwards. If it fails,
    // path stays empty and the destructor removes nothing.
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "quarn-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempFolder() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, not
// an error.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The other registers are zero; free_memory_of uses the result to look up a recorded call by its
// function number.
Registers function(uint16_t ax) {
    Registers r = {};
    r.ax = ax;
    return r;
}

// What the reader tells on the way (a FIFO waits for its writer, a chunk
// skipped) goes to standard error.
void say(const std::string& note) {
    fprintf(stderr, "quarn: %s\n", note.c_str());
    fflush(stderr);
}

// The free memory the managers reported while the snapshot was taken.
void free_memory_of(const snapshot::Snapshot& s, SnapshotReports& out) {
    const FarPtr none = far_ptr(0, 0);
    // A multiplex call nobody answers returns with its registers unchanged, so BX is taken as a
    // size only when BX or DI differs from what went in.
    if (const RecordedCall* c = snapshot::find_call(s, RECORD_INT, 0x2F, none, function(0x4A01)))
        if (c->out.bx != c->in.bx || c->out.di != c->in.di) out.hma_free_bytes = c->out.bx;
    const RecordedCall* check = snapshot::find_call(s, RECORD_INT, 0x2F, none, function(0x4300));
    // The XMS driver is reached in steps: 4300h answers AL = 80h when it is present, 4310h gives
    // its entry point in ES:BX, and the free memory is the recorded far call to that address with
    // AH = 08h.
    const RecordedCall* entry = snapshot::find_call(s, RECORD_INT, 0x2F, none, function(0x4310));
    if (check && lo(check->out.ax) == 0x80 && entry)
        if (const RecordedCall* c =
                snapshot::find_call(s, RECORD_FAR, 0, far_ptr(entry->out.es, entry->out.bx), function(0x0800))) {
            out.xms_largest_kb = c->out.ax;
            out.xms_free_kb = c->out.dx;
        }
    // AH = 0 is success for the expanded memory manager; otherwise the page counts keep their
    // defaults.
    if (const RecordedCall* c = snapshot::find_call(s, RECORD_INT, 0x67, none, function(0x4200)))
        if (hi(c->out.ax) == 0) {
            out.ems_free_pages = c->out.bx;
            out.ems_total_pages = c->out.dx;
        }
}

// The key script of the reports a comparison reads: Select All, then
// Resident Software with the adapter segment, interrupts and drivers, then
// interrupts and drivers alone, each to its own list file, then Exit.
const char* const DIFF_KEYS = "aFALL\r\r" "etidFRESIDENT\r\r" "idFALONE\r\r" "x";

// Fills out only after a complete run, so on false its contents are not to be used.
bool reports_of(const std::string& path, SnapshotReports& out) {
    snapshot::Snapshot s;
    std::string error;
    if (!snapshot::load(path, s, error, say)) {
        fprintf(stderr, "quarn: %s\n", error.c_str());
        return false;
    }
    TempFolder folder;
    snapshot::start_machine(s);
    sim::set_command_tail(sim::dos().current_psp, "");
    sim::set_current_folder(folder.path);
    sim::redirect_keys(DIFF_KEYS);
    int code = sim::run(program_main);
    // The script's last key chooses Exit, so another code means the run did not end as scripted
    // and the lists may be incomplete.
    if (code != EXIT_NORMAL) {
        fprintf(stderr, "quarn: %s: the program ended with exit code %d on this snapshot\n", path.c_str(), code);
        return false;
    }
    // These names are the ones typed in DIFF_KEYS with .LST added; change both together.
    out.all = list_file_report_lines(read_all(folder.path + "/ALL.LST"));
    out.resident = list_file_report_lines(read_all(folder.path + "/RESIDENT.LST"));
    out.alone = list_file_report_lines(read_all(folder.path + "/ALONE.LST"));
    free_memory_of(s, out);
    return true;
}

}  // namespace

// info may be null. It is filled before the machine starts, and not at all when loading fails.
bool start_snapshot_machine(const std::string& path, SnapshotInfo* info) {
    snapshot::Snapshot s;
    std::string error;
    if (!snapshot::load(path, s, error, say)) {
        fprintf(stderr, "quarn: %s\n", error.c_str());
        return false;
    }
    if (info) *info = s.info;
    snapshot::start_machine(s);
    const snapshot::CaptureBlocks c = snapshot::capture_blocks(s);
    if (c.count > 0)
        fprintf(stderr, "quarn: %s: the capture's own %u blocks (%u bytes) are shown as free memory\n", path.c_str(),
                (unsigned)c.count, (unsigned)c.bytes);
    return true;
}

int save_snapshot_command(const machines::MachineEntry& machine, const Options& opt) {
    TempFolder folder;
    if (folder.path.empty()) {
        fprintf(stderr, "quarn: no temporary folder for the snapshot\n");
        return 2;
    }
    machine.build();
    std::vector<std::string> args = opt.dos_arguments;
    // Added to a copy, after the user's own switches, so opt stays unchanged.
    args.push_back("/W");
    sim::set_command_tail(sim::dos().current_psp, command_tail(args));
    sim::set_current_folder(folder.path);
    sim::redirect_keys("");
    int code = sim::run(program_main);
    std::string made = folder.path + "/QUARN.SNP";
    std::error_code ec;
    // Exit code 0 alone is not enough: the file must exist as well before it is copied.
    if (code != 0 || !fs::exists(made)) {
        fprintf(stderr, "quarn: the capture failed: %s", sim::standard_output().c_str());
        return 2;
    }
    // A copy also works when the target is on another file system, where a rename would fail. An
    // existing target is replaced.
    fs::copy_file(made, opt.save_snapshot, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        fprintf(stderr, "quarn: cannot write %s: %s\n", opt.save_snapshot.c_str(), ec.message().c_str());
        return 2;
    }
    printf("%s written, %ju bytes\n", opt.save_snapshot.c_str(), (uintmax_t)fs::file_size(opt.save_snapshot));
    return 0;
}

// Returns 0 for no differences, 1 for some and 2 for trouble. If the first snapshot fails, the
// second is not run, and no differences are printed unless both succeed.
int diff_command(const std::string& a, const std::string& b) {
    SnapshotReports ra, rb;
    if (!reports_of(a, ra) || !reports_of(b, rb)) return 2;
    std::vector<std::string> lines = diff_reports(ra, rb);
    for (const std::string& l : lines) printf("%s\n", l.c_str());
    return lines.empty() ? 0 : 1;
}

}  // namespace host
