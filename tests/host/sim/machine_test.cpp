// The simulated PC's hardware: memory and the A20 gate, the BIOS services
// and values a DOSBox-like machine answers with, video, ports, clock.
#include <gtest/gtest.h>

#include "sim_helpers.h"

namespace {

TEST(SimMemory, A20OffWrapsAtOneMegabyteAndOnReachesTheHma) {
    sim::build_basic_machine();
    sim::set_a20(false);
    // FFFF:0010 is linear 100000h. With the gate off, address bit 20 is dropped and the byte lands
    // at 0000:0000.
    poke_byte(0xFFFF, 0x0010, 0x5A);
    EXPECT_EQ(peek_byte(0x0000, 0x0000), 0x5A);
    sim::set_a20(true);
    poke_byte(0xFFFF, 0x0010, 0xA5);
    // The first value must still be here: the second write went to 100000h instead of wrapping
    // onto linear 0.
    EXPECT_EQ(peek_byte(0x0000, 0x0000), 0x5A);
    EXPECT_EQ(sim::read_physical(0x100000), 0xA5);
    // Port 92h switches the gate too.
    port_out(0x92, 0x00);
    EXPECT_FALSE(sim::a20());
}

TEST(SimMemory, OffsetsWrapInsideTheirSegment) {
    sim::build_basic_machine();
    poke_word(0x5000, 0xFFFF, 0x1234);
    EXPECT_EQ(peek_byte(0x5000, 0xFFFF), 0x34);
    // The high byte belongs at offset 0000h of the same segment, not at linear 60000h, which is
    // where plain address arithmetic would put it.
    EXPECT_EQ(peek_byte(0x5000, 0x0000), 0x12);
    EXPECT_EQ(peek_word(0x5000, 0xFFFF), 0x1234);
}

TEST(SimMemory, NoHmaWithoutExtendedMemory) {
    machine_with([](sim::MachineOptions& o) { o.extended_kb = 0; o.machine_id = 0xFE; });
    sim::set_a20(true);
    poke_byte(0xFFFF, 0x0010, 0x11);
    // With the gate open there is no wrap, and with no memory at 100000h the write is lost, so the
    // read gives FFh.
    EXPECT_EQ(peek_byte(0xFFFF, 0x0010), 0xFF);
}

// INT 15h AH=87h with a descriptor table as the program builds it.
Registers block_move(uint32_t source, uint32_t target, uint16_t words) {
    FarPtr gdt = far_ptr(0x7000, 0);
    // The table is six descriptors of 8 bytes. The source descriptor starts at offset 16 and the
    // target at 24; the others stay zero.
    sim::fill(gdt, 48, 0);
    sim::put_word(far_ptr(0x7000, 16), 0x2000);
    sim::put_word(far_ptr(0x7000, 18), (uint16_t)source);
    // A descriptor's base is 24 bits, a word and then this byte, so source and target must lie
    // below 16 MB.
    sim::put_byte(far_ptr(0x7000, 20), (uint8_t)(source >> 16));
    sim::put_byte(far_ptr(0x7000, 21), 0x93);
    sim::put_word(far_ptr(0x7000, 24), 0x2000);
    sim::put_word(far_ptr(0x7000, 26), (uint16_t)target);
    sim::put_byte(far_ptr(0x7000, 28), (uint8_t)(target >> 16));
    sim::put_byte(far_ptr(0x7000, 29), 0x93);
    Registers r{};
    r.ax = 0x8700;
    // CX counts words, not bytes: 8 moves 16 bytes. The limit of 2000h in both descriptors leaves
    // ample room for that.
    r.cx = words;
    r.es = gdt.seg;
    r.si = gdt.off;
    call_interrupt(0x15, r);
    return r;
}

TEST(SimMemory, BlockMoveCopiesFromExtendedMemory) {
    machine_with([](sim::MachineOptions& o) { o.extended_kb = 3072; });
    for (uint32_t i = 0; i < 16; ++i) sim::write_physical(0x200000 + i, (uint8_t)(0x40 + i));
    sim::write_physical(0x100000, 0x77);  // the HMA is extended memory too
    Registers r = block_move(0x200000, 0x60000, 8);
    EXPECT_EQ(hi(r.ax), 0);
    EXPECT_FALSE(carry(r));
    EXPECT_EQ(sim::peek_bytes(0x6000, 0, 16), "@ABCDEFGHIJKLMNO");
    block_move(0x100000, 0x60000, 1);
    EXPECT_EQ(peek_byte(0x6000, 0), 0x77);
    // Beyond the installed memory the bus reads FFh.
    block_move(0x100000 + 3072 * 1024, 0x60000, 1);
    // 100000h + 3072 KB is 400000h, the first address past the installed memory. Both bytes must
    // change, so the 77h left by the previous move cannot pass for an answer.
    EXPECT_EQ(peek_word(0x6000, 0), 0xFFFF);
}

TEST(SimMemory, BlockMoveIsUnsupportedOnAnXt) {
    machine_with([](sim::MachineOptions& o) { o.machine_id = 0xFE; o.extended_kb = 0; });
    Registers r = block_move(0x100000, 0x60000, 8);
    EXPECT_TRUE(carry(r));
    EXPECT_EQ(hi(r.ax), 0x86);
}

// What DOSBox (machine=vga, memsize=16, DOS 5 in HMA) answers.
TEST(SimBios, AnswersLikeDosBox) {
    machine_with([](sim::MachineOptions& o) {
        o.extended_kb = 15360;
        o.dos_high = true;
    });
    EXPECT_EQ(intr(0x12, 0).ax, 640);
    EXPECT_EQ(peek_word(0x40, 0x13), 640);
    EXPECT_EQ(peek_word(0x40, 0x00), 0x3F8);
    EXPECT_EQ(peek_word(0x40, 0x02), 0x2F8);
    EXPECT_EQ(peek_word(0x40, 0x08), 0x378);
    EXPECT_EQ(sim::peek_bytes(0xF000, 0xFFF5, 8), "01/01/92");
    EXPECT_EQ(peek_byte(0xF000, 0xFFFE), 0xFC);
    Registers c = intr(0x15, 0xC000);
    EXPECT_FALSE(carry(c));
    // The table at ES:BX starts with a length word, so the model byte is at offset 2, followed by
    // the submodel and the revision.
    EXPECT_EQ(peek_byte(c.es, (uint16_t)(c.bx + 2)), 0xFC);
    EXPECT_EQ(peek_byte(c.es, (uint16_t)(c.bx + 3)), 0x00);
    EXPECT_EQ(peek_byte(c.es, (uint16_t)(c.bx + 4)), 0x01);
    // CMOS holds the extended memory size in KB as two bytes, low at 17h and high at 18h. 15360 is
    // 3C00h, so they read 00h and 3Ch. The index must be written before each data read.
    port_out(0x70, 0x17);
    uint8_t low = port_in(0x71);
    port_out(0x70, 0x18);
    EXPECT_EQ(port_in(0x71) * 256 + low, 15360);
    EXPECT_EQ(intr(0x15, 0x8800).ax, 15360);
    EXPECT_EQ(peek_byte(0xC000, 0), 0x55);
    EXPECT_EQ(peek_byte(0xC000, 1), 0xAA);
    // A ROM's third byte is its length in units of 512 bytes: 40h is 32 KB.
    EXPECT_EQ(peek_byte(0xC000, 2), 0x40);
    Registers v = intr(0x21, 0x3306);
    EXPECT_EQ(lo(v.ax), 0x06);
    EXPECT_EQ(v.bx, 0x0005);
    // Bit 4 of DH says that DOS runs in the HMA, which follows from dos_high above.
    EXPECT_EQ(hi(v.dx), 0x10);
    // BX goes in as 1234h, so a zero can come only from a handler that answered.
    EXPECT_EQ(intr(0x2F, 0x4A01, 0x1234).bx, 0);  // DOS high, no HMA left
}

TEST(SimBios, SystemConfigurationFailsOnAPcOrXt) {
    for (uint8_t model : {0xFF, 0xFE, 0xFB}) {
        machine_with([model](sim::MachineOptions& o) { o.machine_id = model; o.extended_kb = 0; });
        Registers r = intr(0x15, 0xC000);
        EXPECT_TRUE(carry(r)) << (int)model;
        EXPECT_EQ(hi(r.ax), 0x86) << (int)model;
    }
}

// One row of the adapter table: which probes the adapter's BIOS and ports must answer, and what
// the screen looks like afterwards.
struct AdapterCase {
    sim::Adapter adapter;
    bool ega_info;        // INT 10h AX=1200h BL=10h answers
    bool readback;        // 3CFh reads the bit mask back
    bool combination;     // INT 10h AX=1A00h answers
    bool font_info;       // INT 10h AX=1130h answers
    int rows_8x8;         // rows after AX=1112h (25 when unchanged)
    uint16_t video_seg;
};

TEST(SimVideo, AdaptersAnswerAsTheirBios) {
    const AdapterCase cases[] = {
        {sim::Adapter::mda, false, false, false, false, 25, 0xB000},
        {sim::Adapter::hercules, false, false, false, false, 25, 0xB000},
        {sim::Adapter::cga, false, false, false, false, 25, 0xB800},
        {sim::Adapter::ega_color, true, false, false, true, 43, 0xB800},
        {sim::Adapter::ega_mono, true, false, false, true, 43, 0xB000},
        {sim::Adapter::ega_64k, true, false, false, true, 43, 0xB800},
        {sim::Adapter::vga, true, true, true, true, 50, 0xB800},
        {sim::Adapter::mcga, false, false, true, true, 25, 0xB800},
    };
    for (const AdapterCase& c : cases) {
        std::string what = sim::adapter_name(c.adapter);
        machine_with([&](sim::MachineOptions& o) { o.adapter = c.adapter; });
        EXPECT_EQ(sim::video_segment(), c.video_seg) << what;
        // BH goes in as FFh. A BIOS that lacks the call leaves it so, while one that has it
        // returns 0 or 1.
        Registers e = intr(0x10, 0x1200, 0xFF10);
        EXPECT_EQ(hi(e.bx) != 0xFF, c.ega_info) << what;
        if (c.ega_info) {
            // The answer must agree with the EGA byte in the BIOS data area: bit 1 is the
            // monochrome flag, bits 5 and 6 the memory size.
            uint8_t info = peek_byte(0x40, 0x87);
            EXPECT_EQ(hi(e.bx), (info >> 1) & 1) << what;
            EXPECT_EQ(lo(e.bx), (info >> 5) & 3) << what;
        }
        port_out(0x3CE, 8);
        port_out(0x3CF, 0x01);
        port_out(0x3CE, 8);
        EXPECT_EQ(port_in(0x3CF) == 0x01, c.readback) << what;
        // The write must have taken effect even on adapters where the port does not read back.
        EXPECT_EQ(sim::graphics_register(8), 0x01) << what;
        EXPECT_EQ(lo(intr(0x10, 0x1A00).ax) == 0x1A, c.combination) << what;
        // DL goes in as 0 and comes back as the rows less one, 24 for 25 rows, so an unanswered
        // call cannot look like a match.
        Registers f = intr(0x10, 0x1130, 0, 0, 0xAB00);
        EXPECT_EQ(lo(f.dx) == 24, c.font_info) << what;
        // Loading the 8x8 font changes the row count: 350 scan lines give 43 whole rows on an EGA,
        // 400 give 50 on a VGA.
        intr(0x10, 0x1112);
        EXPECT_EQ(sim::screen().rows, c.rows_8x8) << what;
        if (c.font_info) {
            EXPECT_EQ(lo(intr(0x10, 0x1130).dx), c.rows_8x8 - 1) << what;
        }
    }
}

TEST(SimVideo, ModeSetClearsTheScreenAndCursorCallsKeepTheBda) {
    sim::build_basic_machine();
    poke_word(0xB800, 0, 0x4E41);
    intr(0x10, 0x0003);
    // The red cell written above must become a blank, 20h, in the default attribute 07h.
    EXPECT_EQ(peek_word(0xB800, 0), 0x0720);
    EXPECT_EQ(peek_byte(0x40, 0x49), 3);
    EXPECT_EQ(peek_word(0x40, 0x4A), 80);
    intr(0x10, 0x0200, 0, 0, 0x0A05);  // row 10, column 5
    EXPECT_EQ(peek_word(0x40, 0x50), 0x0A05);
    intr(0x10, 0x0941, 0x001E, 3);     // 'A' yellow on blue, three times
    sim::Screen s = sim::screen();
    // The Screen counts rows and columns from 1, so BIOS row 10, column 5 is row 11, column 6
    // here. The fourth character shows that the write stopped after three.
    EXPECT_EQ(s.text(11, 6, 9), "AAA ");
    EXPECT_EQ(s.attr(8, 11), 0x1E);
    // Function 09h writes at the cursor without moving it.
    EXPECT_EQ(s.cursor_row, 11);
    EXPECT_EQ(s.cursor_col, 6);
    // Bit 5 of CH hides the cursor, and the shape must read back unchanged below.
    intr(0x10, 0x0100, 0, 0x2000);
    EXPECT_TRUE(sim::screen().cursor_hidden);
    EXPECT_EQ(intr(0x10, 0x0300).cx, 0x2000);
    EXPECT_EQ(lo(intr(0x10, 0x0F00).ax), 3);
}

TEST(SimVideo, MonochromeMachinesStartInMode7) {
    machine_with([](sim::MachineOptions& o) { o.adapter = sim::Adapter::hercules; });
    EXPECT_EQ(lo(intr(0x10, 0x0F00).ax), 7);
    intr(0x10, 0x0003);  // a mono adapter has no mode 3
    EXPECT_EQ(peek_byte(0x40, 0x49), 7);
    EXPECT_EQ(peek_word(0x40, 0x63), 0x3B4);
}

TEST(SimPorts, UartDivisorLatchAndLineControl) {
    sim::build_basic_machine();
    sim::add_uart(sim::Uart{0x3F8, 0x000C, 0x03});
    EXPECT_EQ(port_in(0x3FB), 0x03);
    // Bit 7 of the line control register opens the divisor latch, so 3F8h and 3F9h now hold the
    // divisor's low and high byte instead of data.
    port_out(0x3FB, 0x83);
    EXPECT_EQ(port_in(0x3F8) + 256 * port_in(0x3F9), 12);
    port_out(0x3F8, 0x01);  // 115200 baud while the latch is open
    port_out(0x3FB, 0x03);
    // Only the low byte was written. The high byte was already 0, so 000Ch became 0001h.
    EXPECT_EQ(sim::uart(0x3F8)->divisor, 1);
    EXPECT_EQ(sim::last_port_write(0x3FB), 0x03);
    EXPECT_EQ(port_in(0x2E8 + 3), 0xFF);  // no UART there
}

TEST(SimPorts, SpeakerOnIsABeepWithItsFrequencyAndDuration) {
    sim::build_basic_machine();
    port_out(0x43, 0xB6);
    // The division gives 7954, and 1193182 / 7954 is 150 again in whole Hz.
    uint16_t divisor = (uint16_t)(1193182 / 150);
    // Control byte B6h makes channel 2 expect the low byte first, then the high byte.
    port_out(0x42, (uint8_t)divisor);
    port_out(0x42, (uint8_t)(divisor >> 8));
    // Bits 0 and 1 gate the timer and connect the speaker. The beep lasts from setting them to
    // clearing them, and the port's other bits are kept.
    port_out(0x61, port_in(0x61) | 3);
    intr(0x15, 0x8600, 0, 0, 50000);  // 50 ms
    port_out(0x61, port_in(0x61) & 0xFC);
    ASSERT_EQ(sim::beep_count(), 1u);
    EXPECT_EQ(sim::beeps()[0].frequency_hz, 150u);
    EXPECT_GE(sim::beeps()[0].duration_us, 50000u);
    EXPECT_LT(sim::beeps()[0].duration_us, 60000u);
}

TEST(SimClock, ReadsAdvanceTheClockSoPollingLoopsEnd) {
    sim::build_basic_machine();
    sim::set_time(23, 59, 59, 50);
    sim::set_date(1999, 12, 31);
    Registers t = intr(0x21, 0x2C00);
    EXPECT_EQ(t.cx, 0x173B);  // 23:59
    // Poll the tick count as a "wait 5 seconds" loop does.
    uint32_t start = peek_word(0x40, 0x6C) | ((uint32_t)peek_word(0x40, 0x6E) << 16);
    int polls = 0;
    for (;; ++polls) {
        Registers r = intr(0x1A, 0x0000);
        uint32_t now = ((uint32_t)r.cx << 16) | r.dx;
        // The clock starts half a second, about nine ticks, before midnight, so the day turns long
        // before 91 ticks (5 s at 18.2 per second) are counted. AL is then nonzero; the count also
        // restarts, which makes the unsigned difference huge, so either test ends the loop.
        if (lo(r.ax) || now - start >= 91) break;
        // If reads did not advance the clock, this bound would fail the test instead of letting it
        // hang.
        ASSERT_LT(polls, 100000);
    }
    Registers d = intr(0x21, 0x2A00);
    EXPECT_EQ(d.cx, 2000);
    EXPECT_EQ(d.dx, 0x0101);
    EXPECT_EQ(lo(d.ax), 6);  // a Saturday
}

TEST(SimInterrupts, VectorsWithoutHandlersActAsIret) {
    sim::build_basic_machine();
    Registers r = intr(0x2D, 0x1200, 0x1111, 0x2222, 0x3333);  // alternate multiplex: none
    EXPECT_EQ(r.ax, 0x1200);
    EXPECT_EQ(r.bx, 0x1111);
    Registers m = intr(0x2F, 0x1100);  // multiplex: the ROM default answers nothing
    EXPECT_EQ(m.ax, 0x1100);
    sim::set_vector(0x60, far_ptr(0x1234, 0x5678));
    EXPECT_EQ(intr(0x60, 0xABCD).ax, 0xABCD);
    Registers f{};
    f.ax = 0x4242;
    // No handler was set at 9000:0000, so a far call there must also return with the registers
    // untouched.
    call_far_entry(f, far_ptr(0x9000, 0));
    EXPECT_EQ(f.ax, 0x4242);
}

TEST(SimInterrupts, FlagsComeInAsLoadedAndGoOutAsTheHandlerLeftThem) {
    sim::build_basic_machine();
    sim::set_handler(far_ptr(0x9000, 0x10), [](Registers& r) {
        // The mask leaves out the interrupt flag and bit 1. Of the other bits loaded below, such
        // as trap and direction, the handler must see just carry and zero.
        EXPECT_EQ(r.flags & ~0x0202, FLAG_CARRY | FLAG_ZERO);
        r.flags &= (uint16_t)~FLAG_CARRY;
    });
    sim::set_vector(0x61, far_ptr(0x9000, 0x10));
    Registers r{};
    r.flags = 0xFFFF;
    r.flags &= (uint16_t)~(0x0004 | 0x0010 | 0x0080 | 0x0800);  // only CF and ZF of the loaded set
    call_interrupt(0x61, r);
    // The handler cleared carry and left zero alone, and the caller must see both results.
    EXPECT_FALSE(carry(r));
    EXPECT_TRUE(zero_flag(r));
}

// The memory that goes with a group's code lives as the code's block does on
// DOS: zeros at every load, kept while a hold or a use keeps the code,
// gone with the last release; past its end nothing is read or written.
TEST(SimCode, CodeMemoryIsZeroedAtEachLoadAndKeptWhileTheCodeStays) {
    sim::build_basic_machine();
    // The offset of the last four-byte record that fits, so the checks run right up to the end of
    // the memory.
    const uint16_t last = (uint16_t)(code_memory_bytes(CODE_SECTIONS) - 4);
    const uint32_t pattern = 0x12345678u;
    // Filled with ones, so that a zero read back must come from the call and not from the
    // variable.
    uint32_t v = 0xFFFFFFFFu;
    ASSERT_EQ(hold_code(CODE_SECTIONS), CODE_READY);
    code_memory_read(CODE_SECTIONS, last, &v, 4);
    EXPECT_EQ(v, 0u);
    code_memory_write(CODE_SECTIONS, last, &pattern, 4);
    // A second hold on loaded code must not zero its memory; it takes two releases to drop the
    // code.
    ASSERT_EQ(hold_code(CODE_SECTIONS), CODE_READY);
    release_code(CODE_SECTIONS);
    code_memory_read(CODE_SECTIONS, last, &v, 4);
    EXPECT_EQ(v, pattern) << "one hold left keeps the code and its memory";
    release_code(CODE_SECTIONS);
    ASSERT_EQ(hold_code(CODE_SECTIONS), CODE_READY);
    code_memory_read(CODE_SECTIONS, last, &v, 4);
    EXPECT_EQ(v, 0u) << "the last release gave the memory back";
    // A record that runs past the end, and a group with no memory.
    code_memory_write(CODE_SECTIONS, (uint16_t)(last + 2), &pattern, 4);
    v = 0xFFFFFFFFu;
    code_memory_read(CODE_SECTIONS, (uint16_t)(last + 2), &v, 4);
    EXPECT_EQ(v, 0u);
    // The overrunning write must be refused whole. Had its first two bytes been stored, this would
    // read 56780000h.
    code_memory_read(CODE_SECTIONS, last, &v, 4);
    EXPECT_EQ(v, 0u);
    // This group has no memory: the write must do nothing and the read must still fill v with
    // zeros.
    ASSERT_EQ(hold_code(CODE_VIEWERS), CODE_READY);
    code_memory_write(CODE_VIEWERS, 0, &pattern, 4);
    v = 0xFFFFFFFFu;
    code_memory_read(CODE_VIEWERS, 0, &v, 4);
    EXPECT_EQ(v, 0u);
    release_code(CODE_VIEWERS);
    release_code(CODE_SECTIONS);
}

}  // namespace
