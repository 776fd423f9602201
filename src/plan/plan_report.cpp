// UPPER MEMORY PLAN: the regions of upper memory and their free blocks,
// each candidate with its sizes and what the plan does with it, the lines
// changed in the start-up files, what the set-up plainly lacks (proposed,
// not written: the figures do not count it), and the two figures the next
// start should show. No plan is better than a wrong one: a candidate whose
// line or sizes are not known stays as it is, and counts as staying.
#include "plan/plan.h"
#include "dosaccess/inquiry/info_services.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "memmap/memory_tally.h"
#include "plan/plan_lines.h"
#include "plan/plan_state.h"
#include "report/facts.h"
#include "report/format.h"
#include "report/screen_array.h"

// DOS's version call (INT 21h, AH=30h) with AL=0 returns the maker's number in BH, hence the high
// byte of BX. The code stands outside the unnamed namespace, so other units can link to it.
uint8_t plan_dos_oem() { return hi(interrupt_call(0x21, 0x3000).bx); }

namespace {

const uint8_t OEM_MICROSOFT = 0xFF;
const uint8_t OEM_IBM = 0x00;
// One work block holds both start-up files: 2 * 8192 / 16 = 1024 paragraphs, of which each file
// gets half, 512 paragraphs or 8192 bytes.
const uint16_t WORK_PARAS = (uint16_t)(2u * PLAN_FILE_BYTES / 16u);

const char* verdict_text(Verdict v) {
    switch (v) {
    // The text ends in a blank because candidate_lines appends the region number; it does so for
    // V_MOVES alone, so the other texts are complete as they stand.
    case V_MOVES: return "moves to region ";
    case V_NO_ROOM: return "stays: no room left beside the movers";
    case V_TOO_BIG: return "stays: larger than any free upper block";
    case V_SHELL: return "stays: the command interpreter";
    case V_MANAGER: return "stays: a memory manager";
    case V_CURRENT: return "stays: this program";
    case V_NO_LINE: return "stays: no start-up line loads it";
    case V_MENU_BLOCK: return "stays: in a menu block, left as it is";
    case V_NO_FILE: return "stays: no file to read its load size";
    case V_MORE_BLOCKS: return "stays: holds more blocks than its own";
    case V_ALREADY_HIGH: return "stays: LH or DEVICEHIGH found no room";
    case V_NO_LOADHIGH: return "stays: this DOS cannot load it high";
    case V_LONG_LINE: return "stays: its line is too long to be edited";
    case V_NO_UPPER: return "stays: no upper memory blocks";
    }
    // Reached only by a value outside the cases above; the switch has no default, so a new verdict
    // needs its own case here and in verdict_key, or its decision comes out empty.
    return "";
}

// The decision as a fixed word for the facts. Unlike the screen text it carries no region, which
// candidate_lines gives as a fact of its own.
const char* verdict_key(Verdict v) {
    switch (v) {
    case V_MOVES: return "moves";
    case V_NO_ROOM: return "no_room";
    case V_TOO_BIG: return "too_big";
    case V_SHELL: return "shell";
    case V_MANAGER: return "memory_manager";
    case V_CURRENT: return "this_program";
    case V_NO_LINE: return "no_line";
    case V_MENU_BLOCK: return "menu_block";
    case V_NO_FILE: return "file_not_read";
    case V_MORE_BLOCKS: return "more_blocks";
    case V_ALREADY_HIGH: return "loaded_high_already";
    case V_NO_LOADHIGH: return "dos_cannot_load_high";
    case V_LONG_LINE: return "line_too_long";
    case V_NO_UPPER: return "no_upper_memory";
    }
    return "";
}

// DOSBox's BIOS names itself at F000:E061. Its DOS reads no CONFIG.SYS,
// and its LH puts a program's environment into upper memory but the
// program itself into conventional memory (measured with DOSBox 0.74): a
// plan there would be wrong.
bool dosbox_bios() {
    const char sign[] = "DOSBox FakeBIOS";
    // Compares the 15 characters before the closing zero and stops at the first that differs, so
    // whatever follows the name in the ROM does not matter.
    for (uint16_t i = 0; sign[i] != 0; ++i)
        if (peek_byte(0xF000, (uint16_t)(0xE061 + i)) != (uint8_t)sign[i]) return false;
    return true;
}

// The DOSes whose LH and DEVICEHIGH the plan knows: Microsoft's and IBM's
// (regions from DOS 6 on), and FreeDOS's. Another maker's (DR-DOS's
// HILOAD and HIDEVICE, say) gets no plan.
LoadHighSyntax syntax_of_dos() {
    // Both flags are stored in plan and not just used here, because report_upper_plan explains
    // them to the user later. The function must therefore run after plan_reset, which builds a new
    // PlanState over the old one.
    plan.dosbox = dosbox_bios();
    uint8_t oem = plan_dos_oem();
    plan.unknown_dos = oem != OEM_MICROSOFT && oem != OEM_IBM && oem != OEM_FREEDOS;
    // SYNTAX_NONE does not stop the plan: candidates are still gathered and listed, but
    // match_lines gives each one whose line it finds V_NO_LOADHIGH.
    if (snapshot.dos_major < 5 || plan.dosbox || plan.unknown_dos) return SYNTAX_NONE;
    // Tested before the version, so a FreeDOS that reports version 5 gets its own syntax and not
    // SYNTAX_PLAIN.
    if (oem == OEM_FREEDOS) return SYNTAX_FREEDOS;
    if (snapshot.dos_major == 5) return SYNTAX_PLAIN;
    return SYNTAX_REGIONS;
}

void heading(const char* text) {
    out_line = text;
    emit_line();
}

void region_lines() {
    // gather_regions leaves the count at 0 both when there is no upper chain and when the chain is
    // not DOS's; upper_not_dos tells the two apart.
    if (plan.region_count == 0) {
        out_line = plan.upper_not_dos ? "Upper memory is its manager's, not DOS's (no DOS=UMB): LH cannot use it."
                                      : "No upper memory blocks are linked to DOS's chain: nothing can be loaded high.";
        emit_line();
        return;
    }
    heading("REGION  START  END        FREE   LARGEST");
    for (uint16_t r = 0; r < plan.region_count; ++r) {
        const Region& g = plan.regions[r];
        // Regions count from 1 here, as in the free blocks gather_regions records, so this number
        // can be compared with the one after "moves to region".
        out_line = dec_right((uint32_t)(r + 1), 6);
        out_line += "  ";
        out_line += hex_word(g.start);
        out_line += "   ";
        out_line += hex_word(g.end);
        // Sizes are kept in paragraphs and shown in bytes. The cast comes before the
        // multiplication because 4096 paragraphs are already 65536 bytes, one more than 16 bits
        // hold.
        out_line += dec_right((uint32_t)g.free_paras * 16u, 12);
        out_line += dec_right((uint32_t)g.largest_paras * 16u, 10);
        emit_line();
        if (facts_wanted()) {
            fact_item("plan_regions");
            fact_number("region", (uint32_t)(r + 1));
            fact_hex("start", g.start);
            fact_hex("end", g.end);
            fact_number("free", (uint32_t)g.free_paras * 16u);
            fact_number("largest", (uint32_t)g.largest_paras * 16u);
            fact_end();
        }
    }
}

void candidate_lines() {
    emit_blank();
    heading("NAME      KIND     RESIDENT     LOAD  DECISION");
    heading("--------  -------  --------  -------  --------------------------------------");
    for (uint16_t i = 0; i < plan.candidate_count; ++i) {
        const Candidate& c = plan.candidates[i];
        // A block can be without a name, for instance a program under DOS 3 whose environment gave
        // none. The screen then shows "?", while the fact below keeps the empty name.
        out_line = c.name.empty() ? Text8("?") : c.name;
        out_line.pad_to(10);
        out_line += c.kind == KIND_DRIVER ? "driver " : "program";
        out_line += dec_right((uint32_t)c.resident_paras * 16u, 10);
        // A load size of 0 means that no line was matched or that the file could not be read. The
        // column is filled with nine blanks so that the decision stays aligned; the fact gives the
        // 0 itself.
        if (c.load_bytes)
            out_line += dec_right(c.load_bytes, 9);
        else
            out_line += spaces(9);
        out_line += "  ";
        out_line += verdict_text(c.verdict);
        if (c.verdict == V_MOVES) out_line += dec_text(c.region);
        emit_line();
        if (facts_wanted()) {
            fact_item("plan_candidates");
            fact_text("name", c.name);
            fact_text("kind", c.kind == KIND_DRIVER ? "driver" : "program");
            fact_hex("block", c.block);
            fact_number("resident", (uint32_t)c.resident_paras * 16u);
            fact_number("load", c.load_bytes);
            fact_text("decision", verdict_key(c.verdict));
            fact_number("region", c.region);
            fact_number("line", c.line);
            fact_text("file", c.line ? (c.file == 0 ? "config" : "batch") : "");
            fact_end();
        }
    }
    // Set by add_candidate when the table is full. The programs and drivers left out have no row
    // above and no part in the plan.
    if (plan.candidates_dropped) heading("(more programs and drivers than the plan holds: the rest stay)");
}

// Shows the changes to one file, 0 for the configuration file and 1 for the batch file, and writes
// nothing to disk. write_files only chooses the wording of the heading; the writing follows in
// report_upper_plan.
void change_lines(uint8_t file, bool write_files) {
    const StartupFile& f = plan.files[file];
    if (f.path.empty()) return;
    emit_blank();
    if (!f.read) {
        out_line = f.path;
        out_line += " cannot be read: none of its lines is changed";
        emit_line();
        return;
    }
    out_line = f.path;
    out_line += write_files ? " -> " : " (QUARN /P writes ";
    out_line += f.new_path;
    if (!write_files) out_line += ')';
    emit_line();
    bool any = false;
    for (uint16_t i = 1; i <= f.lines; ++i) {
        Text<128> now;
        if (!edited_line(file, i, now)) continue;
        any = true;
        // The old line is fetched only once edited_line has reported a change. The pair shares one
        // line number, the old text marked "-" and the new one "+".
        Text<128> was = file_line(f, i);
        out_line = dec_right(i, 5);
        out_line += " - ";
        out_line += was;
        emit_line();
        out_line = dec_right(i, 5);
        out_line += " + ";
        out_line += now;
        emit_line();
        if (facts_wanted()) {
            fact_item("plan_changes");
            fact_text("file", f.path);
            fact_number("line", i);
            fact_text("old", was);
            fact_text("new", now);
            fact_end();
        }
    }
    if (!any) heading("      (no line changed)");
}

// The HMA exists (the XMS driver says so) and DOS does not run in it.
bool hma_unused() {
    XmsInfo xms;
    TrueVersion v;
    // The order matters: xms is looked at only after xms_info has succeeded. If either inquiry
    // fails the answer is false, so DOS=HIGH is not proposed on a guess.
    if (!xms_info(xms) || !xms.hma_exists || !true_version(v)) return false;
    // Bit 4 of the flags is set when DOS runs in the HMA.
    return (v.flags & 0x10) == 0;
}

// What the set-up plainly lacks: DOS=UMB while the configuration loads a
// provider of upper memory and none is linked, DOS=HIGH while the HMA is
// there and DOS does not use it. Proposed only.
void proposals() {
    // Needs the region count from gather_regions and the text of the configuration file, so it
    // runs after the first and before the work block is freed.
    const StartupFile& f = plan.files[0];
    if (!f.read || snapshot.dos_major < 5) return;
    bool umb = false, high = false, provider = false;
    for (uint16_t i = 1; i <= f.lines; ++i) {
        Text<128> line = file_line(f, i);
        ConfigLine k = split_config_line(line);
        // The search runs on an upper-case copy of the whole line, so "dos=high,umb" sets both
        // flags, as do two separate DOS= lines.
        Text<128> up = line;
        up.upper();
        if (k.keyword.equals("DOS")) {
            if (up.contains("UMB")) umb = true;
            if (up.contains("HIGH")) high = true;
        }
        // The prefix test takes in DEVICEHIGH as well as DEVICE.
        if (k.keyword.starts_with("DEVICE") && (up.contains("EMM386") || up.contains("JEMM") || up.contains("QEMM") ||
                                                 up.contains("UMBPCI")))
            provider = true;
    }
    // All three conditions are needed: with a region already linked, DOS has upper memory and
    // there is nothing to propose.
    if (!umb && provider && plan.region_count == 0) {
        emit_blank();
        heading("Proposed, not written: DOS=UMB (a provider of upper memory is loaded, but DOS");
        heading("  does not link its blocks; run QUARN /P again after a start with it).");
    }
    if (!high && hma_unused()) {
        emit_blank();
        heading("Proposed, not written: DOS=HIGH (the HMA is free); the figures do not count it.");
    }
}

// Both figures grow by the same amount, which counts the freed memory as joining the largest free
// block: 1000 paragraphs freed add 16000 bytes to each.
void prediction() {
    uint32_t freed = plan.freed_paras * 16u;
    uint32_t free_now = memory_tally.conventional_free_paras * 16u;
    uint32_t largest_now = memory_tally.conventional_largest_paras * 16u;
    emit_blank();
    out_line = "Free conventional memory after the plan : ";
    out_line += dec_text(free_now + freed);
    out_line += " bytes";
    emit_line();
    out_line = "Largest executable program after the plan : ";
    out_line += dec_text(largest_now + freed);
    out_line += " bytes";
    emit_line();
    if (facts_wanted()) {
        fact_object("plan");
        fact_text("config_file", plan.files[0].path);
        fact_text("batch_file", plan.files[1].path);
        fact_flag("files_read", plan.files[0].read && plan.files[1].read);
        fact_number("freed", freed);
        fact_number("free_after", free_now + freed);
        fact_number("largest_after", largest_now + freed);
        fact_end();
    }
}

}  // namespace

