// quarn: the program on a simulated PC, drawn in the terminal.
#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "sim/builder.h"
#include "sim/sim.h"
#include "frame/program.h"
#include "host/front_end.h"
#include "host/help_file.h"
#include "sim/machines/machines.h"
#include "host/json_report.h"
#include "host/options.h"
#include "host/printer.h"
#include "host/renderer.h"
#include "host/version.h"
#include "host/snapshot_commands.h"
#include "host/terminal.h"

namespace {

bool read_file(const std::string& name, std::string& content) {
    if (name == "-") {
        content.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    content = s.str();
    return !in.bad();
}

bool write_file(const std::string& name, const std::string& content) {
    std::ofstream out(name, std::ios::binary);
    out << content;
    out.close();
    return !out.fail();
}

int fail(const std::string& message) {
    fprintf(stderr, "quarn: %s\n", message.c_str());
    return 1;
}

// The exit codes after which the screen holds a message of the program
// ("Error : file ... not found.", "Error => Check disk, ..."): every one
// but the usage text, the normal Exit and the end of the key input.
bool error_exit(int code) { return code != EXIT_USAGE && code != EXIT_NORMAL && code != EXIT_END_OF_INPUT; }

// The version gate's line went to the program's standard output (where
// --report's lines go): quarn says on standard error what refused it.
void refused_version_note() {
    const sim::Dos& d = sim::dos();
    bool true_version = d.major >= 5;   // AX=3306h answers from DOS 5 on
    int major = true_version ? d.true_major : d.major, minor = true_version ? d.true_minor : d.minor;
    if (major == 7 || major == 8)
        fprintf(stderr, "quarn: the machine runs DOS %d.%02d: the program reads DOS 7 and 8 only with /V (add /V to the command line)\n",
                major, minor);
    else
        fprintf(stderr, "quarn: the machine runs DOS %d.%02d, which the program does not read (DOS 2 to 8)\n", major,
                minor);
}

// Whether the command line asks for --diff, wherever its parse stopped.
bool diff_requested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--") break;
        if (std::string(argv[i]).rfind("--diff", 0) == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    host::Options opt = host::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!opt.error.empty()) {
        // --diff answers as diff(1) does: 1 is "different", trouble is 2.
        int code = fail(opt.error + " (quarn --help tells more)");
        return diff_requested(argc, argv) ? 2 : code;
    }
    if (opt.help) {
        fputs(host::usage_text().c_str(), stdout);
        return 0;
    }
    if (opt.version) {
        fputs(host::version_text().c_str(), stdout);
        return 0;
    }
    if (opt.list_machines) {
        for (const machines::MachineEntry& m : machines::all_machines()) {
            if (opt.list_machine_names) printf("%s\n", m.name);
            else printf("%-10s %s\n", m.name, m.description);
        }
        return 0;
    }
    const machines::MachineEntry* machine =
        opt.machine.empty() ? &machines::default_machine() : machines::find_machine(opt.machine);
    if (!machine) return fail("no machine named " + opt.machine + " (quarn --list-machines names them)");
    std::string problem = host::check_option_files(opt);
    if (!problem.empty()) return fail(problem);

    std::string keys;
    if (!opt.keys_file.empty() && !read_file(opt.keys_file, keys))
        return fail("cannot read the key file " + opt.keys_file);

    if (!opt.diff.empty()) return host::diff_command(opt.diff[0], opt.diff[1]);
    if (!opt.save_snapshot.empty()) return host::save_snapshot_command(*machine, opt);
    SnapshotInfo captured = {};
    std::string snapshot_json;
    if (!opt.snapshot.empty()) {
        if (!host::start_snapshot_machine(opt.snapshot, &captured)) return 2;
        // The machine is the captured one: its identity is what the capture
        // says of itself and what its BIOS said (date at F000:FFF5, model
        // byte at F000:FFFE).
        std::string bios_date = sim::peek_bytes(0xF000, 0xFFF5, 8);
        for (char& c : bios_date)
            if (c < 0x20 || c >= 0x7F) c = '.';
        captured.producer[sizeof captured.producer - 1] = 0;
        snapshot_json = host::snapshot_identity(opt.snapshot, captured.producer, captured.year, captured.month,
                                                captured.day, captured.hour, captured.minute, captured.dos_major,
                                                captured.dos_minor, bios_date,
                                                (uint8_t)sim::peek_bytes(0xF000, 0xFFFE, 1)[0]);
    } else {
        machine->build();
    }
    sim::set_command_tail(sim::dos().current_psp, host::command_tail(host::program_arguments(opt)));
    // The current directory stands for C:\ (the list file lands there).
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) sim::set_current_folder(cwd);
    // C:\HELP is the folder of the help file, wherever quarn runs from.
    std::string help = host::find_help_folder();
    if (!help.empty()) sim::mount_directory("HELP", help);
    // Without the terminal, a key file is the program's redirected input,
    // exactly as QUARN < KEYS.BIN. On the terminal it is replayed through
    // the keyboard at a pace one can follow.
    // A report without the menu draws nothing and reads no keys: its input
    // is an empty file, so a key read would end it with exit code 4.
    if (opt.report || opt.json || opt.plan) {
        opt.no_terminal = true;
        opt.keys_file = "-";
        keys.clear();
    }
    bool replay = !opt.keys_file.empty() && !opt.no_terminal;
    if (!opt.keys_file.empty() && !replay) sim::redirect_keys(keys);
    else sim::set_key_mode(sim::KeyMode::console);
    // On the terminal the clock is the real one, so the title screen stays
    // its five seconds; without it the simulated clock makes runs repeatable.
    sim::use_real_clock(!opt.no_terminal && host::terminal_real_clock());

    host::FrontEndSettings fs;
    fs.terminal = !opt.no_terminal;
    fs.console_keys = opt.keys_file.empty() || replay;
    fs.replay = replay;
    fs.replay_keys = keys;
    if (opt.key_delay_ms >= 0) fs.replay_delay_ms = opt.key_delay_ms;
    host::front_end_install(fs);
    // --json: the report's lines are not wanted, its facts are.
    if (opt.json) {
        sim::hooks().standard_output = nullptr;
        host::json_collect_start();
    }

    int code = sim::run(program_main);
    host::front_end_finish();
    if (code == EXIT_DOS_VERSION) refused_version_note();
    if (opt.json) {
        std::string doc = code != 0                ? ""
                          : opt.snapshot.empty() ? host::json_document(machine->name)
                                                 : host::json_document("snapshot", snapshot_json);
        if (doc.empty()) {
            fprintf(stderr, "quarn: the program ended (exit code %d) without its report: no JSON\n", code);
            if (code == 0) code = 1;
        }
        fputs(doc.c_str(), stdout);
    }

    // The terminal is back: what the program left on its screen at an
    // error exit stays readable, and goes where errors go.
    if (error_exit(code)) fputs(host::frame_message(host::current_frame()).c_str(), stderr);
    int result = code < 0 || code > 255 ? 1 : code;
    if (!opt.printer_file.empty()) {
        if (!write_file(opt.printer_file, sim::printer_bytes())) result = fail("cannot write " + opt.printer_file);
    } else {
        fputs(host::printer_note(sim::printer_bytes()).c_str(), stderr);
    }
    if (!opt.dump_screen.empty() && !write_file(opt.dump_screen, host::frame_text(host::last_frame())))
        result = fail("cannot write " + opt.dump_screen);
    return result;
}
