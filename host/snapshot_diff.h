// What changed between two machines, from the reports the program writes
// of each and the free memory the managers reported: the comparison behind
// quarn --diff.
#pragma once

#include <string>
#include <vector>

namespace host {

// The report lines of the list files the program writes on one machine
// (page headers left out), and the managers' free memory (-1: no answer).
struct SnapshotReports {
    std::vector<std::string> all;       // Select All
    std::vector<std::string> resident;  // Resident Software, adapter segment, interrupts, drivers alone
    std::vector<std::string> alone;     // interrupts and drivers alone
    long hma_free_bytes = -1;
    long xms_free_kb = -1, xms_largest_kb = -1;
    long ems_free_pages = -1, ems_total_pages = -1;
};

// The report lines of a list file: page headers (the date line, the banner,
// the RAM details column header, form feeds, the PC info) and the end mark
// left out.
std::vector<std::string> list_file_report_lines(const std::string& text);

// The changes from a to b as lines a user reads, one heading per kind of
// change; empty when nothing changed. The capturing program's own blocks
// and the free blocks are left out (each capture has its own).
std::vector<std::string> diff_reports(const SnapshotReports& a, const SnapshotReports& b);

}  // namespace host
