// The simulated DOS: version calls, the allocator over the MCB chain, keys
// in both modes, files on a host folder, residents and managers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "sim_helpers.h"

namespace {

struct VersionCase {
    uint8_t major, minor;
    bool true_version;  // AX=3306h answers (AL stays 06h)
};

TEST(SimDos, VersionCallsPerDosVersion) {
    const VersionCase cases[] = {{2, 11, false}, {3, 0, false}, {3, 30, false},
                                 {4, 1, false},  {5, 0, true},  {6, 22, true}};
    for (const VersionCase& c : cases) {
        machine_with([&](sim::MachineOptions& o) { o.dos_major = c.major; o.dos_minor = c.minor; });
        std::string what = std::to_string(c.major) + "." + std::to_string(c.minor);
        Registers v = intr(0x21, 0x3000);
        EXPECT_EQ(lo(v.ax), c.major) << what;
        EXPECT_EQ(hi(v.ax), c.minor) << what;
        // BX goes in as BEEFh so that an unanswered call can be told from an answered one: the
        // older versions must leave it alone.
        Registers t = intr(0x21, 0x3306, 0xBEEF);
        EXPECT_EQ(lo(t.ax) == 0x06, c.true_version) << what;
        if (c.true_version) {
            // The minor number is in the high byte and the major in the low one, so 6.22 gives
            // 1606h.
            EXPECT_EQ(t.bx, make_word(c.minor, c.major)) << what;
        } else {
            EXPECT_EQ(t.bx, 0xBEEF) << what;
        }
        Registers l = intr(0x21, 0x5200);
        EXPECT_EQ(far_ptr(l.es, l.bx).seg, sim::basic_machine().list_of_lists.seg) << what;
        EXPECT_EQ(intr(0x21, 0x5100).bx, sim::basic_machine().quarn_psp) << what;
        // AH=62h came with DOS 3.
        EXPECT_EQ(intr(0x21, 0x6200, 0xBEEF).bx, c.major >= 3 ? sim::basic_machine().quarn_psp : 0xBEEF) << what;
    }
}

TEST(SimDos, SwitchCharacterDrivesAndBreak) {
    machine_with([](sim::MachineOptions& o) { o.switch_char = '-'; o.lastdrive = 26; });
    Registers s = intr(0x21, 0x3700);
    EXPECT_EQ(lo(s.dx), '-');
    EXPECT_EQ(lo(s.ax), 0);
    Registers d = intr(0x21, 0x1900);
    // Drives count from zero here, so 2 is C:.
    EXPECT_EQ(lo(d.ax), 2);
    // Selecting the drive that is already current changes nothing, but the call returns the number
    // of drives, which is LASTDRIVE.
    EXPECT_EQ(lo(intr(0x21, 0x0E00, 0, 0, lo(d.ax)).ax), 26);
    intr(0x21, 0x3301, 0, 0, 0);
    EXPECT_EQ(lo(intr(0x21, 0x3300).dx), 0);
    // The flag is checked through DOS and in the simulator's state, so a call that only echoed its
    // own value would be noticed.
    EXPECT_FALSE(sim::dos().ctrl_break);
    intr(0x21, 0x3301, 0, 0, 1);
    EXPECT_TRUE(sim::dos().ctrl_break);
}

TEST(SimDos, GetAndSetVector) {
    sim::build_basic_machine();
    Registers set{};
    // AL is the vector's number, 60h, and DS:DX the handler's address. Reading it back returns the
    // address in ES:BX.
    set.ax = 0x2560;
    set.ds = 0x1234;
    set.dx = 0x5678;
    call_interrupt(0x21, set);
    Registers g = intr(0x21, 0x3560);
    EXPECT_EQ(g.es, 0x1234);
    EXPECT_EQ(g.bx, 0x5678);
}

// ---------------------------------------------------------------------------
// Allocator

std::string chain_text() {
    std::string out;
    uint16_t seg = sim::basic_machine().free_mcb;
    // The limit of 20 blocks ends the walk even when a damaged chain has no 'Z' or runs in a
    // circle.
    for (int i = 0; i < 20; ++i) {
        McbHeader m = sim::read_mcb(seg);
        char b[40];
        snprintf(b, sizeof b, "%c %04X %04X|", m.signature, m.owner, m.size);
        out += b;
        if (m.signature == 'Z') break;
        seg = (uint16_t)(seg + m.size + 1);
    }
    return out;
}

TEST(SimAllocator, SplitsTheFirstFitAndMergesFreedNeighbours) {
    sim::Machine m = sim::build_basic_machine();
    uint16_t q = m.quarn_psp;
    uint16_t f = m.free_mcb;
    uint16_t free_size = sim::read_mcb(f).size;
    Registers a = intr(0x21, 0x4800, 0x0100);
    ASSERT_FALSE(carry(a));
    // The caller gets the segment after the header, so the MCB itself stays at f.
    EXPECT_EQ(a.ax, f + 1);
    Registers b = intr(0x21, 0x4800, 0x0200);
    // The first block takes its header and 100h paragraphs, so the next header is at f + 101h and
    // its memory at f + 102h.
    EXPECT_EQ(b.ax, f + 0x102);
    char want[80];
    // The rest is smaller by both blocks and their two headers: 100h + 200h + 2 = 302h.
    snprintf(want, sizeof want, "M %04X 0100|M %04X 0200|Z 0000 %04X|", q, q, free_size - 0x302);
    EXPECT_EQ(chain_text(), want);
    // Free both; the next allocation merges them with the rest.
    Registers fa{};
    fa.ax = 0x4900;
    fa.es = a.ax;
    call_interrupt(0x21, fa);
    EXPECT_FALSE(carry(fa));
    Registers fb{};
    fb.ax = 0x4900;
    fb.es = b.ax;
    call_interrupt(0x21, fb);
    // A request for FFFFh paragraphs cannot be met, but it makes the allocator walk and merge the
    // free blocks. BX then gives the largest block, which must be the original size again.
    Registers all = intr(0x21, 0x4800, 0xFFFF);
    EXPECT_TRUE(carry(all));
    EXPECT_EQ(all.ax, 8);
    EXPECT_EQ(all.bx, free_size);
    snprintf(want, sizeof want, "Z 0000 %04X|", free_size);
    EXPECT_EQ(chain_text(), want);
}

// Free blocks whose sizes wrap round to the block itself, or two free
// blocks that lead to each other, once made the first AH=48h merge them
// for ever (found by fuzzing). The call comes back, with the block.
TEST(SimAllocator, FreeBlocksThatWrapOrLoopEndTheMerging) {
    struct Case {
        const char* what;
        uint16_t first_size;
        bool second;
    } cases[] = {
        {"size pointing at itself", 0xFFFF, false},
        {"two blocks in a cycle", 0x000F, true},
    };
    for (const Case& c : cases) {
        sim::Machine m = sim::build_basic_machine();
        uint16_t f = m.free_mcb;
        // The next block is at f + size + 1. With FFFFh that wraps round to f itself, and with
        // 000Fh it is f + 10h.
        sim::write_mcb(f, 'M', 0, c.first_size);
        // The second block leads back to the first: f + 10h + FFEFh + 1 is f again in 16 bits.
        if (c.second) sim::write_mcb((uint16_t)(f + 0x10), 'M', 0, (uint16_t)(0xFFFF - 0x10));
        Registers a = intr(0x21, 0x4800, 0x0100);
        // In the second case the first block alone has only Fh paragraphs, so getting 100h at f +
        // 1 takes a merge as well as an end to it.
        EXPECT_FALSE(carry(a)) << c.what;
        EXPECT_EQ(a.ax, f + 1) << c.what;
    }
}

TEST(SimAllocator, ResizeShrinksAndGrowsInPlace) {
    sim::Machine m = sim::build_basic_machine();
    Registers a = intr(0x21, 0x4800, 0x0100);
    Registers r{};
    r.ax = 0x4A00;
    r.es = a.ax;
    r.bx = 0x0040;
    call_interrupt(0x21, r);
    EXPECT_FALSE(carry(r));
    EXPECT_EQ(+sim::read_mcb(m.free_mcb).size, 0x0040);
    // Shrinking to 40h cuts the rest off as a free block of its own, whose header comes straight
    // after, at 40h + 1.
    EXPECT_EQ(+sim::read_mcb((uint16_t)(m.free_mcb + 0x41)).owner, 0);
    // The structure is both input and output, so AX has to be loaded again before each call.
    r.ax = 0x4A00;
    // The block can grow without moving because the memory behind it is free.
    r.bx = 0x0300;
    call_interrupt(0x21, r);
    EXPECT_FALSE(carry(r));
    EXPECT_EQ(+sim::read_mcb(m.free_mcb).size, 0x0300);
    r.ax = 0x4A00;
    r.bx = 0xFFFF;
    call_interrupt(0x21, r);
    EXPECT_TRUE(carry(r));
    EXPECT_EQ(r.ax, 8);
    // The failed call reports in BX how far the block could grow. Nothing but free memory follows
    // it, so that is everything up to the top less its own header.
    EXPECT_EQ(r.bx, m.top - m.free_mcb - 1);  // the whole rest of memory
    Registers bad{};
    bad.ax = 0x4900;
    // The segment before this one has no valid MCB, which must give error 9 instead of a changed
    // chain.
    bad.es = 0x0500;  // no MCB before it
    call_interrupt(0x21, bad);
    EXPECT_TRUE(carry(bad));
    EXPECT_EQ(bad.ax, 9);
}

// ---------------------------------------------------------------------------
// Keys

TEST(SimKeys, RedirectedKeysEndWithZeroBytesAndKeepTheScreen) {
    machine_with([](sim::MachineOptions& o) { o.key_mode = sim::KeyMode::redirected; });
    // F1 is two bytes in this mode, a zero and then 59, so the input is three bytes long.
    sim::type("a" + sim::KEY_F1);
    // Bit 7 of the device word tells a device from a file. It is clear in 0042h and set in 80D3h.
    EXPECT_EQ(intr(0x21, 0x4400, 0).dx, 0x0042);  // handle 0 is a file
    EXPECT_EQ(intr(0x21, 0x4400, 1).dx, 0x80D3);  // handle 1 the console
    // The low byte is the character, 58h or 'X', and the high byte its attribute, 1Fh.
    poke_word(0xB800, 0, 0x1F58);
    FarPtr t = transfer_buffer();
    Registers r{};
    r.ax = 0x3F00;
    r.bx = 0;
    // Reading two bytes splits the F1 pair on purpose: the zero arrives now and the 59 must wait
    // for the next read.
    r.cx = 2;
    r.ds = t.seg;
    r.dx = t.off;
    call_interrupt(0x21, r);
    EXPECT_EQ(r.ax, 2);
    EXPECT_EQ(sim::peek_bytes(t.seg, t.off, 2), std::string("a\0", 2));
    r.ax = 0x3F00;
    r.cx = 5;
    call_interrupt(0x21, r);
    EXPECT_EQ(r.ax, 1);
    EXPECT_EQ(peek_byte(t.seg, t.off), 59);
    // The last read took the final byte but still returned something. Input counts as run out only
    // at the read that finds nothing.
    EXPECT_FALSE(sim::input_ran_out());
    r.ax = 0x3F00;
    call_interrupt(0x21, r);
    // End of file is a count of zero without carry, not an error.
    EXPECT_EQ(r.ax, 0);
    EXPECT_FALSE(carry(r));
    ASSERT_TRUE(sim::input_ran_out());
    // The screen changes after the input ran out, so the checks that follow show that a copy was
    // kept and not the live screen read.
    poke_word(0xB800, 0, 0x0720);
    EXPECT_EQ(sim::screen_when_input_ran_out().ch(1, 1), 'X');
    EXPECT_EQ(sim::screen_when_input_ran_out().attr(1, 1), 0x1F);
}

TEST(SimKeys, ConsoleKeysWithoutAnIdleHookEndTheProgram) {
    sim::build_basic_machine();
    EXPECT_EQ(intr(0x21, 0x4400, 0).dx, 0x80D3);
    sim::type("x" + sim::KEY_UP);
    int code = sim::run([] {
        // AH=01h only looks: the zero flag is clear when a key waits, and the key stays for the
        // AH=00h read below.
        Registers w = intr(0x16, 0x0100);
        EXPECT_FALSE(zero_flag(w));
        EXPECT_EQ(lo(w.ax), 'x');
        // The scan code is in the high byte and the character in the low one: 2Dh and 'x'. The
        // arrow key after it has no character, so its low byte is zero.
        EXPECT_EQ(intr(0x16, 0x0000).ax, 0x2D78);
        EXPECT_EQ(intr(0x16, 0x0000).ax, 0x4800);
        EXPECT_TRUE(zero_flag(intr(0x16, 0x0100)));
        // This read can't be satisfied, so it must leave the function that run() was given. The
        // line after it is reached only if it returns.
        intr(0x16, 0x0000);  // no key will ever come
        ADD_FAILURE() << "returned from a key read without keys";
    });
    EXPECT_EQ(code, sim::EXIT_KEYS_EXHAUSTED);
    EXPECT_TRUE(sim::input_ran_out());
}

TEST(SimKeys, TheIdleHookFeedsKeysWhileTheProgramWaits) {
    sim::build_basic_machine();
    int waits = 0, polls = 0;
    // The two reasons are counted apart. Looking for a key that isn't there is a poll and gets
    // nothing, while the blocking read is a wait, and the 'q' pushed here lets it finish.
    sim::hooks().idle = [&](sim::Idle why) {
        if (why == sim::Idle::waiting_for_key) {
            ++waits;
            sim::push_chars("q");
        } else {
            ++polls;
        }
    };
    EXPECT_TRUE(zero_flag(intr(0x16, 0x0100)));
    EXPECT_EQ(lo(intr(0x16, 0x0000).ax), 'q');
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(polls, 1);
    // The hook refers to the local counters, so it has to go before they do.
    sim::hooks().idle = nullptr;
}

TEST(SimProgram, ExitEndsTheProgramWithItsCode) {
    sim::build_basic_machine();
    int code = sim::run([] {
        const char text[] = "usage\r\n";
        Registers w{};
        w.ax = 0x4000;
        w.bx = 1;
        // Seven bytes leave out the zero that ends the C string, which must not reach standard
        // output.
        w.cx = 7;
        FarPtr t = transfer_buffer();
        poke_block(t.seg, t.off, text, 7);
        w.ds = t.seg;
        w.dx = t.off;
        call_interrupt(0x21, w);
        // The exit code is in AL. run() returns it, and exit_code() still gives it afterwards.
        intr(0x21, 0x4C03);
        ADD_FAILURE() << "INT 21h AH=4Ch returned";
    });
    EXPECT_EQ(code, 3);
    EXPECT_EQ(sim::exit_code(), 3);
    EXPECT_EQ(sim::standard_output(), "usage\r\n");
}

// ---------------------------------------------------------------------------
// Files

class SimFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be an array that can be
        // changed and not a pointer to a literal.
        char tmpl[] = "/tmp/quarn-simfiles-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        machine_with([&](sim::MachineOptions& o) { o.folder = dir; });
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string host(const std::string& name) {
        // Binary mode keeps the carriage returns as they were written. A file that can't be opened
        // gives an empty string.
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    Registers write(uint16_t h, const std::string& bytes) {
        FarPtr t = transfer_buffer();
        // DOS takes the data from simulated memory, so the bytes go through the transfer buffer
        // and overwrite whatever its start held.
        sim::put_text(t, bytes);
        Registers r{};
        r.ax = 0x4000;
        r.bx = h;
        r.cx = (uint16_t)bytes.size();
        r.ds = t.seg;
        r.dx = t.off;
        call_interrupt(0x21, r);
        return r;
    }
    std::string dir;
};

TEST_F(SimFiles, CreateWriteReadUpperCasedEightDotThree) {
    // The name is cut to eight letters and the extension to three, then put in capitals, which
    // makes it QUARN-LI.LST on the host.
    Registers c = dos_name_call(0x3C00, "c:\\quarn-list.lstx");
    ASSERT_FALSE(carry(c));
    EXPECT_EQ(write(c.ax, "line\r\n").ax, 6);
    EXPECT_FALSE(carry(intr(0x21, 0x3E00, c.ax)));
    EXPECT_EQ(host("QUARN-LI.LST"), "line\r\n");
    Registers o = dos_name_call(0x3D00, "Quarn-li.lst");
    ASSERT_FALSE(carry(o));
    FarPtr t = transfer_buffer();
    Registers r{};
    r.ax = 0x3F00;
    r.bx = o.ax;
    r.cx = 100;
    r.ds = t.seg;
    // The start of the buffer may still hold the same text from the write. Reading 100 bytes
    // further on shows that the bytes came from the file.
    r.dx = (uint16_t)(t.off + 100);
    call_interrupt(0x21, r);
    EXPECT_EQ(r.ax, 6);
    EXPECT_EQ(sim::peek_bytes(t.seg, (uint16_t)(t.off + 100), 6), "line\r\n");
    // Moving to the end with a distance of zero returns the position there, which is the file's
    // size.
    Registers s = intr(0x21, 0x4202, o.ax);
    EXPECT_EQ(s.ax, 6);
    EXPECT_EQ(dos_name_call(0x3D00, "MISSING.TXT").ax, 2);
    EXPECT_TRUE(carry(dos_name_call(0x3D00, "NODIR\\X.TXT")));
    // A missing folder is error 3, path not found, while a missing file in a folder that exists is
    // error 2.
    EXPECT_EQ(dos_name_call(0x3D00, "NODIR\\X.TXT").ax, 3);
    EXPECT_EQ(intr(0x21, 0x3E00, 19).ax, 6);
}

TEST_F(SimFiles, FullDiskWritesFewerBytesThanAsked) {
    Registers c = dos_name_call(0x3C00, "OUT.LST");
    // The limit is set after the file was created, so only the writes run into it.
    sim::set_disk_free(4);
    Registers w = write(c.ax, "123456");
    // A full disk isn't an error for AH=40h: carry stays clear, and only a count smaller than
    // asked shows it. The next write gets 0.
    EXPECT_FALSE(carry(w));
    EXPECT_EQ(w.ax, 4);
    EXPECT_EQ(write(c.ax, "78").ax, 0);
    intr(0x21, 0x3E00, c.ax);
    EXPECT_EQ(host("OUT.LST"), "1234");
}

TEST_F(SimFiles, PrnOpensThePrinter) {
    Registers c = dos_name_call(0x3D01, "PRN");
    ASSERT_FALSE(carry(c));
    EXPECT_EQ(intr(0x21, 0x4400, c.ax).dx & 0x80, 0x80);
    write(c.ax, "page\f");
    intr(0x17, 0x0041);  // the BIOS way prints too
    // Bytes written through the DOS handle and through INT 17h go to one printer, in the order
    // they were sent.
    EXPECT_EQ(sim::printer_bytes(), "page\fA");
    sim::set_printer_status(0x28);  // out of paper, I/O error
    EXPECT_EQ(hi(intr(0x17, 0x0200).ax), 0x28);
}

TEST_F(SimFiles, FindFirstAndNextListMatchingFiles) {
    for (const char* n : {"QUARN.HLP", "other.hlp", "README.TXT", "too-long-name.hlp"})
        std::ofstream(dir + "/" + n) << "x";
    // The search works in the disk transfer area, which DOS starts at offset 80h of the PSP, over
    // the command tail. A separate area keeps the results away from it.
    FarPtr dta = far_ptr(0x7000, 0);
    Registers s{};
    s.ax = 0x1A00;
    s.ds = dta.seg;
    s.dx = dta.off;
    call_interrupt(0x21, s);
    Registers f = dos_name_call(0x4E00, "C:\\*.HLP", 0x00);
    ASSERT_FALSE(carry(f));
    // OTHER.HLP comes first although QUARN.HLP was created before it, so the order is not that of
    // creation. Host names in small letters are shown in capitals.
    EXPECT_EQ(sim::peek_asciiz(0x7000, 0x1E), "OTHER.HLP");
    EXPECT_EQ(peek_word(0x7000, 0x1A), 1);
    Registers n = intr(0x21, 0x4F00);
    ASSERT_FALSE(carry(n));
    EXPECT_EQ(sim::peek_asciiz(0x7000, 0x1E), "QUARN.HLP");
    // Error 12h, no more files, comes after two matches: too-long-name.hlp doesn't fit eight and
    // three letters and isn't listed.
    EXPECT_EQ(intr(0x21, 0x4F00).ax, 0x12);
    EXPECT_EQ(dos_name_call(0x4E00, "NONE.*").ax, 0x12);
    Registers g = intr(0x21, 0x2F00);
    EXPECT_EQ(g.es, 0x7000);
}

TEST_F(SimFiles, DeleteRemovesTheHostFile) {
    std::ofstream(dir + "/OLD.LST") << "x";
    EXPECT_FALSE(carry(dos_name_call(0x4100, "old.lst")));
    EXPECT_FALSE(std::filesystem::exists(dir + "/OLD.LST"));
    EXPECT_EQ(dos_name_call(0x4100, "old.lst").ax, 2);
}

// ---------------------------------------------------------------------------
// Managers and residents of the basic machine

TEST(SimManagers, EmsMapsPagesThroughTheFrameAndRestoresTheMap) {
    sim::Machine m = machine_with([](sim::MachineOptions& o) { o.ems = true; });
    FarPtr v = sim::get_vector(0x67);
    // Programs look for the driver by this name, at offset 0Ah of the segment that the INT 67h
    // vector points to, where its device header lies.
    EXPECT_EQ(sim::peek_bytes(v.seg, 0x0A, 8), "EMMXXXX0");
    EXPECT_EQ(hi(intr(0x67, 0x4000).ax), 0);
    EXPECT_EQ(intr(0x67, 0x4100).bx, 0xE000);
    EXPECT_EQ(lo(intr(0x67, 0x4600).ax), 0x40);
    EXPECT_EQ(intr(0x67, 0x4B00).bx, 1);
    EXPECT_EQ(intr(0x67, 0x4C00, 0, 0, 0).bx, 8);
    // Handle 7 was not given out, so AH returns the EMS error for an invalid handle.
    EXPECT_EQ(hi(intr(0x67, 0x4C00, 0, 0, 7).ax), 0x83);
    // Page 3 of handle 0 into physical page 0; the page starts with its
    // handle and number.
    EXPECT_EQ(hi(intr(0x67, 0x4400, 3, 0, 0).ax), 0);
    EXPECT_EQ(peek_word(0xE000, 2), 3);
    poke_byte(0xE000, 0x10, 0x99);  // written through the frame
    // The map is saved with page 3 in place. Page 5 then covers it, and restoring must bring back
    // page 3.
    intr(0x67, 0x4700, 0, 0, 0);
    intr(0x67, 0x4400, 5, 0, 0);
    EXPECT_EQ(peek_word(0xE000, 2), 5);
    intr(0x67, 0x4800, 0, 0, 0);
    EXPECT_EQ(peek_word(0xE000, 2), 3);
    // The byte written through the frame belongs to the logical page, not to the frame, so it is
    // still there after the page was mapped out and in again.
    EXPECT_EQ(peek_byte(0xE000, 0x10), 0x99);
    EXPECT_EQ(sim::ems_page(0, 3)[0x10], 0x99);
    // Handle 0 has 8 pages, numbered 0 to 7, so page 8 is the first one out of range.
    EXPECT_EQ(hi(intr(0x67, 0x4400, 8, 0, 0).ax), 0x8A);
    // The driver's header is in the chain right after NUL.
    EXPECT_EQ(sim::device_chain(m.nul)[1].seg, v.seg);
}

TEST(SimManagers, XmsQemmWindowsAndShareAnswerTheirChecks) {
    sim::Machine m = machine_with([](sim::MachineOptions& o) {
        o.xms = true;
        o.qemm = true;
        // The ID is an option, and the test asks under C5h and D2h: only the one chosen here may
        // answer.
        o.qemm_mux_id = 0xC5;
        o.upper_memory = sim::UpperMemory::unlinked;
        o.windows = true;
        o.share = true;
    });
    EXPECT_EQ(lo(intr(0x2F, 0x4300).ax), 0x80);
    Registers e = intr(0x2F, 0x4310);
    EXPECT_EQ(far_ptr(e.es, e.bx).seg, m.xms_entry.seg);
    EXPECT_EQ(intr(0x15, 0x8800).ax, 0);  // XMS owns the extended memory
    Registers q = intr(0x2F, 0xC501, 0x5145, 0x4D4D, 0x3432);
    EXPECT_EQ(q.bx, 0x4F4B);
    q.ax = 0x1200;
    // The call above returned the manager's entry point in ES:DI. It is reached by a far call, not
    // by an interrupt.
    call_far_entry(q, far_ptr(q.es, q.di));
    EXPECT_FALSE(carry(q));
    EXPECT_EQ(q.bx, 0xD000);
    EXPECT_NE(intr(0x2F, 0xD201, 0x5145, 0x4D4D, 0x3432).bx, 0x4F4B);
    Registers w = intr(0x2F, 0x1600);
    // Windows reports its major version in AL and its minor in AH, so 3 and 10 mean 3.10.
    EXPECT_EQ(lo(w.ax), 3);
    EXPECT_EQ(hi(w.ax), 10);
    EXPECT_EQ(lo(intr(0x2F, 0x1000).ax), 0xFF);
    EXPECT_TRUE(sim::check_machine().empty());
}

TEST(SimManagers, InstalledResidentsChainToThePreviousVector) {
    sim::Machine m = sim::build_basic_machine();
    uint16_t tsr = sim::load_resident({"TSR", 0x40, "", true, ""});
    ASSERT_NE(tsr, 0);
    int calls = 0;
    FarPtr previous = sim::install_resident(0x2F, far_ptr(tsr, 0x0100), [&](Registers& r) {
        ++calls;
        // Returning false passes the call on to the previous handler, and returning true ends it
        // here.
        if (r.ax != 0xAB00) return false;
        set_lo(r.ax, 0xFF);
        return true;
    });
    EXPECT_EQ(previous.seg, m.dos_segment);  // DOS's own multiplex handler
    EXPECT_EQ(sim::get_vector(0x2F).seg, tsr);
    EXPECT_EQ(peek_byte(tsr, 0x0100), 0xEA);  // a far jump to the old vector
    EXPECT_EQ(lo(intr(0x2F, 0xAB00).ax), 0xFF);
    // The resident sees this call but doesn't take it. BX changes from 7777h to 0, which shows
    // that DOS's handler answered behind it.
    EXPECT_EQ(intr(0x2F, 0x4A01, 0x7777).bx, 0);  // passed on to DOS
    // Both calls count, as the handler runs before it decides whether to pass a call on.
    EXPECT_EQ(calls, 2);
    sim::AmisFields a;
    a.mux = 0x42;
    a.manufacturer = "ACME";
    a.product = "WIDGET";
    a.description = "A test widget";
    a.major = 2;
    a.minor = 15;
    a.signature_at = far_ptr(tsr, 0x0200);
    sim::install_amis(far_ptr(tsr, 0x0180), a);
    Registers c = intr(0x2D, 0x4200);
    EXPECT_EQ(lo(c.ax), 0xFF);
    // The version is one byte for each part in plain binary: 2.15 is 02h and 0Fh.
    EXPECT_EQ(c.cx, 0x020F);
    // Manufacturer and product are padded with spaces to eight characters each, so the description
    // starts at offset 16.
    EXPECT_EQ(sim::peek_bytes(c.dx, c.di, 16), "ACME    WIDGET  ");
    EXPECT_EQ(sim::peek_asciiz(c.dx, (uint16_t)(c.di + 16)), "A test widget");
    // AL = 0 means either that the function isn't supported, as here, or that nobody holds the
    // multiplex number, as with 43h below.
    EXPECT_EQ(lo(intr(0x2D, 0x4201).ax), 0x00);
    EXPECT_EQ(lo(intr(0x2D, 0x4300).ax), 0x00);
}

}  // namespace
