/*
 * Turns the argument list into an Options and produces the usage text and the option names from
 * the same table. parse_options looks an argument up in option_table, lets the entry's form decide
 * where the value comes from, and hands that value to the entry's apply function, which stores it.
 * Nothing here prints or exits: a refused command line comes back as text in Options::error, which
 * a caller has to look at before using the other fields. Afterwards program_arguments and
 * command_tail turn the parsed result into what the simulated program receives.
 */
#include "host/options.h"

#include <stdio.h>
#include <stdlib.h>

#include "base/exit_codes.h"

namespace host {

namespace {

// Compares against the ASCII ranges, so the result does not change with the locale. Empty text is
// refused, which keeps an empty argument after --report from being taken as its value.
bool letters_only(const std::string& v) {
    if (v.empty()) return false;
    for (char c : v)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

// Each option's effect on Options, given its value ("" for options that
// take none); false with o.error set when the value is refused.
bool set_machine(Options& o, const std::string& v) { o.machine = v; return true; }
// The setters for names store the value unchecked. A repeated option overwrites the earlier value,
// and an empty one, as in --keys=, leaves the field as if the option had not been given.
bool set_keys(Options& o, const std::string& v) { o.keys_file = v; return true; }
bool set_dump_screen(Options& o, const std::string& v) { o.dump_screen = v; return true; }
bool set_printer(Options& o, const std::string& v) { o.printer_file = v; return true; }
bool set_snapshot(Options& o, const std::string& v) { o.snapshot = v; return true; }
bool set_save_snapshot(Options& o, const std::string& v) { o.save_snapshot = v; return true; }
// The value has no name in the flag setters because the NO_VALUE form has already refused one.
bool set_version(Options& o, const std::string&) { o.version = true; return true; }
bool set_no_terminal(Options& o, const std::string&) { o.no_terminal = true; return true; }
bool set_json(Options& o, const std::string&) { o.json = true; return true; }
bool set_help(Options& o, const std::string&) { o.help = true; return true; }

// strtol stops at the first character it cannot use, so the whole value was a number only if end
// points at the terminating zero: "250ms" stops at the m and is refused. Empty text would pass
// that test as 0, hence its own check. A number too large for long comes back as LONG_MAX or
// LONG_MIN and fails the range test, which is made before the cast to int. 0 is accepted and
// differs from the -1 of an option not given.
bool set_key_delay(Options& o, const std::string& v) {
    char* end = nullptr;
    long ms = strtol(v.c_str(), &end, 10);
    if (v.empty() || *end != 0 || ms < 0 || ms > 60000) {
        o.error = "--key-delay needs milliseconds (0 to 60000)";
        return false;
    }
    o.key_delay_ms = (int)ms;
    return true;
}

// The value arrives only through "=", so in "--list-machines names" the second word becomes a DOS
// argument. The flags are set before the check, which does no harm because parsing ends as soon as
// error is set.
bool set_list_machines(Options& o, const std::string& v) {
    o.list_machines = true;
    o.list_machine_names = v == "names";
    if (!v.empty() && v != "names") {
        o.error = "--list-machines takes no value or =names";
        return false;
    }
    return true;
}

// The letters test matters for the attached form: --report=R1 is refused here, while in "--report
// R1" the parser does not take R1 as the value and passes it to the program.
bool set_report(Options& o, const std::string& v) {
    o.report = true;
    if (!v.empty() && !letters_only(v)) {
        o.error = "--report takes the menu letters of the sections (e.g. RI)";
        return false;
    }
    o.report_letters = v;
    return true;
}

// Splits at the first tab, which the TWO_FILES case of parse_options put between the names. For
// "A.SNP\tB.SNP" the tab is at 5, giving characters 0 to 4 and those from 6 on.
bool set_diff(Options& o, const std::string& v) {
    size_t tab = v.find('\t');
    o.diff = {v.substr(0, tab), v.substr(tab + 1)};
    return true;
}

// How an option takes its value.
enum ValueForm {
    NO_VALUE,         // --name (=value refused)
    VALUE,            // --name VALUE or --name=VALUE
    ATTACHED_ONLY,    // --name or --name=VALUE
    LETTERS,          // --name, --name=LETTERS, or --name LETTERS when the next argument is letters only
    TWO_FILES,        // --name A B
};

// One row serves the parser, the usage text and option_names, so a new option needs a setter and a
// row here. apply sees the value after form has been dealt with and does not know how it was
// written. Line breaks inside usage separate lines; the indent is added by usage_text.
struct OptionEntry {
    const char* name;      // "--name"
    const char* alias;     // another spelling ("-h"), or nullptr
    ValueForm form;
    bool (*apply)(Options&, const std::string&);
    const char* usage;     // its lines of the usage text, the first beginning with its form
};

// quarn's options, in the order of the usage text.
const OptionEntry option_table[] = {
    {"--machine", nullptr, VALUE, set_machine,
     "--machine NAME      the simulated machine (default: the first one listed;\n"
     "                    freedos runs DOS 7.10, which the program reads with /V)"},
    {"--list-machines", nullptr, ATTACHED_ONLY, set_list_machines,
     "--list-machines     name the machines with their descriptions, one a line\n"
     "--list-machines=names  the names alone, for scripts"},
    {"--keys", nullptr, VALUE, set_keys,
     "--keys FILE         keys from FILE instead of the keyboard (\"-\": standard\n"
     "                    input): a key is its byte, an extended key 00h and its\n"
     "                    scan code; on the terminal they are typed one by one\n"
     "                    as the program waits, exit code 4 when they run out"},
    {"--key-delay", nullptr, VALUE, set_key_delay,
     "--key-delay MS      the pause before each key from the file (default 250)"},
    {"--no-terminal", nullptr, NO_VALUE, set_no_terminal,
     "--no-terminal       draw nothing; with --keys the file is the program's\n"
     "                    redirected input, as QUARN < FILE"},
    {"--dump-screen", nullptr, VALUE, set_dump_screen,
     "--dump-screen FILE  write the last screen to FILE as text (the one the\n"
     "                    program waited on when the keys ran out)"},
    {"--report", nullptr, LETTERS, set_report,
     "--report [LETTERS]  write the report of the sections the menu letters\n"
     "                    name (all of Select All without letters) to standard\n"
     "                    output and end, as QUARN /R: no screen, no keys"},
    {"--json", nullptr, NO_VALUE, set_json,
     "--json              write the machine as one JSON document to standard\n"
     "                    output (schema: docs/quarn-machine.schema.json)"},
    {"--printer", nullptr, VALUE, set_printer,
     "--printer FILE      keep what the program prints (PRN, LPT1) in FILE"},
    {"--help", "-h", NO_VALUE, set_help,
     "-h, --help          this text"},
    {"--version", nullptr, NO_VALUE, set_version,
     "--version           the program's version and this build's"},
    {"--snapshot", nullptr, VALUE, set_snapshot,
     "--snapshot FILE     run on the machine captured in FILE (QUARN /W); a\n"
     "                    pipe or FIFO is read as a stream (--snapshot <(...))"},
    {"--save-snapshot", nullptr, VALUE, set_save_snapshot,
     "--save-snapshot FILE  write a snapshot of the simulated machine to FILE"},
    {"--diff", nullptr, TWO_FILES, set_diff,
     "--diff A.SNP B.SNP  what changed from snapshot A to snapshot B"},
};

// Matches whole names only, without abbreviations. The alias is tested for nullptr first because
// comparing a std::string with a null pointer is undefined. The result points into the static
// table, so it stays valid for the whole run.
const OptionEntry* find_option(const std::string& name) {
    for (const OptionEntry& e : option_table)
        if (name == e.name || (e.alias && name == e.alias)) return &e;
    return nullptr;
}

}  // namespace

// Works from left to right and returns at the first error, with the options before it already
// applied. Conflicts between options are tested after the loop, so their order on the command line
// does not matter.
Options parse_options(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            // When "--" is the last argument, i + 1 equals args.size() and the range is empty, so
            // nothing is added.
            o.dos_arguments.insert(o.dos_arguments.end(), args.begin() + (long)i + 1, args.end());
            break;
        }
        // The table lookup is what catches -h, which lacks the two dashes. Other words with a
        // single dash, and "-h=1" too, go to the program. An unknown word with two dashes goes on
        // and is refused below.
        if (a.rfind("--", 0) != 0 && !find_option(a)) {
            o.dos_arguments.push_back(a);
            continue;
        }
        std::string name = a, value;
        bool has_value = false;
        // The first "=" divides name and value, so --keys=a=b names the file a=b. has_value is
        // kept apart from the text because --keys= has a value, though an empty one, and must not
        // take the next argument.
        size_t eq = a.find('=');
        if (eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            has_value = true;
        }
        const OptionEntry* e = find_option(name);
        if (!e) {
            o.error = "unknown option " + name;
            return o;
        }
        switch (e->form) {
        case NO_VALUE:
            if (has_value) {
                o.error = name + " takes no value";
                return o;
            }
            break;
        case VALUE:
            if (!has_value) {
                if (i + 1 >= args.size()) {
                    o.error = name + " needs a value";
                    return o;
                }
                // The next argument is taken whatever it looks like: "--keys --json" reads keys
                // from a file called --json. Advancing i keeps the loop from parsing it again.
                value = args[++i];
            }
            break;
        case ATTACHED_ONLY: break;
        case LETTERS:
            // The letters are optional: the next argument is taken when it
            // is made of letters only.
            if (!has_value && i + 1 < args.size() && letters_only(args[i + 1])) value = args[++i];
            break;
        case TWO_FILES:
            // Both names must follow: with --diff at 0, three arguments pass (2 < 3) and two are
            // refused (2 >= 2).
            if (has_value || i + 2 >= args.size()) {
                o.error = name + " needs two snapshot files";
                return o;
            }
            // apply takes a single string, so the two names travel joined by a tab and set_diff
            // parts them again.
            value = args[i + 1] + "\t" + args[i + 2];
            i += 2;
            break;
        }
        // A false result means the setter has already filled in o.error, so no message is added.
        if (!e->apply(o, value)) return o;
    }
    // Only one conflict is reported: a later test that also applies replaces this message.
    if (o.report && o.json) o.error = "--report and --json exclude each other";
    if (!o.snapshot.empty() && !o.machine.empty())
        o.error = "--snapshot and --machine exclude each other (the snapshot is the machine)";
    else if (o.no_terminal && o.keys_file.empty() && !o.list_machines && !o.help && !o.version && !o.report &&
             !o.json && o.diff.empty() && o.save_snapshot.empty())
        o.error = "--no-terminal needs --keys FILE (there is no keyboard without the terminal)";
    return o;
}

