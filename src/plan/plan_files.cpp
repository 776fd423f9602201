// The lines the plan changes and the .NEW files: a driver's DEVICE= becomes
// DEVICEHIGH= (with /L:n where this DOS has regions), FreeDOS's INSTALL=
// becomes INSTALLHIGH=, a program's line gets LH (with /L:n where the DOS
// has regions), an '@' in front staying in front. Every other line is
// written as it was; lines end with CR LF.
#include "dosaccess/dos_file.h"
#include "plan/plan_lines.h"
#include "plan/plan_state.h"
#include "report/format.h"

namespace {

const Candidate* mover_of(uint8_t file, uint16_t line) {
    for (uint16_t i = 0; i < plan.candidate_count; ++i) {
        const Candidate& c = plan.candidates[i];
        if (c.region && c.file == file && c.line == line) return &c;
    }
    return nullptr;
}

void region_switch(Text<128>& t, const Candidate& c) {
    t += "/L:";
    t += dec_text(c.region);
}

}  // namespace

bool edited_line(uint8_t file, uint16_t line, Text<128>& text) {
    const StartupFile& f = plan.files[file];
    text = file_line(f, line);
    const Candidate* c = mover_of(file, line);
    if (!c) return false;
    Text<128> old = text;
    Text<128> t;
    if (file == 0) {
        ConfigLine k = split_config_line(old);
        if (k.keyword.equals("INSTALL")) {
            t = "INSTALLHIGH=";
        } else if (plan.syntax == SYNTAX_REGIONS) {
            t = "DEVICEHIGH ";
            region_switch(t, *c);
            t += '=';
        } else {
            t = "DEVICEHIGH=";
        }
        t += old.range1<128>(k.value_at, old.length());
    } else {
        BatchLine b = split_batch_line(old);
        if (b.at_sign) t = "@";
        t += "LH ";
        if (plan.syntax != SYNTAX_PLAIN) {
            region_switch(t, *c);
            t += ' ';
        }
        t += old.range1<128>(b.command_at, old.length());
    }
    text = t;
    return true;
}

bool write_new_file(const StartupFile& f, uint8_t file) {
    uint16_t handle;
    if (!file_create(f.new_path.ch, f.new_path.length(), handle)) return false;
    bool ok = true;
    for (uint16_t i = 1; i <= f.lines && ok; ++i) {
        Text<128> line;
        edited_line(file, i, line);
        ok = file_write(handle, line.ch, line.length()) && file_write(handle, "\r\n", 2);
    }
    return file_close(handle) && ok;
}
