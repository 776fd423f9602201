// The files quarn's options name, checked before the session starts, so a
// wrong name fails at once with quarn's own exit code instead of after the
// session (or silently).
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/options.h"

namespace host {

namespace {

std::string readable_file(const std::string& name) {
    struct stat s;
    if (stat(name.c_str(), &s) != 0) return strerror(errno);
    if (S_ISDIR(s.st_mode)) return "it is a folder";
    if (access(name.c_str(), R_OK) != 0) return strerror(errno);
    return "";
}

// A file that can be created or replaced: an existing file that is not a
// folder and can be written, or a new name in a folder that can be.
std::string writable_file(const std::string& name) {
    struct stat s;
    if (stat(name.c_str(), &s) == 0) {
        if (S_ISDIR(s.st_mode)) return "it is a folder";
        return access(name.c_str(), W_OK) == 0 ? "" : strerror(errno);
    }
    if (errno != ENOENT) return strerror(errno);
    size_t slash = name.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    if (stat(folder.c_str(), &s) != 0) return "no folder " + folder;
    if (!S_ISDIR(s.st_mode)) return folder + " is not a folder";
    if (access(folder.c_str(), W_OK | X_OK) != 0) return "cannot create files in " + folder;
    return "";
}

}  // namespace

std::string check_option_files(const Options& o) {
    std::string why;
    if (!o.keys_file.empty() && o.keys_file != "-" && !(why = readable_file(o.keys_file)).empty())
        return "cannot read the key file " + o.keys_file + ": " + why;
    if (!o.dump_screen.empty() && !(why = writable_file(o.dump_screen)).empty())
        return "cannot write the screen dump " + o.dump_screen + ": " + why;
    if (!o.printer_file.empty() && !(why = writable_file(o.printer_file)).empty())
        return "cannot write the printer file " + o.printer_file + ": " + why;
    return "";
}

}  // namespace host