// Adds no quotes, so an argument with a blank inside looks like two to the program.
std::string command_tail(const std::vector<std::string>& dos_arguments) {
    std::string tail;
    for (const std::string& a : dos_arguments) tail += " " + a;
    return tail;
}

// The added switch comes before the user's own: --report RI with /V gives "/RRI", "/V".
// parse_options refuses --report together with --json, so at most one /R is added for a command
// line without error.
std::vector<std::string> program_arguments(const Options& o) {
    std::vector<std::string> a;
    if (o.report) a.push_back("/R" + o.report_letters);
    if (o.json) a.push_back("/R");
    a.insert(a.end(), o.dos_arguments.begin(), o.dos_arguments.end());
    return a;
}

// Built on the first call and kept until the process ends, so callers may hold the reference.
// usage_text prints the rows in this order and starts a new line at each line break in a meaning.
const std::vector<ExitStatus>& exit_statuses() {
    static const std::vector<ExitStatus> table = {
        {EXIT_USAGE, "the usage text was shown (/?); the report without the menu was written\n"
                     "(--report, --json); --diff: the snapshots are equal"},
        {1, "quarn's own: a wrong option, a file it cannot read or write, no terminal\n"
            "to draw on; --diff: the snapshots differ"},
        {EXIT_DOS_VERSION, "the machine's DOS version is refused (7 and 8 need /V); --snapshot and\n"
                           "--save-snapshot: the file cannot be used; --diff: trouble (a file that\n"
                           "cannot be used, a wrong option)"},
        {EXIT_NORMAL, "Exit chosen in the option menu: the normal end"},
        {EXIT_END_OF_INPUT, "the keys from --keys ran out"},
        {EXIT_HELP_MISSING, "the help file cannot be opened"},
        {EXIT_LIST_FILE, "the list file or the printer cannot be opened"},
        {EXIT_SNAPSHOT_NAME, "/W with a name or limits that break its rules"},
        {EXIT_NO_MEMORY, "not enough memory (the report store, the capture)"},
        {EXIT_NEEDS_386, "an 8086, 8088 or 286 (QUARN.EXE only)"},
        {EXIT_SNAPSHOT_WRITE, "the snapshot file cannot be written (disk full)"},
        {EXIT_SWITCH, "/R (--report) with a letter that names no section, C with /X, or /R\n"
                      "with /W"},
        {130, "Ctrl-C"},
        {250, "QUARN.EXE: code that could not be read from the program's file"},
        {251, "QUARN.EXE: a call into code given back at start-up (a fault)"},
        {252, "QUARN.EXE: DOS could not shrink the program's memory block"},
        {253, "QUARN.EXE: cross-group calls nested too deep (a fault)"},
        {254, "QUARN.EXE: a call through a pointer to no code (a fault)"},
    };
    return table;
}

