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

namespace {

std::vector<std::string> ram_details(const char* machine) {
    SessionResult r = run_session({.machine = [machine] { machines::find_machine(machine)->build(); },
                                   .command_line = "/V /RR"});
    EXPECT_TRUE(r.completed);
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < r.standard_output.size()) {
        size_t end = r.standard_output.find("\r\n", at);
        if (end == std::string::npos) end = r.standard_output.size();
        lines.push_back(r.standard_output.substr(at, end - at));
        at = end + 2;
    }
    return lines;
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

}  // namespace
