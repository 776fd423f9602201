/*
 * Tries up to three candidate folders in order and settles on the first whose QUARN.HLP is
 * readable.
 */
#include "host/help_file.h"

#include <unistd.h>

#include <filesystem>

namespace host {

namespace {

std::string program_folder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? "" : exe.parent_path().string();
}

bool holds_help(const std::string& folder) {
    return !folder.empty() && access((folder + "/QUARN.HLP").c_str(), R_OK) == 0;
}

}  // namespace

std::string find_help_folder() {
    std::string beside = program_folder();
    // An unknown program folder must stay empty so holds_help rejects it; with the suffix it would
    // become a path from the root.
    if (!beside.empty()) beside += "/../" QUARN_HELP_SUBDIR;
    for (const std::string& folder : {beside, std::string(QUARN_HELP_INSTALLED), std::string(QUARN_HELP_SOURCE)}) {
        if (!holds_help(folder)) continue;
        std::error_code ec;
        std::filesystem::path clean = std::filesystem::weakly_canonical(folder, ec);
        // The unresolved path already passed holds_help, so it still serves.
        return ec ? folder : clean.string();
    }
    return "";
}

}  // namespace host