std::string usage_text() {
    std::string s = "usage: quarn [options] [DOS switches]   e.g. quarn /50, quarn /?\n"
                    "Runs the program on a simulated PC drawn in this terminal.\n";
    for (const OptionEntry& e : option_table) {
        std::string u = e.usage;
        // Cuts the text into lines: a missing line break counts as one at the end, and nl + 1 then
        // lies beyond the size and ends the loop. For "a\nb" at goes 0, 2, 4.
        for (size_t at = 0; at < u.size();) {
            size_t nl = u.find('\n', at);
            if (nl == std::string::npos) nl = u.size();
            s += "  " + u.substr(at, nl - at) + "\n";
            at = nl + 1;
        }
    }
    s += "  --                  the remaining arguments all go to the program\n"
         "The program's exit code is quarn's. Exit status:\n";
    for (const ExitStatus& x : exit_statuses()) {
        std::string m = x.meaning;
        // Five places for the number, two blanks and the terminating zero fill the eight bytes
        // exactly; 130 becomes "  130  ".
        char code[8];
        snprintf(code, sizeof code, "%5d  ", x.code);
        std::string indent = code;
        for (size_t at = 0; at < m.size();) {
            size_t nl = m.find('\n', at);
            if (nl == std::string::npos) nl = m.size();
            s += indent + m.substr(at, nl - at) + "\n";
            // Seven blanks, the width of the number column, so later lines of a meaning stand
            // under the first.
            indent = "       ";
            at = nl + 1;
        }
    }
    s += "The folder quarn starts in is the program's C:\\.\n";
    return s;
}

// Gives the main spellings in table order. The alias -h and the bare "--" are not among them.
std::vector<std::string> option_names() {
    std::vector<std::string> names;
    for (const OptionEntry& e : option_table) names.push_back(e.name);
    return names;
}

}  // namespace host
