// quarn's own command line. Its options begin with "--"; every other
// argument is part of the DOS command line the program gets in its PSP
// (DOS switches begin with "/"). "--" ends quarn's options: all arguments
// after it go to the program as they are.
#pragma once

#include <string>
#include <vector>

namespace host {

struct Options {
    std::string machine;              // --machine NAME (empty: the default machine)
    bool list_machines = false;       // --list-machines[=names]
    bool list_machine_names = false;  //   =names: the names alone
    std::string keys_file;            // --keys FILE ("-": standard input)
    int key_delay_ms = -1;            // --key-delay MS (-1: the default)
    bool no_terminal = false;         // --no-terminal
    std::string dump_screen;          // --dump-screen FILE
    std::string printer_file;         // --printer FILE
    bool help = false;                // -h, --help
    bool version = false;             // --version
    bool report = false;              // --report [LETTERS]: the report to stdout
    std::string report_letters;       //   the menu letters of its sections
    bool json = false;                // --json: the machine as one JSON document
    std::string snapshot;             // --snapshot FILE: the captured machine
    std::string save_snapshot;        // --save-snapshot FILE
    std::vector<std::string> diff;    // --diff A.SNP B.SNP
    std::vector<std::string> dos_arguments;
    std::string error;                // not empty: the command line is wrong
};

Options parse_options(const std::vector<std::string>& args);

// The DOS command tail for the arguments: each one after a blank, as
// COMMAND.COM passes a command line (" /50 /D"); empty without arguments.
std::string command_tail(const std::vector<std::string>& dos_arguments);

// The program's arguments with what quarn's options add: /R and the letters
// for --report (and --json, which is built from the same report run).
std::vector<std::string> program_arguments(const Options& o);

// quarn's usage text (its own options, not the program's switches, and
// every exit status).
std::string usage_text();

// The names of quarn's options ("--machine", ...), from the table the
// parser and the usage text read.
std::vector<std::string> option_names();

// Every exit status of quarn and of the program (QUARN.EXE's own included).
struct ExitStatus {
    int code;
    const char* meaning;
};
const std::vector<ExitStatus>& exit_statuses();

// The files the options name, checked before the session starts: the key
// file must be a readable file (or "-"), the screen dump and the printer
// file must be writable where they are to go. Empty when they are, else
// what is wrong.
std::string check_option_files(const Options& options);

}  // namespace host
