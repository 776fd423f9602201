// The tables a kernel keeps, as the RAM details report them on the demo
// machines laid out like real kernels: every file table (DOS's own first
// one too) with the FILES= sub-blocks naming their share of the setting,
// and the disk buffers wherever the kernel keeps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/machines/machines.h"
#include "support/report_lines.h"
#include "support/session.h"
#include "dosaccess/layout/file_table.h"
#include "sim/builder.h"
#include "sim/sim.h"

namespace {

std::vector<std::string> ram_details(const char* machine) {
    SessionResult r = run_session({.machine = [machine] { machines::find_machine(machine)->build(); },
                                   .command_line = "/V /RR"});
    EXPECT_TRUE(r.completed);
    return support::crlf_lines(r.standard_output);
}

// The lines from the first that equals want[0] on, as many as want has.
std::vector<std::string> run_of(const std::vector<std::string>& lines, const std::vector<std::string>& want) {
    auto it = std::find(lines.begin(), lines.end(), want[0]);
    if (it == lines.end()) return {"<no line " + want[0] + ">"};
    return std::vector<std::string>(it, it + (long)std::min<size_t>(want.size(), (size_t)(lines.end() - it)));
}

const std::string IN15(15, ' ');

TEST(KernelTables, FileTablesAndBuffersAsTheKernelKeepsThem) {
    struct Case {
        const char* machine;
        std::vector<std::vector<std::string>> runs;
    } cases[] = {
        // FreeDOS 1.4, FILES=20: 5 entries in the kernel's data, 3 and 12
        // in two sub-blocks; 20 buffers in the HMA.
        {"freedos",
         {{"02B0      000C FILES=20  (file table: 3 of the 20 entries)",
           "02BD      002D FILES=20  (file table: 12 of the 20 entries)"},
          {IN15 + "No. of file handles 5", IN15 + "System file table   0116:00CC (Size = 0130h Bytes)",
           IN15 + "No. of file handles 3", IN15 + "System file table   02B1:0000 (Size = 00C0h Bytes)",
           IN15 + "No. of file handles 12", IN15 + "System file table   02BE:0000 (Size = 02D0h Bytes)",
           IN15 + "High memory buffers 20", IN15 + "Disk buffer area    FFFF:0010 (Size = 2990h Bytes)"}}},
        // MS-DOS 4.00, FILES=20 and BUFFERS=20 without /X: 5 + 15 entries;
        // the long buffer record says the buffers are not in EMS: all 20
        // in the BUFFERS= sub-block, 532 bytes each.
        {"at-dos400",
         {{"0739      0038 FILES=20  (file table: 15 of the 20 entries)"},
          {"0783      0299 BUFFERS=20  (20 disk buffers of 532 bytes)"},
          {IN15 + "No. of file handles 5", IN15 + "System file table   00F0:00CC (Size = 0130h Bytes)",
           IN15 + "No. of file handles 15", IN15 + "System file table   073A:0000 (Size = 0380h Bytes)",
           IN15 + "Low  memory buffers 20", IN15 + "Disk buffer area    0784:0000 (Size = 2990h Bytes)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        std::vector<std::string> lines = ram_details(c.machine);
        for (const std::vector<std::string>& want : c.runs)
            EXPECT_EQ(support::joined(run_of(lines, want)), support::joined(want));
    }
}

// A DOS 7.10-class kernel: its first MCB (0100h) lies below its data
// segment (0116h), in a system code block that holds the list of lists,
// NUL and the first file table; its other system block is system code as
// well, and its FILES= tables are 5 in the kernel, 3 low and 16 in upper
// memory; its buffers are in the HMA. The freedos machine made so.
void dos710_class() {
    machines::find_machine("freedos")->build();
    const sim::Machine& m = sim::basic_machine();
    uint16_t old_first = m.first_mcb;
    sim::write_mcb(0x0100, 'M', 0x0008, (uint16_t)(old_first - 0x0100 - 1), "SC");
    sim::put_word(far_ptr(m.list_of_lists.seg, (uint16_t)(m.list_of_lists.off - 2)), 0x0100);
    sim::write_mcb(old_first, 'M', 0x0008, sim::get<uint16_t>(far_ptr(old_first, 3)), "SC");
    // 16 entries in an upper block of DOS's, linked after the 3 low ones.
    uint16_t umb = 0xCD2C, umb_paras = 0x32D3;
    sim::write_mcb(umb, 'M', 0x0008, 0x0040, "SC");
    sim::write_mcb((uint16_t)(umb + 0x41), 'Z', 0x0000, (uint16_t)(umb_paras - 0x41));
    FarPtr high_table = far_ptr((uint16_t)(umb + 1), 0);
    sim::write_table_block(high_table, sim::END_OF_CHAIN, 16, sim::DosLayout::dos5);
    FarPtr low_table = sim::get<FileTableHeader>(m.first_sft).next;
    sim::put_far(low_table, high_table);
}

TEST(KernelTables, FirstMcbBelowDosData) {
    SessionResult r = run_session({.machine = dos710_class, .command_line = "/V /RRD"});
    ASSERT_TRUE(r.completed);
    std::vector<std::string> lines = support::crlf_lines(r.standard_output);
    for (const std::vector<std::string>& want : std::vector<std::vector<std::string>>{
             {"0070      0090 DOS interface to hardware    (IBMBIO.COM/IO.SYS)"},
             {IN15 + "DOS info table      0116:0026 (above the first MCB)", IN15 + "Disk buffer info    0116:0210",
              IN15 + "Drive parameters    0116:1210", "", "Valid MCB/PSP    USER RAM",
              "-------------------------", "PSP  0008 = System code ", "0100 0008 015D No data available",
              IN15 + "Dev.driver NUL      0116:0048 ",
              IN15 + "No. of file handles 5", IN15 + "System file table   0116:00CC (Size = 0130h Bytes)",
              IN15 + "No. of file handles 3", IN15 + "System file table   02B1:0000 (Size = 00C0h Bytes)",
              IN15 + "No. of file handles 16", IN15 + "System file table   CD2D:0000 (Size = 03C0h Bytes)",
              IN15 + "High memory buffers 20", IN15 + "Disk buffer area    FFFF:0010 (Size = 2990h Bytes)"}})
        EXPECT_EQ(support::joined(run_of(lines, want)), support::joined(want));
    // Nothing of the area below the MCB wraps round, and DOS's area is none
    // of it.
    for (const std::string& l : lines) EXPECT_EQ(l.find("Interrupt handlers, services"), std::string::npos) << l;
}

}  // namespace
