// The start-up files the running DOS read, found as it finds them: on the
// boot drive (INT 21h AX=3305h; before DOS 4, which cannot say, C: when
// the BIOS found a fixed disk and A: when it found none), FreeDOS
// reading FDCONFIG.SYS before CONFIG.SYS; the batch file the SHELL= line
// names with /P=, else AUTOEXEC.BAT. Each is read whole into the plan's
// block (at most PLAN_FILE_BYTES; a longer file is not edited), and its
// lines are read back from there one at a time, CR and LF taken off.
#include "dosaccess/dos_file.h"
#include "dosaccess/inquiry/info_services.h"
#include "dosaccess/layout/bios_data_area.h"
#include "dosaccess/layout/psp.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "plan/plan.h"
#include "plan/plan_lines.h"
#include "plan/plan_state.h"

namespace {

Text<64> root_path(const char* name) {
    Text<64> p;
    p.append(plan.boot_drive);
    p += ":\\";
    p += name;
    return p;
}

bool exists(const Text<64>& path) {
    uint16_t attributes;
    return file_attributes(path, attributes);
}

// The name with its extension replaced by NEW.
Text<64> new_name(const Text<64>& path) {
    Text<64> n;
    uint16_t dot = 0;
    for (uint16_t i = 0; i < path.length(); ++i) {
        if (path.ch[i] == '\\') dot = 0;
        if (path.ch[i] == '.') dot = (uint16_t)(i + 1);
    }
    n = dot ? path.range1<64>(1, dot) : path;
    if (!dot) n += '.';
    n += "NEW";
    return n;
}

// The batch file a SHELL= line names with /P=path.
Text<64> shell_batch(const StartupFile& config) {
    for (uint16_t i = 1; i <= config.lines; ++i) {
        Text<128> line = file_line(config, i);
        ConfigLine c = split_config_line(line);
        if (!c.keyword.equals("SHELL") && !c.keyword.equals("SHELLHIGH")) continue;
        Text<128> up = line;
        up.upper();
        uint16_t at = up.find1("/P=");
        if (at == 0) continue;
        Text<64> path;
        for (uint16_t k = (uint16_t)(at + 3); k <= up.length() && up.at1(k) != ' ' && up.at1(k) != '\t'; ++k)
            path.append(up.at1(k));
        return path;
    }
    return Text<64>();
}

}  // namespace

void find_startup_files() {
    // A DOS without a fixed disk started from the diskette in A:; reading
    // C: there would stop at DOS's "Abort, Retry, Ignore?" where DOS keeps
    // a drive C: with no disk behind it.
    plan.boot_drive = peek_byte(BDA_SEGMENT, offsetof(BiosDataArea, fixed_disks)) ? 'C' : 'A';
    if (snapshot.dos_major >= 4) {
        Registers r = interrupt_call(0x21, 0x3305);
        uint8_t d = (uint8_t)(r.dx & 0xFF);
        if (d >= 1 && d <= 26) plan.boot_drive = (char)('A' + d - 1);
    }
    StartupFile& config = plan.files[0];
    StartupFile& batch = plan.files[1];
    config.path = root_path("CONFIG.SYS");
    if (plan_dos_oem() == OEM_FREEDOS && exists(root_path("FDCONFIG.SYS"))) config.path = root_path("FDCONFIG.SYS");
    config.new_path = new_name(config.path);
    read_startup_file(config);
    batch.path = config.read ? shell_batch(config) : Text<64>();
    if (batch.path.empty()) batch.path = root_path("AUTOEXEC.BAT");
    batch.new_path = new_name(batch.path);
    read_startup_file(batch);
}

bool read_startup_file(StartupFile& f) {
    f.read = false;
    f.bytes = 0;
    f.lines = 0;
    uint16_t handle;
    if (plan.work_seg == 0 || !file_open_read(f.path, handle)) return false;
    if (plan_file_read) plan_file_read(f.path.ch, f.path.length(), true);
    char piece[128];
    bool whole = true;
    for (;;) {
        uint16_t n = file_read(handle, piece, sizeof piece);
        if (n == 0) break;
        if (f.bytes + n > PLAN_FILE_BYTES) {
            whole = false;
            break;
        }
        poke_block(f.seg, f.bytes, piece, n);
        f.bytes = (uint16_t)(f.bytes + n);
    }
    file_close(handle);
    if (!whole) return false;
    // A Ctrl-Z ends the text.
    for (uint16_t i = 0; i < f.bytes; ++i)
        if (peek_byte(f.seg, i) == 0x1A) f.bytes = i;
    uint16_t lines = 0;
    for (uint16_t i = 0; i < f.bytes; ++i)
        if (peek_byte(f.seg, i) == '\n' || i + 1u == f.bytes) ++lines;
    f.lines = lines;
    f.read = true;
    return true;
}

Text<128> file_line(const StartupFile& f, uint16_t line) {
    Text<128> t;
    uint16_t n = 1;
    for (uint16_t i = 0; i < f.bytes; ++i) {
        uint8_t b = peek_byte(f.seg, i);
        if (b == '\n') {
            if (n == line) break;
            ++n;
            continue;
        }
        if (n == line && b != '\r') t.append((char)b);
    }
    return t;
}