// The quiet half of the plan: it finds the candidates and matches their lines, but prints nothing,
// gathers no regions and places nothing. While matching, load_size calls the plan_file_read hook,
// if one is set, for each program or driver file it opens.
void plan_read_files() {
    plan_reset();
    plan.syntax = syntax_of_dos();
    plan.work_seg = dos_allocate(WORK_PARAS);
    // Without the work block the plan stays as the reset left it, apart from the syntax and its
    // flags; no candidate is gathered and no hook is called from match_lines.
    if (plan.work_seg == 0) return;
    plan.files[0].seg = plan.work_seg;
    plan.files[1].seg = (uint16_t)(plan.work_seg + WORK_PARAS / 2);
    find_startup_files();
    gather_candidates();
    // One file that was read is enough to match lines against; writing, in report_upper_plan, asks
    // for both.
    if (plan.files[0].read || plan.files[1].read) match_lines();
    dos_free(plan.work_seg);
    plan.work_seg = 0;
}

// Makes the whole plan afresh, reports it and, when asked, writes the new files. The gathering
// comes first, then the matching, then the placement, since each step works on what the earlier
// ones left in plan.
PlanFiles report_upper_plan(bool write_files) {
    plan_reset();
    plan.syntax = syntax_of_dos();
    plan.work_seg = dos_allocate(WORK_PARAS);
    plan.files[0].seg = plan.work_seg;
    plan.files[1].seg = (uint16_t)(plan.work_seg + WORK_PARAS / 2);
    emit_blank();
    heading("UPPER MEMORY PLAN");
    // Checked only after the heading, so that the error stands beneath it. The segments set above
    // from a failed allocation are not used, as the function leaves here.
    if (plan.work_seg == 0) {
        heading("ERROR => Not enough memory for the plan");
        return PLAN_FILES_NOT_READ;
    }
    find_startup_files();
    gather_candidates();
    gather_regions();
    if (plan.files[0].read || plan.files[1].read) match_lines();
    // Only candidates that would otherwise move are changed, before choose_placement sees them; a
    // shell or a manager keeps its own reason for staying.
    for (uint16_t i = 0; i < plan.candidate_count; ++i)
        if (plan.candidates[i].verdict == V_MOVES && plan.region_count == 0) plan.candidates[i].verdict = V_NO_UPPER;
    choose_placement();

    out_line = "Start-up files          : ";
    out_line += plan.files[0].path;
    out_line += ", ";
    out_line += plan.files[1].path;
    emit_line();
    if (plan.dosbox) heading("DOSBox loads programs low with LH and reads no CONFIG.SYS: nothing moves.");
    else if (plan.unknown_dos && snapshot.dos_major >= 5) heading("The plan does not know how this DOS loads high: nothing moves.");
    region_lines();
    candidate_lines();
    // Starts as success and is lowered by what fails. With write_files false it stays
    // PLAN_FILES_WRITTEN when both files were read, so a caller must not take it alone as proof
    // that files were written.
    PlanFiles result = PLAN_FILES_WRITTEN;
    if (!plan.files[0].read || !plan.files[1].read) result = PLAN_FILES_NOT_READ;
    // The heading promises a written file only if both were read: one unreadable file keeps the
    // other from being written too.
    change_lines(0, write_files && result == PLAN_FILES_WRITTEN);
    change_lines(1, write_files && result == PLAN_FILES_WRITTEN);
    proposals();
    prediction();
    if (write_files && result == PLAN_FILES_WRITTEN) {
        for (uint8_t file = 0; file < 2; ++file) {
            // A failure does not end the loop: if the configuration file cannot be written, the
            // batch file is still tried, and the result reports the failure either way.
            if (write_new_file(plan.files[file], file)) continue;
            out_line = "Error => ";
            out_line += plan.files[file].new_path;
            out_line += " not written (disk full or write error)";
            emit_line();
            result = PLAN_FILES_NOT_WRITTEN;
        }
    }
    // Freed last, because the files' segments point into this block and the change lists, the
    // proposals and the writing all work from those files.
    dos_free(plan.work_seg);
    plan.work_seg = 0;
    return result;
}
