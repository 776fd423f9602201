// Checks of the real-mode machine side (dosaccess/machine/realmode) against
// what DOSBox holds: far memory with its 64 KB wrap, blocks, register records
// of interrupts and far calls, ports, and the transfer buffer in a DOS call.
// One line per check on standard output; the end-to-end test compares them.
#include "common/dosout.h"
#include "dosaccess/machine/machine.h"
#include "frame/program.h"

static Registers regs;

static void show_word(const char* name, uint16_t v) {
    test_print(name);
    test_char(' ');
    test_hex(v, 4);
    test_line("");
}

static void memory_checks() {
    // A 64 KB block of our own, so the wrap at FFFFh stays inside it.
    regs = Registers{};
    regs.ax = 0x4800;
    regs.bx = 0x1000;
    call_interrupt(0x21, regs);
    if (carry(regs)) {
        test_line("alloc failed");
        return;
    }
    uint16_t seg = regs.ax;
    poke_byte(seg, 0xFFFF, 0x34);
    poke_byte(seg, 0x0000, 0x12);
    show_word("peek_word_wrap", peek_word(seg, 0xFFFF));
    poke_word(seg, 0xFFFF, 0xABCD);
    show_word("poke_word_wrap", make_word(peek_byte(seg, 0x0000), peek_byte(seg, 0xFFFF)));
    const uint8_t pattern[6] = {1, 2, 3, 4, 5, 6};
    poke_block(seg, 0xFFFD, pattern, 6);
    uint8_t back[6] = {};
    peek_block(seg, 0xFFFD, back, 6);
    test_print("block_wrap");
    for (uint8_t i = 0; i < 6; ++i) {
        test_char(' ');
        test_hex(back[i], 2);
    }
    test_print(" low");
    test_char(' ');
    test_hex(peek_byte(seg, 0x0002), 2);
    test_line("");
    poke_word(seg, 0x1000, 0x5678);
    poke_word(seg, 0x1002, 0x9ABC);
    FarPtr p = peek_far(seg, 0x1000);
    show_word("peek_far_off", p.off);
    show_word("peek_far_seg", p.seg);
    regs.es = seg;
    regs.ax = 0x4900;
    call_interrupt(0x21, regs);
}

static void register_checks() {
    // A failing DOS call: carry set, AX an error code, BX the largest block.
    regs = Registers{};
    regs.ax = 0x4800;
    regs.bx = 0xFFFF;
    call_interrupt(0x21, regs);
    test_print("alloc_too_big carry ");
    test_dec(carry(regs) ? 1 : 0);
    test_print(" error ");
    test_hex(regs.ax, 4);
    test_line("");
    // A call with results in BX and DX: DOS 5 answers BL=5 BH=0 DH=10h.
    regs = Registers{};
    regs.ax = 0x3306;
    call_interrupt(0x21, regs);
    show_word("true_version_bx", regs.bx);
    test_print("true_version_dh ");
    test_hex(hi(regs.dx), 2);
    test_line("");
    // The carry flag of the record goes in: INT 2Fh leaves flags alone on
    // an unanswered function, so what comes back is what went in.
    test_print("flags_in_out carry");
    for (uint16_t i = 0; i < 3; ++i) {
        regs = Registers{};
        regs.ax = 0xDE00;
        regs.flags = (i == 1) ? FLAG_CARRY : 0;
        call_interrupt(0x2F, regs);
        test_char(' ');
        test_dec(carry(regs) ? 1 : 0);
    }
    test_line("");
    // A far call: the XMS driver's entry, function 00h (version).
    regs = Registers{};
    regs.ax = 0x4310;
    call_interrupt(0x2F, regs);
    FarPtr entry = far_ptr(regs.es, regs.bx);
    regs = Registers{};
    regs.ax = 0x0000;
    call_far_entry(regs, entry);
    show_word("xms_version", regs.ax);
    show_word("xms_revision", regs.bx);
}

static void port_checks() {
    port_out(0x70, 0x17);
    uint8_t low = port_in(0x71);
    port_out(0x70, 0x18);
    uint8_t high = port_in(0x71);
    test_print("cmos_extended_kb ");
    test_dec(make_word(high, low));
    test_line("");
    interrupts_off();
    interrupts_on();
}

// Writes the transfer buffer to a file: TRANSFER.TXT must hold the text.
static void transfer_checks() {
    FarPtr buf = transfer_buffer();
    uint16_t ds;
    asm volatile("movw %%ds, %0" : "=r"(ds));
    test_print("transfer_in_ds ");
    test_line(buf.seg == ds ? "yes" : "no");
    const char name[] = "TRANSFER.TXT";
    poke_block(buf.seg, buf.off, name, sizeof name);
    regs = Registers{};
    regs.ax = 0x3C00;
    regs.ds = buf.seg;
    regs.dx = buf.off;
    call_interrupt(0x21, regs);
    if (carry(regs)) {
        test_line("create failed");
        return;
    }
    uint16_t handle = regs.ax;
    const char text[] = "through the transfer buffer\r\n";
    poke_block(buf.seg, buf.off, text, sizeof text - 1);
    regs.ax = 0x4000;
    regs.bx = handle;
    regs.cx = sizeof text - 1;
    regs.ds = buf.seg;
    regs.dx = buf.off;
    call_interrupt(0x21, regs);
    test_print("written ");
    test_dec(regs.ax);
    test_line("");
    regs.ax = 0x3E00;
    regs.bx = handle;
    call_interrupt(0x21, regs);
}

void program_main() {
    memory_checks();
    register_checks();
    port_checks();
    transfer_checks();
    test_exit(0);
}
