// Whole sessions on demo machines damaged as fuzzing found them: what the
// user sees, and that memory outside the program's own places stays as it
// was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dosaccess/machine/machine.h"
#include "sim/builder.h"
#include "sim/machines/machines.h"
#include "sim/sim.h"
#include "support/session.h"

namespace {

// The program's own block (its PSP and the transfer buffer after it).
uint32_t own_from, own_to;

// In the session's process: a BIOS or DOS service writing outside video
// memory, the BIOS data area and the program's own block ends the session
// with exit code 99, which the test reports.
void forbid_stray_service_writes() {
    uint16_t psp = sim::dos().current_psp;
    own_from = (uint32_t)psp * 16;
    own_to = own_from + ((uint32_t)sim::read_mcb((uint16_t)(psp - 1)).size) * 16;
    sim::set_write_watch([](uint32_t a, uint32_t n, sim::Writer who) {
        if (who != sim::Writer::service) return;
        uint32_t e = a + n;
        if ((a >= 0xA0000 && e <= 0xC0000) || (a >= 0x400 && e <= 0x500) || (a >= own_from && e <= own_to)) return;
        std::fprintf(stderr, "stray write at %05X\n", a);
        _exit(99);
    });
}

// Builds the at386 machine with front in front of its DOS: front gets each
// INT 21h call and DOS's own service, and decides whether to call it.
void at386_with_dos_in_front(void (*front)(const sim::Handler& dos, Registers& r)) {
    machines::find_machine("at386")->build();
    FarPtr at = sim::get_vector(0x21);
    sim::Handler dos = sim::handler_at(at);
    sim::set_handler(at, [dos, front](Registers& r) { front(dos, r); });
}

}  // namespace

// A monochrome PC whose BIOS data area says mode FFh and FFFFh columns: the
// ASCII table once went through the BIOS, which placed its glyphs by that
// column count in conventional memory, DOS data and upper memory. Now the
// program sets the adapter's own mode 7 and stores the glyphs itself.
TEST(DamagedMachine, AsciiTableOnALyingBiosDataAreaStaysInVideoMemory) {
    SessionFields s;
    s.machine = [] {
        machines::find_machine("pc")->build();
        sim::write_linear(0x449, 0xFF);
        sim::write_linear(0x44A, 0xFF);
        sim::write_linear(0x44B, 0xFF);
        forbid_stray_service_writes();
    };
    s.keys = keys().ch('r').ch('o').f2();
    SessionResult r = run_session(s);
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(r.screen.mode, 7);
    EXPECT_EQ(r.row_text(1).substr(0, 23), " ORVANTIS - ASCII TABLE");
    // Code hl at row 6 + h, column 6 + 3 l; 07h and 0Dh shown, not obeyed.
    EXPECT_EQ(r.cell(6 + 3 * 7, 6).ch, 0x07);
    EXPECT_EQ(r.cell(6 + 3 * 0x0D, 6).ch, 0x0D);
    EXPECT_EQ(r.cell(6 + 3 * 1, 7).ch, 0x11);
    EXPECT_EQ(r.cell(6 + 3 * 1, 7).attr, 0x0E);
}

// A system file table block whose count is FFFFh and whose link points at
// itself was listed screen after screen with no way out. Esc at a page
// break leaves the viewer for the pager; the next Esc the menu.
TEST(DamagedMachine, EscLeavesAFileTableThatNeverEnds) {
    auto build = [] {
        machines::find_machine("at386")->build();
        FarPtr lol = sim::dos().list_of_lists;
        uint16_t off = peek_word(lol.seg, (uint16_t)(lol.off + 4));
        uint16_t seg = peek_word(lol.seg, (uint16_t)(lol.off + 6));
        sim::write_linear(linear(seg, off) + 0, (uint8_t)off);
        sim::write_linear(linear(seg, off) + 1, (uint8_t)(off >> 8));
        sim::write_linear(linear(seg, off) + 2, (uint8_t)seg);
        sim::write_linear(linear(seg, off) + 3, (uint8_t)(seg >> 8));
        sim::write_linear(linear(seg, off) + 4, 0xFF);
        sim::write_linear(linear(seg, off) + 5, 0xFF);
    };
    SessionFields s;
    s.machine = build;
    s.keys = keys().ch('r').ch('o').f3().esc().esc().ch('x');
    SessionResult r = run_session(s);
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_FALSE(r.input_ran_out);
    EXPECT_EQ(r.exit_code, 3);
}

// A DOS whose exit call comes back: the program stops the processor rather
// than running on into whatever code follows (it once returned into the
// next function).
TEST(DamagedMachine, ExitCallThatReturnsHaltsTheProgram) {
    SessionFields s;
    s.machine = [] {
        at386_with_dos_in_front([](const sim::Handler& dos, Registers& r) {
            if (hi(r.ax) != 0x4C) dos(r);
        });
    };
    s.keys = keys().ch('x');
    s.timeout_seconds = 20;
    SessionResult r = run_session(s);
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, sim::EXIT_HALTED);
}

// INT 16h pointing at a bare IRET hands out 0000h for every key read: the
// option menu once beeped at such "keys" for ever. The program takes the
// keyboard for gone and ends as when redirected input runs out.
TEST(DamagedMachine, KeyboardVectorAtABareIretEndsTheProgram) {
    SessionFields s;
    s.machine = [] {
        machines::find_machine("at386")->build();
        sim::set_vector(0x16, far_ptr(0x0050, 0x0100));   // no handler there
    };
    s.console_keys = true;
    s.timeout_seconds = 20;
    SessionResult r = run_session(s);
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, 4);
}

// A DOS (or a resident in front of it) that hands out a block at FFF8h: the
// report store there once ran round the end of the first megabyte into the
// vector table. Such a block counts as a refusal: not enough memory.
TEST(DamagedMachine, BlockThatRunsPastTheFirstMegabyteIsRefused) {
    machines::find_machine("at386")->build();
    std::vector<uint8_t> vectors(sim::memory_image().begin(), sim::memory_image().begin() + 0x400);
    SessionFields s;
    s.machine = [] {
        at386_with_dos_in_front([](const sim::Handler& dos, Registers& r) {
            if (hi(r.ax) != 0x48) return dos(r);
            r.ax = 0xFFF8;
            r.flags &= (uint16_t)~FLAG_CARRY;
        });
    };
    s.keys = keys().ch('r').ch('o');
    SessionResult r = run_session(s);
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, 8);
    EXPECT_TRUE(std::equal(vectors.begin(), vectors.end(), r.memory.begin()));
}

// A DOS that hands out the same block for every request: the capture's
// tables would share their memory (its call table's search for a free slot
// once went round for ever there). The capture sees its blocks overlap and
// ends as when memory is short, with no file.
TEST(DamagedMachine, CaptureOnADosThatHandsOutOneBlockTwiceEnds) {
    SessionFields s;
    s.machine = [] {
        at386_with_dos_in_front([](const sim::Handler& dos, Registers& r) {
            static uint16_t first = 0;
            bool allocate = hi(r.ax) == 0x48;
            if (allocate && first != 0) {
                r.ax = first;
                r.flags &= (uint16_t)~FLAG_CARRY;
                return;
            }
            dos(r);
            if (allocate && !carry(r)) first = r.ax;
        });
    };
    s.command_line = "/W";
    SessionResult r = run_session(s);
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, 8) << r.standard_output;
    EXPECT_EQ(r.files.count("QUARN.SNP"), 0u);
}
