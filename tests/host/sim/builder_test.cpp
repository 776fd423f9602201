// The builder: the basic machine is consistent for every DOS version and
// option, check_machine() names what a broken machine gets wrong, and the
// helpers that change a machine keep it consistent.
#include <gtest/gtest.h>

#include "sim_helpers.h"

namespace {

struct Version {
    uint8_t major, minor;
};
// DOS 3.0 and 3.30 both appear because their list of lists differs: the offset table further down
// puts the NUL header at 28h for 3.0 and at 22h for 3.30.
const Version VERSIONS[] = {{2, 11}, {3, 0}, {3, 30}, {4, 1}, {5, 0}, {6, 22}};

// The bytes are promoted to int by to_string, so they print as numbers. The minor number isn't
// padded: {4, 1} reads "4.1".
std::string name_of(const Version& v) { return std::to_string(v.major) + "." + std::to_string(v.minor); }

// An empty list gives "", so comparing the result with "" passes on a clean machine and prints the
// full text of the faults otherwise.
std::string joined(const std::vector<std::string>& faults) {
    std::string s;
    for (const std::string& f : faults) s += f + "\n";
    return s;
}

// Option sets a test machine is made of; each must give a clean machine.
const std::function<void(sim::MachineOptions&)> VARIANTS[] = {
    [](sim::MachineOptions&) {},
    [](sim::MachineOptions& o) { o.ems = true; o.xms = true; o.dos_high = true; o.hma_free = 0x1000; },
    [](sim::MachineOptions& o) { o.qemm = true; o.upper_memory = sim::UpperMemory::linked; o.ems = true; },
    [](sim::MachineOptions& o) { o.upper_memory = sim::UpperMemory::unlinked; o.windows = true; o.share = true; },
    [](sim::MachineOptions& o) {
        o.conventional_kb = 512;
        o.machine_id = 0xFE;
        o.extended_kb = 0;
        o.adapter = sim::Adapter::cga;
        o.residents = {{"PRINT", 0x0180, "", true, ""}, {"MOUSE", 0x0300, "C:\\MOUSE\\MOUSE.COM", false, ""}};
        // Five is the size of the first file table, the one in DOS's own segment, so this count
        // needs no entries beyond it.
        o.files = 5;
        // With a single buffer the ring closes on itself, the smallest ring there can be.
        o.buffers = 1;
    },
};

TEST(Builder, BasicMachineIsConsistentForEveryVersionAndVariant) {
    for (const Version& v : VERSIONS) {
        for (size_t i = 0; i < sizeof VARIANTS / sizeof VARIANTS[0]; ++i) {
            // The options start fresh on each pass, so nothing one variant sets carries over to
            // the next.
            sim::MachineOptions o;
            o.dos_major = v.major;
            o.dos_minor = v.minor;
            VARIANTS[i](o);
            sim::build_basic_machine(o);
            EXPECT_EQ(joined(sim::check_machine()), "") << name_of(v) << " variant " << i;
        }
    }
}

TEST(Builder, ListOfListsFieldsSitAtTheVersionsOffsets) {
    struct Offsets {
        Version v;
        uint16_t nul, fcb, cds, max_sector, block_devices;
    };
    // A zero offset means the test has no such table to look for. Only the DOS 2.11 row has them,
    // and the check on fcb skips the CDS test along with the FCB test.
    const Offsets cases[] = {{{2, 11}, 0x17, 0, 0, 0x11, 0x10},    {{3, 0}, 0x28, 0x22, 0x17, 0x11, 0x10},
                             {{3, 30}, 0x22, 0x1A, 0x16, 0x10, 0x20}, {{4, 1}, 0x22, 0x1A, 0x16, 0x10, 0x20},
                             {{6, 22}, 0x22, 0x1A, 0x16, 0x10, 0x20}};
    for (const Offsets& c : cases) {
        sim::Machine m = machine_with([&](sim::MachineOptions& o) {
            o.dos_major = c.v.major;
            o.dos_minor = c.v.minor;
        });
        FarPtr lol = m.list_of_lists;
        std::string what = name_of(c.v);
        // A device header holds a far link (4 bytes), an attribute word and two entry offsets
        // before its name, hence 4 + 2 + 2 + 2 = 10.
        EXPECT_EQ(sim::peek_bytes(lol.seg, (uint16_t)(lol.off + c.nul + 10), 8), "NUL     ") << what;
        // The first MCB's segment lies in the word in front of the list, so it is read at a
        // negative offset from the address DOS hands out.
        EXPECT_EQ(peek_word(lol.seg, (uint16_t)(lol.off - 2)), m.first_mcb) << what;
        EXPECT_EQ(peek_word(lol.seg, (uint16_t)(lol.off + c.max_sector)), 512) << what;
        EXPECT_EQ(peek_byte(lol.seg, (uint16_t)(lol.off + c.block_devices)), 3) << what;
        if (c.fcb) {
            FarPtr fcb = peek_far(lol.seg, (uint16_t)(lol.off + c.fcb));
            // The FCB table has the same head as the file table: a far link, then the number of
            // entries at offset 4.
            EXPECT_EQ(peek_word(fcb.seg, (uint16_t)(fcb.off + 4)), 4) << what;
            FarPtr cds = peek_far(lol.seg, (uint16_t)(lol.off + c.cds));
            EXPECT_EQ(sim::peek_bytes(cds.seg, cds.off, 3), "A:\\") << what;
        }
        // The file table chain: five entries in DOS's segment, the rest after.
        FarPtr sft = peek_far(lol.seg, (uint16_t)(lol.off + 4));
        EXPECT_EQ(sft.seg, m.dos_segment) << what;
        EXPECT_EQ(peek_word(sft.seg, (uint16_t)(sft.off + 4)), 5) << what;
        // Each file table starts with a far pointer to the next. The first holds 5 entries and the
        // second 25, which makes 30 files, and an offset of FFFFh in the second ends the chain.
        FarPtr second = peek_far(sft.seg, sft.off);
        EXPECT_EQ(peek_word(second.seg, (uint16_t)(second.off + 4)), 25) << what;
        EXPECT_EQ(peek_word(second.seg, second.off), 0xFFFF) << what;
    }
}

// The demo machines change a basic machine's list of lists by reading it,
// changing a field and writing it back: the rest of the list, the word in
// front of it and the NUL header must come back byte for byte.
TEST(Builder, ListOfListsReadAndWrittenBackIsTheSameList) {
    for (const Version& v : VERSIONS) {
        sim::Machine m = machine_with([&](sim::MachineOptions& o) {
            o.dos_major = v.major;
            o.dos_minor = v.minor;
            o.buffers = 12;
            o.extended_kb = 2048;
        });
        const FarPtr lol = m.list_of_lists;
        // The range starts at the MCB word in front of the list and runs 47h bytes into it. That
        // covers the 18-byte NUL header in every layout: at its furthest, 28h in DOS 3.0, it ends
        // at 3Ah.
        const uint16_t from = (uint16_t)(lol.off - 2), bytes = 2 + 0x47;
        const std::string before = sim::peek_bytes(lol.seg, from, bytes);
        sim::ListOfLists l = sim::list_of_lists(lol, m.layout);
        EXPECT_EQ(l.first_mcb, m.first_mcb) << name_of(v);
        // nul_offset counts from the start of the list, not from the segment, so it is added to
        // the list's own address.
        EXPECT_EQ(linear(lol) + l.nul_offset, linear(m.nul)) << name_of(v);
        sim::write_list_of_lists(lol, m.layout, l);
        EXPECT_EQ(sim::peek_bytes(lol.seg, from, bytes), before) << name_of(v);
        // Writing back an unchanged list would also pass if the writer did nothing. Changing one
        // field shows that the write reaches memory.
        l.con_device = far_ptr(0x1234, 0x5678);
        sim::write_list_of_lists(lol, m.layout, l);
        // Comparing linear addresses accepts any segment and offset pair for the same byte, here
        // 12340h + 5678h = 179B8h. The CON pointer is at 0Ch in all the versions tried.
        EXPECT_EQ(linear(peek_far(lol.seg, (uint16_t)(lol.off + 0x0C))), linear(far_ptr(0x1234, 0x5678))) << name_of(v);
    }
}

TEST(Builder, ChainHoldsDosCommandInterpreterQuarnAndFreeMemory) {
    sim::Machine m = machine_with([](sim::MachineOptions& o) {
        o.arguments = "/50 /D";
        o.quarn_variable = true;
        o.quarn_value = "C:\\HELP";
    });
    McbHeader sys = sim::read_mcb(m.first_mcb);
    // The unary plus makes a temporary value, so EXPECT_EQ binds its reference to that and not to
    // the header's field. Owner 8 stands for DOS itself.
    EXPECT_EQ(+sys.owner, 8);
    EXPECT_EQ(std::string(sys.name, 2), "SD");
    // Sub-blocks F X B L S fill the system block.
    std::string types;
    // Each sub-block has a one-paragraph header with its type letter at 0 and its size in
    // paragraphs at 3, so the next one starts at x + 1 + size.
    for (uint16_t x = (uint16_t)(m.first_mcb + 1); x < m.first_mcb + 1 + sys.size;
         x = (uint16_t)(x + 1 + peek_word(x, 3)))
        types += (char)peek_byte(x, 0);
    EXPECT_EQ(types, "FXBLS");
    // The word at 16h of a PSP names the parent. The command interpreter is its own parent, which
    // ends the line of ancestors.
    EXPECT_EQ(peek_word(m.command_psp, 0x16), m.command_psp);
    // The MCB is the paragraph before the PSP and has the name at offset 8. The explicit length
    // keeps the padding zero in the expected string, which would otherwise stop at it.
    EXPECT_EQ(sim::peek_bytes((uint16_t)(m.command_psp - 1), 8, 8), std::string("COMMAND\0", 8));
    EXPECT_EQ(peek_word(m.quarn_psp, 0x16), m.command_psp);
    EXPECT_EQ(sim::peek_bytes((uint16_t)(m.quarn_psp - 1), 8, 8), std::string("QUARN\0\0\0", 8));
    // The length byte counts the leading space but not the closing carriage return: " /50 /D" is 1
    // + 3 + 1 + 2 = 7.
    EXPECT_EQ(peek_byte(m.quarn_psp, 0x80), 7);
    EXPECT_EQ(sim::peek_bytes(m.quarn_psp, 0x81, 8), " /50 /D\r");
    EXPECT_EQ(peek_word(m.quarn_psp, 0x02), 0xA000);
    std::string env = sim::peek_bytes(m.quarn_env, 0, 90);
    // The terminating zero is part of the search, so a longer value that merely begins with
    // C:\HELP does not match.
    EXPECT_NE(env.find(std::string("QUARN=C:\\HELP\0", 14)), std::string::npos);
    // After the last variable come an empty string, a word with the count 1 and then the program's
    // path.
    EXPECT_NE(env.find(std::string("\0\0\x01\0C:\\QUARN.EXE\0", 18)), std::string::npos);
    McbHeader free = sim::read_mcb(m.free_mcb);
    EXPECT_EQ(+free.signature, 'Z');
    EXPECT_EQ(+free.owner, 0);
    // The last block must end exactly at segment A000h, the top of 640 KB. The 1 is the block's
    // own header paragraph.
    EXPECT_EQ(m.free_mcb + free.size + 1, 0xA000);
    FarPtr t = transfer_buffer();
    EXPECT_GT(linear(t), linear(m.quarn_psp, 0));
}

TEST(Builder, KernelAreasBelowTheFirstMcbFitTheirArithmetic) {
    for (const Version& v : VERSIONS) {
        sim::Machine m = machine_with([&](sim::MachineOptions& o) {
            o.dos_major = v.major;
            o.dos_minor = v.minor;
        });
        uint16_t N = m.list_of_lists.seg;
        FarPtr d = m.first_dpb;
        // This turns the first DPB's address into a paragraph number, so it can be compared with
        // segments.
        uint16_t A = (uint16_t)(d.seg + d.off / 16);
        uint16_t Bp = 512 / 16;
        std::string what = name_of(v);
        EXPECT_EQ(N, m.nul.seg) << what;
        EXPECT_LT(A, m.first_mcb) << what;
        EXPECT_GT((int)A - N - Bp, 0) << what;                            // second kernel area
        // The sector buffer lies directly below the DPBs, and the byte before it is taken to its
        // paragraph. With d.off = 400h, (1024 - 513) / 16 = 31, and 64 - 32 - 1 = 31 as well. The
        // two sides agree only when the DPB starts on a paragraph boundary.
        EXPECT_EQ((uint16_t)(d.seg + (d.off - 512 - 1) / 16), A - Bp - 1) << what;  // buffer start
        // Three DPBs, one for each block device, rounded up to whole paragraphs, must leave room
        // to spare below the first MCB.
        EXPECT_GT(m.first_mcb - A, (3 * sim::dpb_size(m.layout) + 15) / 16) << what;  // "/DOS"
    }
}

// Each breakage and the fault check_machine() names for it.
TEST(Builder, CheckMachineNamesWhatIsBroken) {
    struct Breakage {
        const char* what;
        std::function<void(const sim::Machine&)> brk;
        const char* fault;
    };
    // Each case damages one thing and gives a piece of the message expected for it. The short
    // chain, for instance, takes 10h paragraphs off the last block, which then ends below the top
    // of memory.
    const Breakage cases[] = {
        {"bad signature", [](const sim::Machine& m) { poke_byte(m.free_mcb, 0, 'X'); }, "no MCB at"},
        {"short chain",
         [](const sim::Machine& m) { poke_word(m.free_mcb, 3, (uint16_t)(peek_word(m.free_mcb, 3) - 0x10)); },
         "not at the top"},
        {"owner not a PSP", [](const sim::Machine& m) { poke_word(m.free_mcb, 1, 0x1234); }, "is not a program"},
        {"NUL renamed", [](const sim::Machine& m) { poke_byte(m.nul.seg, (uint16_t)(m.nul.off + 10), 'X'); },
         "no NUL header"},
        {"device loop",
         [](const sim::Machine& m) { sim::put_far(sim::device_chain(m.nul).back(), m.nul); },
         "device chain: chain from"},
        {"environment of another",
         [](const sim::Machine& m) { poke_word(m.quarn_psp, 0x2C, m.command_env); }, "is not a block of its own"},
        {"buffer ring short",
         [](const sim::Machine& m) {
             // A ring of one, linked both ways to itself.
             FarPtr first = peek_far(m.buffers.seg, m.buffers.off);
             // The links are plain offsets, the next buffer at 0 and the previous at 2, within the
             // segment the buffers share.
             poke_word(first.seg, first.off, first.off);
             poke_word(first.seg, (uint16_t)(first.off + 2), first.off);
         },
         "disk buffers: 1 in the ring"},
        {"buffer ring linked one way",
         [](const sim::Machine& m) {
             FarPtr first = peek_far(m.buffers.seg, m.buffers.off);
             // Only the forward link changes. The walk comes back to this buffer at once, but its
             // back link still names the old last buffer.
             poke_word(first.seg, first.off, first.off);
         },
         "leads to one that does not link back"},
        {"sub-block overruns",
         [](const sim::Machine& m) { poke_word((uint16_t)(m.first_mcb + 1), 3, 0x0100); }, "DOS system block"},
        {"no current program", [](const sim::Machine&) { sim::dos().current_psp = 0x0123; }, "current PSP"},
    };
    for (const Breakage& b : cases) {
        // A new machine for each case keeps one breakage from showing up in the next.
        sim::Machine m = sim::build_basic_machine();
        // The machine must be clean first, or a fault found later might not come from the
        // breakage.
        ASSERT_TRUE(sim::check_machine().empty());
        b.brk(m);
        std::string faults = joined(sim::check_machine());
        // Only a part of the text is looked for, since one breakage may bring several faults with
        // it.
        EXPECT_NE(faults.find(b.fault), std::string::npos) << b.what << ":\n" << faults;
    }
}

TEST(Builder, ChangesAfterTheFactKeepTheMachineConsistent) {
    sim::Machine m = machine_with([](sim::MachineOptions& o) { o.dos_major = 6; o.dos_minor = 22; });
    uint16_t tsr = sim::load_resident({"NET", 0x0200, "C:\\NET\\NET.EXE", true, " /Q"});
    ASSERT_NE(tsr, 0);
    EXPECT_EQ(peek_word(tsr, 0x16), m.command_psp);
    EXPECT_EQ(sim::peek_bytes((uint16_t)(tsr - 1), 8, 3), "NET");
    // The block belongs to the resident's PSP, which keeps its owner a real program for
    // check_machine().
    uint16_t block = sim::allocate_block(tsr, 0x20, "DATA");
    ASSERT_NE(block, 0);
    EXPECT_TRUE(sim::check_machine().empty()) << joined(sim::check_machine());
    sim::free_block(block);
    uint16_t umb = sim::add_upper_memory(sim::UpperMemory::linked, 0xC800, 0x2000);
    EXPECT_EQ(umb, 0xC800);
    uint16_t high = sim::load_resident({"KEYB", 0x0100, "", true, ""}, umb);
    EXPECT_GT(high, 0xC800);
    // The resident asked for 0100h paragraphs, and its PSP is the first of them, so the end is
    // high + 0100h even in upper memory.
    EXPECT_EQ(peek_word(high, 0x02), high + 0x0100);  // the PSP's top is its block's end
    EXPECT_TRUE(sim::check_machine().empty()) << joined(sim::check_machine());
}

TEST(Builder, LayoutWritersForHandMadeCases) {
    sim::reset();
    // A DOS 4.01 buffer record with two hash chains: three buffers dealt
    // to two circles, the heads naming each circle's first buffer.
    sim::write_buffer_info_dos4(far_ptr(0x2000, 0), far_ptr(0x2000, 0x40),
                                {far_ptr(0x3000, 0x0000), far_ptr(0x3000, 0x0214), far_ptr(0x3000, 0x0428)}, 2,
                                true);
    EXPECT_EQ(peek_far(0x2000, 0).off, 0x40);
    EXPECT_EQ(peek_word(0x2000, 4), 2);
    EXPECT_EQ(peek_byte(0x2000, 0x0C), 0x01);
    EXPECT_EQ(peek_byte(0x2000, 0x17), 0xFF);  // the long form's EMS mode: none
    EXPECT_EQ(peek_word(0x2000, 0x40), 0xFFFF);
    EXPECT_EQ(peek_far(0x2000, 0x42).off, 0x0000);
    // The hash entries are 8 bytes apart and have their pointer at offset 2: 40h + 2 for the first
    // circle, 48h + 2 for the second.
    EXPECT_EQ(peek_far(0x2000, 0x4A).off, 0x0214);
    // Buffers are dealt in turn, so the first and third, at 0000h and 0428h, link to each other
    // while the second, at 0214h, is alone and links to itself.
    EXPECT_EQ(peek_word(0x3000, 0), 0x0428);
    EXPECT_EQ(peek_word(0x3000, 0x0428), 0x0000);
    EXPECT_EQ(peek_word(0x3000, 0x0214), 0x0214);
    // A block device header keeps its unit count in the name field.
    sim::write_block_device(far_ptr(0x2100, 0), sim::END_OF_CHAIN, 0x0040, 1, 2, 18);
    EXPECT_EQ(peek_byte(0x2100, 10), 18);
    // Stacks: count, size and the status bytes behind the far pointer.
    sim::write_stacks(0x2200, 3, 256, far_ptr(0x2200, 0x20), {1, 3});
    EXPECT_EQ(peek_word(0x2200, 2), 3);
    EXPECT_EQ(peek_word(0x2200, 6), 256);
    EXPECT_EQ(peek_word(0x2200, 0x0A), 0x2200);
    EXPECT_EQ(peek_word(0x2200, 0x0C), 0x20);
    // The second status byte, 3, is one control block further on than the first.
    EXPECT_EQ(peek_byte(0x2200, 0x20 + STACK_CONTROL_SIZE), 3);
    // An option ROM whose bytes sum to zero.
    sim::write_option_rom(0xC800, 4, "NET ROM");
    uint8_t sum = 0;
    // The length byte counts units of 512 bytes, so 4 means 2048 bytes to add up. The sum is kept
    // to eight bits, because only its low byte has to be zero.
    for (uint16_t i = 0; i < 2048; ++i) sum = (uint8_t)(sum + peek_byte(0xC800, i));
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(peek_byte(0xC800, 2), 4);
    // An environment with the program-name trailer.
    EXPECT_EQ(sim::write_environment(0x2300, {"A=1"}, "C:\\X.COM"), 16);
    EXPECT_EQ(sim::peek_bytes(0x2300, 0, 16), std::string("A=1\0\0\x01\0C:\\X.COM\0", 16));
}

}  // namespace
