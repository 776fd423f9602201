// The upper memory chain: where the search finds it, and its blocks.
#include <functional>

#include "memmap_fixture.h"

namespace memmap_test {
namespace {

const std::string FREE = "PSP  0000 = Memory not allocated ";

// Three lines stand before the first block: a blank one, the column heading and the dashes. Cases
// that expect an empty report show that none of them appears when the search finds nothing.
std::vector<std::string> heading() { return {"", "Valid MCB/PSP    UPPER MEMORY BLOCKS", dashes(36)}; }

// A chain of two free blocks: 'M' of 10h paragraphs, then 'Z'.
void two_blocks(uint16_t seg, uint16_t last_size = 0x0100) {
    sim::write_mcb(seg, 'M', 0, 0x0010);
    // The next control block lies one paragraph for the header plus 10h of contents further on: a
    // chain at C800h has its 'Z' block at C811h.
    sim::write_mcb((uint16_t)(seg + 0x11), 'Z', 0, last_size);
}

// Gives the report expected for two_blocks called with the same arguments. Both default last_size
// to 0100h, so a change to one default must be made to the other.
std::vector<std::string> two_block_lines(uint16_t seg, uint16_t last_size = 0x0100) {
    std::vector<std::string> l = heading();
    l.insert(l.end(), {FREE, hex4(seg) + " 0000 0010 No data available", FREE,
                       hex4((uint16_t)(seg + 0x11)) + " 0000 " + hex4(last_size) + " No data available"});
    return l;
}

// The helpers are public because the setup lambdas reach list_form through an UpperMemory
// reference, which protected access would refuse from inside a test's own derived class.
class UpperMemory : public MemmapTest {
public:
    void start_upper(uint16_t kb = 640) {
        start(5, 0, kb);
        // This comes before a case writes its blocks, so start_upper has to run ahead of the
        // setup, never after it.
        clear_paragraphs(0xA000, 0xF000);
        sel.sel_ram_details = true;
    }
    void list_form(std::vector<uint16_t> segments) {
        run_config.umb_scan_form = false;
        run_config.umb_list_form = true;
        run_config.umb_count = (uint16_t)segments.size();
        // The list is filled from index 1 and slot 0 is left alone: for C800h and D000h the count
        // is 2 and the entries used are 1 and 2.
        for (size_t i = 0; i < segments.size(); ++i) run_config.umb_list[i + 1] = segments[i];
    }
};

// Each setup changes the settings or memory that start_upper left, then a single call of
// walk_upper_memory both searches and reports. An empty list of lines means no output at all, not
// even the heading.
TEST_F(UpperMemory, WhereTheSearchFindsTheChain) {
    struct Case {
        const char* name;
        uint16_t kb;
        std::function<void(UpperMemory&)> setup;
        std::vector<std::string> lines;
    } cases[] = {
        {"every paragraph from A000h", 640, [](UpperMemory&) { two_blocks(0xC800); }, two_block_lines(0xC800)},
        {"every 100h paragraphs from C000h", 640,
         [](UpperMemory&) {
             run_config.umb_start = 0xC000;
             run_config.umb_interval = 0x0100;
             // This chain lies between two probes, C800h and C900h, so it is passed over although
             // it comes first. The one at C900h is C000h plus nine steps and is found.
             two_blocks(0xC880, 0x0010);
             two_blocks(0xC900);
         },
         two_block_lines(0xC900)},
        {"a listed segment with one 'Z' block", 640,
         [](UpperMemory& t) {
             // Nothing is written at C800h, so the search has to go on to the second entry. There
             // a single 'Z' block is enough, while the plain scan in the next case rejects the
             // same block.
             t.list_form({0xC800, 0xD000});
             sim::write_mcb(0xD000, 'Z', 0, 0x0100);
         },
         {"", "Valid MCB/PSP    UPPER MEMORY BLOCKS", dashes(36), FREE, "D000 0000 0100 No data available"}},
        {"a lone 'Z' block in the scan", 640, [](UpperMemory&) { sim::write_mcb(0xD000, 'Z', 0, 0x0100); }, {}},
        // DOSBox: the block at 9FFFh links to a lone free block at D000h;
        // the first walk's link names it where no probe would.
        {"the link of the block below the top", 640,
         [](UpperMemory&) {
             // The link is 9FFFh + 3000h + 1 = D000h, which is where the lone block stands.
             sim::write_mcb(0x9FFF, 'M', 8, 0x3000, "SC");
             sim::write_mcb(0xD000, 'Z', 0, 0x0100);
             walk_chain(0x9FFF);
             // Drops the lines of the first walk, so that the report compared below holds only
             // those of the upper memory walk.
             screen_array_reset();
         },
         {"", "Valid MCB/PSP    UPPER MEMORY BLOCKS", dashes(36), FREE, "D000 0000 0100 No data available"}},
        // /UE000 /U: both forms set; the scan runs, and its probe takes a
        // lone 'Z' block as the list form's does.
        {"both forms given", 640,
         [](UpperMemory& t) {
             t.list_form({0xE000});
             // list_form has just switched the scan off, so this must follow it. The expected
             // block is the scanned one at D000h, not the listed one at E000h.
             run_config.umb_scan_form = true;
             sim::write_mcb(0xD000, 'Z', 0, 0x0100);
             sim::write_mcb(0xE000, 'Z', 0, 0x0100);
         },
         {"", "Valid MCB/PSP    UPPER MEMORY BLOCKS", dashes(36), FREE, "D000 0000 0100 No data available"}},
        {"QEMM's first block, taken as given", 640,
         [](UpperMemory&) {
             snapshot.QEMMInstalled = true;
             snapshot.qemm_first_umb = 0xD000;
             sim::write_mcb(0xD000, 'Z', 0, 0x0100);
         },
         {"", "Valid MCB/PSP    UPPER MEMORY BLOCKS", dashes(36), FREE, "D000 0000 0100 No data available"}},
        {"QEMM's first block that is none", 640,
         [](UpperMemory&) {
             snapshot.QEMMInstalled = true;
             // No control block is written here. The given address is still walked, so the heading
             // appears with the error line under it, unlike a search without a hit, which prints
             // nothing.
             snapshot.qemm_first_umb = 0xD000;
         },
         {"", "Valid MCB/PSP    UPPER MEMORY BLOCKS", dashes(36), "ERROR => Fault in Memory Control Block chain"}},
        {"not an AT", 640,
         [](UpperMemory&) {
             snapshot.MachineId = 0xFB;
             // The chain is the one the first case finds, so only the machine id can account for
             // the empty report.
             two_blocks(0xC800);
         },
         {}},
        {"nothing there", 640, [](UpperMemory&) {}, {}},
        {"a step that would pass FFFFh", 640, [](UpperMemory&) { run_config.umb_interval = 0x3000; }, {}},
        {"a hit below the top gives way to one above it", 704,
         [](UpperMemory&) {
             // With 704 KB conventional memory ends at B000h, so this chain lies below the top. It
             // is reported only when no chain above the top turns up, as the next case shows.
             two_blocks(0xA800, 0x0010);
             two_blocks(0xC800);
         },
         two_block_lines(0xC800)},
        {"the last hit, below the top", 704, [](UpperMemory&) { two_blocks(0xA800, 0x0010); },
         two_block_lines(0xA800, 0x0010)},  // the last block keeps its size
    };
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(c.name);
        start_upper(c.kb);
        c.setup(*this);
        walk_upper_memory();
        EXPECT_EQ(joined(report()), joined(c.lines));
    }
}

TEST_F(UpperMemory, BlockLines) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::vector<std::string> lines;
    } cases[] = {
        {"a program whose PSP names its block's end",
         [] {
             sim::write_mcb(0xC800, 'M', 0xC801, 0x0010, "TSR");
             Psp p;
             // The block's contents start at C801h and run for 10h paragraphs, so they end at
             // C811h. The PSP's fields are listed because its top agrees with that.
             p.top = 0xC811;
             put_psp(0xC801, p);
         },
         {"PSP  C801 = TSR ", "C800 C801 0010 C811 --------- ---- ---- ---- 0000:0000 0000:0000 0000:0000 4000"}},
        {"a program whose PSP names another end",
         [] {
             sim::write_mcb(0xC800, 'M', 0xC801, 0x0010, "TSR");
             Psp p;
             // C900h is not the block's end of C811h, so the line has no PSP data, though the
             // program is still named.
             p.top = 0xC900;
             put_psp(0xC801, p);
         },
         {"PSP  C801 = TSR ", "C800 C801 0010 No data available"}},
        {"system code", [] { sim::write_mcb(0xC800, 'M', 8, 0x0010, "SC"); },
         {"PSP  0008 = Locked-out ", "C800 0008 0010 No data available"}},
    };
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(c.name);
        start_upper();
        c.setup();
        // Every case writes a first block of 10h paragraphs at C800h, so this one block closes the
        // chain for all of them. A case with another size would need its own.
        sim::write_mcb(0xC811, 'Z', 0, 0x0100);
        walk_upper_memory();
        std::vector<std::string> expected = heading();
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.insert(expected.end(), {FREE, "C811 0000 0100 No data available"});
        EXPECT_EQ(joined(report()), joined(expected));
    }
}

// The last upper block may reach the end of the first megabyte: its end
// wraps to 0000h, and it is still an upper block of its own size, not the
// last conventional block stretched to the top of conventional memory.
TEST_F(UpperMemory, ALastBlockReachingTheEndOfTheMegabyteKeepsItsSize) {
    start_upper();
    // The next block follows at C800h + 052Bh + 1 = CD2Ch.
    sim::write_mcb(0xC800, 'M', 8, 0x052B, "SC");
    // CD2Ch + 32D3h + 1 is 10000h, which is 0000h in 16 bits. A plain comparison of that end with
    // the top of conventional memory would take the block for a low one.
    sim::write_mcb(0xCD2C, 'Z', 0, 0x32D3);
    walk_upper_memory();
    std::vector<std::string> expected = heading();
    expected.insert(expected.end(), {"PSP  0008 = Locked-out ", "C800 0008 052B No data available", FREE,
                                     "CD2C 0000 32D3 No data available"});
    EXPECT_EQ(joined(report()), joined(expected));
}

}  // namespace
}  // namespace memmap_test
