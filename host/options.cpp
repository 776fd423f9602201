#include "host/options.h"

#include <stdlib.h>

namespace host {

Options parse_options(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            o.dos_arguments.insert(o.dos_arguments.end(), args.begin() + (long)i + 1, args.end());
            break;
        }
        if (a == "-h") {
            o.help = true;
            continue;
        }
        if (a.rfind("--", 0) != 0) {
            o.dos_arguments.push_back(a);
            continue;
        }
        std::string name = a, value;
        bool has_value = false;
        size_t eq = a.find('=');
        if (eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            has_value = true;
        }
        auto take_value = [&]() -> bool {
            if (has_value) return true;
            if (i + 1 >= args.size()) {
                o.error = name + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        auto no_value = [&]() -> bool {
            if (has_value) o.error = name + " takes no value";
            return !has_value;
        };
        if (name == "--machine") {
            if (!take_value()) return o;
            o.machine = value;
        } else if (name == "--keys") {
            if (!take_value()) return o;
            o.keys_file = value;
        } else if (name == "--key-delay") {
            if (!take_value()) return o;
            char* end = nullptr;
            long ms = strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != 0 || ms < 0 || ms > 60000) {
                o.error = "--key-delay needs milliseconds (0 to 60000)";
                return o;
            }
            o.key_delay_ms = (int)ms;
        } else if (name == "--dump-screen") {
            if (!take_value()) return o;
            o.dump_screen = value;
        } else if (name == "--printer") {
            if (!take_value()) return o;
            o.printer_file = value;
        } else if (name == "--version") {
            if (!no_value()) return o;
            o.version = true;
        } else if (name == "--snapshot") {
            if (!take_value()) return o;
            o.snapshot = value;
        } else if (name == "--save-snapshot") {
            if (!take_value()) return o;
            o.save_snapshot = value;
        } else if (name == "--diff") {
            if (has_value || i + 2 >= args.size()) {
                o.error = "--diff needs two snapshot files";
                return o;
            }
            o.diff = {args[i + 1], args[i + 2]};
            i += 2;
        } else if (name == "--list-machines") {
            if (!no_value()) return o;
            o.list_machines = true;
        } else if (name == "--no-terminal") {
            if (!no_value()) return o;
            o.no_terminal = true;
        } else if (name == "--report") {
            o.report = true;
            // The letters are optional: the next argument is taken when it
            // is made of letters only.
            auto letters_only = [](const std::string& v) {
                if (v.empty()) return false;
                for (char c : v)
                    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
                return true;
            };
            if (has_value) {
                if (!value.empty() && !letters_only(value)) {
                    o.error = "--report takes the menu letters of the sections (e.g. RI)";
                    return o;
                }
                o.report_letters = value;
            } else if (i + 1 < args.size() && letters_only(args[i + 1])) {
                o.report_letters = args[++i];
            }
        } else if (name == "--json") {
            if (!no_value()) return o;
            o.json = true;
        } else if (name == "--plan") {
            if (!no_value()) return o;
            o.plan = true;
        } else if (name == "--help") {
            if (!no_value()) return o;
            o.help = true;
        } else {
            o.error = "unknown option " + name;
            return o;
        }
    }
    if (o.report && o.json) o.error = "--report and --json exclude each other";
    if (o.plan && (o.report || o.json)) o.error = "--plan excludes --report and --json (the JSON holds the plan)";
    if (!o.snapshot.empty() && !o.machine.empty())
        o.error = "--snapshot and --machine exclude each other (the snapshot is the machine)";
    else if (o.no_terminal && o.keys_file.empty() && !o.list_machines && !o.help && !o.version && !o.report &&
             !o.json && !o.plan && o.diff.empty() && o.save_snapshot.empty())
        o.error = "--no-terminal needs --keys FILE (there is no keyboard without the terminal)";
    return o;
}

std::string command_tail(const std::vector<std::string>& dos_arguments) {
    std::string tail;
    for (const std::string& a : dos_arguments) tail += " " + a;
    return tail;
}

std::vector<std::string> program_arguments(const Options& o) {
    std::vector<std::string> a;
    if (o.report) a.push_back("/R" + o.report_letters);
    // The JSON document holds the upper memory plan too (no files written).
    if (o.json) a.push_back("/RAU");
    if (o.plan) a.push_back("/P");
    a.insert(a.end(), o.dos_arguments.begin(), o.dos_arguments.end());
    return a;
}

std::string usage_text() {
    return "usage: quarn [options] [DOS switches]   e.g. quarn /50, quarn /?\n"
           "Runs the program on a simulated PC drawn in this terminal.\n"
           "  --machine NAME      the simulated machine (default: the first one listed)\n"
           "  --list-machines     name the machines, one a line\n"
           "  --keys FILE         keys from FILE instead of the keyboard (\"-\": standard\n"
           "                      input): a key is its byte, an extended key 00h and its\n"
           "                      scan code; on the terminal they are typed one by one\n"
           "                      as the program waits, exit code 4 when they run out\n"
           "  --key-delay MS      the pause before each key from the file (default 250)\n"
           "  --no-terminal       draw nothing; with --keys the file is the program's\n"
           "                      redirected input, as QUARN < FILE\n"
           "  --dump-screen FILE  write the last screen to FILE as text (the one the\n"
           "                      program waited on when the keys ran out)\n"
           "  --report [LETTERS]  write the report of the sections the menu letters\n"
           "                      name (all of Select All without letters) to standard\n"
           "                      output and end, as QUARN /R: no screen, no keys\n"
           "  --json              write the machine as one JSON document to standard\n"
           "                      output (schema: docs/quarn-machine.schema.json)\n"
           "  --plan              write the upper memory plan to standard output and\n"
           "                      CONFIG.NEW and AUTOEXEC.NEW beside the start-up files,\n"
           "                      as QUARN /P (on this machine or a --snapshot)\n"
           "  --printer FILE      keep what the program prints (PRN, LPT1) in FILE\n"
           "  -h, --help          this text\n"
           "  --version           the program's version and this build's\n"
           "  --snapshot FILE     run on the machine captured in FILE (QUARN /S)\n"
           "  --save-snapshot FILE  write a snapshot of the simulated machine to FILE\n"
           "  --diff A.SNP B.SNP  what changed from snapshot A to snapshot B (exit code\n"
           "                      0 equal, 1 different, 2 a file cannot be used)\n"
           "  --                  the remaining arguments all go to the program\n"
           "The program's exit code is quarn's; 1 is quarn's own (a wrong option, a file\n"
           "it cannot read or write, no terminal to draw on). Ctrl-C leaves at once\n"
           "(exit code 130). The folder quarn starts in is the program's C:\\.\n";
}

}  // namespace host
