/*
 * Puts an argument string on the simulated machine, lets parse_command_line() read it, and
 * compares what it leaves in run_config with what is expected. The settings are gathered by
 * parsed() into one Parsed value, whose initial values are those of an empty command line, so a
 * case names only what its switches change. start() comes before each parse, because it builds the
 * machine anew and clears run_config. The question mark ends the program, so that test runs the
 * parser under sim::run() and checks the exit code and the text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/builder.h"
#include "sim/sim.h"
#include "frame/startup/command_line.h"
#include "base/run_config.h"

namespace {

// The switch character goes both into the build options and to the simulated DOS, which the parser
// is to ask for it. run_config is a global; without the reset a switch of one case would still be
// set in the next.
void start(const std::string& arguments, char switch_char = '/') {
    sim::MachineOptions o;
    o.arguments = arguments;
    o.switch_char = switch_char;
    sim::build_basic_machine(o);
    sim::dos().switch_char = switch_char;
    run_config = RunConfig();
}

// The expected help text in full, without line ends. It is a copy of its own, so a change to the
// program's help must be made here as well.
const char* const usage[] = {
    "The Orvantis",
    "",
    "QUARN [/25 | /43 | /50] [/Cx] [/D] [/A] [/N] [/X] [/Uxxxx...]",
    "",
    "  /Cx   Check unused area in Reserved memory",
    "          /C1  check area of  256 bytes",
    "          /C2  check area of  512 bytes",
    "          /C3  check area of 1024 bytes",
    "          /C4  check area of 2048 bytes (default)",
    "  /D    Debug mode",
    "  /A    Show all information, even under MS-Windows",
    "  /N    Disable network detection",
    "  /X    Disable incompatible functions",
    "  /U    Start search for first upper MCB",
    "          /U           start at address A000h, interval 0001h (default)",
    "          /Uxxxx-      start at address xxxxh, interval 0001h",
    "          /Uxxxx-yyyy  start at address xxxxh, interval yyyyh",
    "          /Uxxxx...    start at address xxxxh, max 10 addresses",
    "  /25   25 lines per screen",
    "  /43   43 lines per screen (EGA)",
    "  /50   50 lines per screen (VGA)",
    "  /P    Upper memory plan: what to load high, CONFIG.NEW and AUTOEXEC.NEW",
    "  /R    Report to standard output, no menu: /R[RETIDSVNCAU], all without letters",
    "  /V    Accept DOS 7 and 8 (FreeDOS, DR-DOS, Windows 9x), read as DOS 5",
    "  /W    Write a snapshot of this PC: /W[name][:KB[:PAGES]] (QUARN.SNP)",
};

std::string usage_output() {
    std::string s;
    for (const char* line : usage) s += std::string(line) + "\r\n";
    return s;
}

// What the parse leaves, in one comparable form.
struct Parsed {
    bool debug = false, all = false, network = false, incompatible = false, s = false, t = false,
         new_dos = false, write = false, report = false;
    std::string letters;
    uint16_t check = 2048;
    bool given = false, scan = true, list = false;
    uint16_t start = 0xA000, interval = 1;
    std::vector<uint16_t> addresses;

    // Compares every member, so a field added here must be filled in parsed() too, and belongs in
    // the output operator.
    bool operator==(const Parsed&) const = default;
};

Parsed parsed() {
    Parsed p;
    const RunConfig& c = run_config;
    p.debug = c.debug_mode;
    p.all = c.show_all;
    p.network = c.no_network;
    p.incompatible = c.no_incompatible;
    p.s = c.switch_s;
    p.t = c.switch_t;
    p.write = c.write_snapshot;
    p.report = c.report_only;
    p.letters = c.report_letters;
    p.new_dos = c.allow_new_dos;
    p.check = c.check_area_size;
    p.given = c.umb_search_given;
    p.scan = c.umb_scan_form;
    p.list = c.umb_list_form;
    // start and interval count only in the scan form. Without it both become 0, the values
    // list_of() expects, whatever run_config still holds.
    if (p.scan) {
        p.start = c.umb_start;
        p.interval = c.umb_interval;
    } else {
        p.start = 0;
        p.interval = 0;
    }
    // umb_list is used from index 1, so the loop runs from 1 up to and including umb_count.
    if (p.list)
        for (uint16_t j = 1; j <= c.umb_count; ++j) p.addresses.push_back(c.umb_list[j]);
    return p;
}

// Used by the test library to show both values when a comparison fails. std::hex comes after the
// flags and check, so the check size is printed in decimal and the addresses in hexadecimal.
std::ostream& operator<<(std::ostream& os, const Parsed& p) {
    os << "debug=" << p.debug << " all=" << p.all << " net=" << p.network << " x=" << p.incompatible
       << " s=" << p.s << " t=" << p.t << " w=" << p.write << " r=" << p.report << ":" << p.letters << " v=" << p.new_dos << " check=" << p.check
       << " given=" << p.given << " scan=" << p.scan << " list=" << p.list << std::hex
       << " start=" << p.start << " interval=" << p.interval << " addresses=";
    for (uint16_t a : p.addresses) os << a << ",";
    return os;
}

Parsed scan_from(uint16_t start, uint16_t interval) {
    Parsed p;
    p.given = true;
    p.start = start;
    p.interval = interval;
    return p;
}

Parsed list_of(std::vector<uint16_t> addresses) {
    Parsed p;
    p.given = true;
    p.scan = false;
    p.start = 0;
    p.interval = 0;
    p.list = true;
    p.addresses = addresses;
    return p;
}

Parsed with(void (*change)(Parsed&)) {
    Parsed p;
    change(p);
    return p;
}

TEST(CommandLine, Switches) {
    Parsed defaults;
    // A /U with a dash and one without can stand together: /UC800-0010 sets the scan and /UD000
    // adds the list, neither undoing the other.
    Parsed both = scan_from(0xC800, 0x10);
    both.list = true;
    both.addresses = {0xD000};
    // How the /U cases come out: four digits make one address, so in /UE000D000C800D8 the two
    // digits left over are dropped and three addresses remain, in ascending order. The long /U
    // holds eleven addresses; /U and ten times four digits are 42 characters, so A000 is cut off.
    // An interval that is too short or zero, as 12 or 0000, becomes 1.
    struct Case {
        const char* arguments;
        Parsed expected;
    } cases[] = {
        {"", defaults},
        {"/25 /43 /50 C800 ?", defaults},
        {"/D", with([](Parsed& p) { p.debug = true; })},
        {"/debug", with([](Parsed& p) { p.debug = true; })},
        {"/a /n /x", with([](Parsed& p) { p.all = p.network = p.incompatible = true; })},
        // S and T are recorded and nothing more; a parameter that begins
        // with the letter acts as it.
        {"/S /T", with([](Parsed& p) { p.s = p.t = true; })},
        {"/SOMETHING /Tx", with([](Parsed& p) { p.s = p.t = true; })},
        {"/W", with([](Parsed& p) { p.write = true; })},
        {"/wBefore:64", with([](Parsed& p) { p.write = true; })},
        {"/R", with([](Parsed& p) { p.report = true; })},
        {"/rie", with([](Parsed& p) { p.report = true; p.letters = "IE"; })},
        // The switch character ends /R's letters; what follows is a switch.
        {"/R/S", with([](Parsed& p) { p.report = p.s = true; })},
        {"/RI/T", with([](Parsed& p) { p.report = p.t = true; p.letters = "I"; })},
        // As everywhere, a switch takes the rest of its parameter: /D/T is D.
        {"/RD/D/T", with([](Parsed& p) { p.report = true; p.letters = "D"; })},
        {"/V", with([](Parsed& p) { p.new_dos = true; })},
        {"/C1", with([](Parsed& p) { p.check = 256; })},
        {"/c2", with([](Parsed& p) { p.check = 512; })},
        {"/C3", with([](Parsed& p) { p.check = 1024; })},
        {"/C4", defaults},
        {"/C7", defaults},
        {"/C", defaults},
        {"/C1 /C", defaults},
        {"/U", scan_from(0xA000, 1)},
        {"/uc800-0010", scan_from(0xC800, 0x10)},
        {"/UC800-", scan_from(0xC800, 1)},
        {"/UC800-12", scan_from(0xC800, 1)},
        {"/UC800-0000", scan_from(0xC800, 1)},
        {"/UC800", list_of({0xC800})},
        {"/UD000C800", list_of({0xC800, 0xD000})},
        {"/UE000D000C800D8", list_of({0xC800, 0xD000, 0xE000})},
        // Cut to 42 characters: ten addresses, sorted.
        {"/UF000E800E000D800D000C800C000B800B000A800A000",
         list_of({0xA800, 0xB000, 0xB800, 0xC000, 0xC800, 0xD000, 0xD800, 0xE000, 0xE800, 0xF000})},
        {"/UC800-0010 /UD000", both},
        // Discarded: below A000h, not a hexadecimal digit, and every /U after one of them.
        {"/U9000-", defaults},
        {"/UC80G", defaults},
        {"/UC800-001G", defaults},
        {"/UC800 /U9000-", defaults},
        {"/U9000- /UC800", defaults},
        {"/UC80G /U", defaults},
        // Three to five characters without the dash: nothing.
        {"/UABC", defaults},
        {"/UC800 /UABC", list_of({0xC800})},
    };
    for (const Case& c : cases) {
        start(c.arguments);
        parse_command_line();
        EXPECT_EQ(parsed(), c.expected) << "arguments: " << c.arguments;
        // Discarded parameters are passed over without a message.
        EXPECT_EQ(sim::standard_output(), "") << c.arguments;
    }
}

TEST(CommandLine, TheSwitchCharacterIsTheOneDosReports) {
    // With the dash as switch character /A is no switch, so all stays false. In -uC800- the first
    // dash begins the switch and the last one asks for the scan form.
    start("-D /A -C1 -uC800-", '-');
    parse_command_line();
    Parsed expected = scan_from(0xC800, 1);
    expected.debug = true;
    expected.check = 256;
    EXPECT_EQ(parsed(), expected);
}

TEST(CommandLine, QuestionMarkShowsTheUsageAndEndsWithCode0) {
    struct Case {
        const char* arguments;
        char switch_char;
    } cases[] = {{"/?", '/'}, {"/D /? /X", '/'}, {"-?", '-'}};
    for (const Case& c : cases) {
        start(c.arguments, c.switch_char);
        // The parser ends the program here instead of returning; sim::run() turns that end into an
        // exit code the test can compare.
        int code = sim::run(std::function<void()>(parse_command_line));
        EXPECT_EQ(code, 0) << c.arguments;
        EXPECT_EQ(sim::standard_output(), usage_output()) << c.arguments;
        // Parameters after the question mark are not looked at.
        EXPECT_FALSE(run_config.no_incompatible) << c.arguments;
    }
}

}  // namespace
