// Each candidate's line in the start-up files and the memory it needs
// while it loads: a driver's DEVICE= line by its file name (the name DOS
// gave its sub-block), a program's line by the file name of the path in
// its environment; the load size from the file the line names (a driver)
// or the environment's path (a program): an EXE header's load image and
// minimum allocation, else the file's size, and a program's PSP.
#include "dosaccess/dos_file.h"
#include "dosaccess/layout/exe_header.h"
#include "dosaccess/layout/psp.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "plan/plan.h"
#include "plan/plan_lines.h"
#include "plan/plan_state.h"

namespace {

const uint16_t PSP_BYTES = 256;

// The load size of the file at path; 0 when it cannot be read.
uint32_t load_size(const Text<64>& path, bool program) {
    uint16_t handle;
    if (path.empty() || !file_open_read(path, handle)) return 0;
    if (plan_file_read) plan_file_read(path.ch, path.length(), false);
    ExeHeader h = ExeHeader();
    uint16_t got = file_read(handle, &h, sizeof h);
    Registers r = interrupt_call(0x21, 0x4202, handle, 0, 0);
    uint32_t size = carry(r) ? 0 : ((uint32_t)r.dx << 16) | r.ax;
    file_close(handle);
    if (size == 0) return 0;
    uint32_t load = size;
    if (got == sizeof h && (h.signature == EXE_SIGNATURE || h.signature == EXE_SIGNATURE_ALT)) {
        uint32_t image = (uint32_t)h.pages * 512u;
        if (h.last_page_bytes != 0 && image >= 512u) image = image - 512u + h.last_page_bytes;
        uint32_t header = (uint32_t)h.header_paras * 16u;
        image = image > header ? image - header : 0;
        load = image + (uint32_t)h.min_alloc * 16u;
    }
    return program ? load + PSP_BYTES : load;
}

// The path of the program in the environment at env (DOS 3 and later).
Text<64> environment_path(uint16_t env, uint16_t paras) {
    Text<64> p;
    uint32_t limit = (uint32_t)paras * 16u;
    if (limit > 0x7FF0u) limit = 0x7FF0u;
    uint16_t i = 0;
    while (i + 1u < limit && !(peek_byte(env, i) == 0 && peek_byte(env, (uint16_t)(i + 1)) == 0)) ++i;
    for (uint16_t k = (uint16_t)(i + 4); k < limit && peek_byte(env, k) != 0 && p.length() < 64; ++k)
        p.append((char)peek_byte(env, k));
    return p;
}

bool claimed(uint8_t file, uint16_t line) {
    for (uint16_t i = 0; i < plan.candidate_count; ++i)
        if (plan.candidates[i].line == line && plan.candidates[i].file == file) return true;
    return false;
}

bool movable_so_far(const Candidate& c) { return c.verdict == V_NO_LINE; }

// What becomes of a candidate found on a line: a line in a menu block
// or already loading high is left as it is, as is one this DOS cannot load
// high, one with no room for the switch, or one whose file is gone.
Verdict line_verdict(const Candidate& c, const Text<128>& line, bool menu, bool high, bool no_loadhigh) {
    if (menu) return V_MENU_BLOCK;
    if (high) return V_ALREADY_HIGH;
    if (no_loadhigh) return V_NO_LOADHIGH;
    if (line.length() > 100) return V_LONG_LINE;  // file_line keeps up to 128: enough to tell
    if (c.load_bytes == 0) return V_NO_FILE;
    return V_MOVES;
}

void match_driver(Candidate& c) {
    const StartupFile& f = plan.files[0];
    bool in_section = false;
    for (uint16_t i = 1; i <= f.lines; ++i) {
        Text<128> line = file_line(f, i);
        ConfigLine k = split_config_line(line);
        if (k.section) in_section = !k.section_name.equals("COMMON");
        bool device = k.keyword.equals("DEVICE") || k.keyword.equals("DEVICEHIGH") || k.keyword.equals("HIDEVICE");
        if (!device || k.value_at == 0) continue;
        Text<64> path = word_at(line, k.value_at);
        if (!path_name(path).equals(c.name) || claimed(0, i)) continue;
        c.file = 0;
        c.line = i;
        c.load_bytes = load_size(path, false);
        c.verdict = line_verdict(c, line, k.menu || in_section, !k.keyword.equals("DEVICE"), false);
        return;
    }
}

void match_program(Candidate& c) {
    uint16_t psp = (uint16_t)(c.block + 1);
    uint16_t env = peek_word(psp, offsetof(PspHeader, environment_segment));
    Text<64> path = c.env_paras && snapshot.dos_major >= 3 ? environment_path(env, c.env_paras) : Text<64>();
    // The batch file first, then INSTALL= lines of the configuration file.
    for (uint8_t file = 1;; file = 0) {
        const StartupFile& f = plan.files[file];
        bool in_section = false;
        for (uint16_t i = 1; i <= f.lines; ++i) {
            Text<128> line = file_line(f, i);
            Text<64> command;
            bool high = false, menu = false;
            if (file == 1) {
                BatchLine b = split_batch_line(line);
                if (b.command_at == 0) continue;
                command = word_at(line, b.command_at);
                high = b.loadhigh;
            } else {
                ConfigLine k = split_config_line(line);
                if (k.section) in_section = !k.section_name.equals("COMMON");
                bool install = k.keyword.equals("INSTALL") || k.keyword.equals("INSTALLHIGH");
                if (!install || k.value_at == 0) continue;
                command = word_at(line, k.value_at);
                high = k.keyword.equals("INSTALLHIGH");
                menu = k.menu || in_section;
            }
            if (!path_name(command).equals(c.name) || claimed(file, i)) continue;
            c.file = file;
            c.line = i;
            if (path.empty()) path = command;
            c.load_bytes = load_size(path, true);
            c.verdict = line_verdict(c, line, menu, high, file == 0 && plan.syntax != SYNTAX_FREEDOS);
            return;
        }
        if (file == 0) return;
    }
}

}  // namespace

void match_lines() {
    for (uint16_t i = 0; i < plan.candidate_count; ++i) {
        Candidate& c = plan.candidates[i];
        if (!movable_so_far(c)) continue;
        if (c.kind == KIND_DRIVER)
            match_driver(c);
        else
            match_program(c);
        if (c.line != 0 && plan.syntax == SYNTAX_NONE) c.verdict = V_NO_LOADHIGH;
    }
}
