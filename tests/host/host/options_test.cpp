/*
 * Checks how the host's command line is split between quarn itself and the simulated DOS program.
 * parse_options reports trouble in the error field of its result, and the words it does not take
 * are kept in order for the program. program_arguments then puts the report switch in front of
 * them. The last test covers the line ending conversion of standard output, which keeps state
 * between writes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/front_end.h"
#include "host/options.h"

using namespace host;

// A value may follow its option as the next word or after an equals sign. After a bare "--", even
// a word such as --x goes to the DOS program.
TEST(Options, OwnOptionsAndTheDosCommandLine) {
    Options o = parse_options({"--machine", "xt", "/50", "--keys=k.bin", "/D", "--", "--x", "/A"});
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.machine, "xt");
    EXPECT_EQ(o.keys_file, "k.bin");
    EXPECT_EQ(o.dos_arguments, (std::vector<std::string>{"/50", "/D", "--x", "/A"}));
    // Each argument gets a blank in front, so the tail starts with one, and no arguments give an
    // empty tail.
    EXPECT_EQ(command_tail(o.dos_arguments), " /50 /D --x /A");
    EXPECT_EQ(command_tail({}), "");

    Options d = parse_options({"--no-terminal", "--keys", "-", "--dump-screen", "s.txt", "/?"});
    EXPECT_EQ(d.error, "");
    EXPECT_TRUE(d.no_terminal);
    EXPECT_EQ(d.keys_file, "-");
    EXPECT_EQ(d.dump_screen, "s.txt");
    EXPECT_EQ(d.dos_arguments, (std::vector<std::string>{"/?"}));
}

TEST(Options, Errors) {
    EXPECT_EQ(parse_options({"--machine"}).error, "--machine needs a value");
    EXPECT_EQ(parse_options({"--colour"}).error, "unknown option --colour");
    EXPECT_EQ(parse_options({"--list-machines=1"}).error, "--list-machines takes no value or =names");
    EXPECT_EQ(parse_options({"--json=1"}).error, "--json takes no value");
    EXPECT_EQ(parse_options({"--diff", "a.snp"}).error, "--diff needs two snapshot files");
    EXPECT_EQ(parse_options({"--diff=a.snp", "b.snp", "c.snp"}).error, "--diff needs two snapshot files");
    EXPECT_TRUE(parse_options({"--list-machines=names"}).list_machine_names);
    EXPECT_FALSE(parse_options({"--list-machines"}).list_machine_names);
    EXPECT_EQ(parse_options({"--key-delay", "fast"}).error, "--key-delay needs milliseconds (0 to 60000)");
    EXPECT_EQ(parse_options({"--key-delay=0"}).key_delay_ms, 0);
    // Without a terminal a run needs its keys from elsewhere, but listing the machines needs none.
    EXPECT_NE(parse_options({"--no-terminal"}).error, "");
    EXPECT_EQ(parse_options({"--no-terminal", "--list-machines"}).error, "");
}

TEST(Options, ReportAndJsonBecomeTheReportSwitch) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> program;
    } cases[] = {
        {{"--report"}, {"/R"}},
        {{"--report", "RI", "/X"}, {"/RRI", "/X"}},
        {{"--report=ri"}, {"/Rri"}},
        // A switch after --report is the program's, not letters.
        {{"--report", "/50"}, {"/R", "/50"}},
        {{"--json", "--machine", "xt"}, {"/R"}},
    };
    // The letters are joined to /R with their case kept: RI gives /RRI and ri gives /Rri.
    for (const Case& c : cases) {
        Options o = parse_options(c.args);
        EXPECT_EQ(o.error, "") << c.args[0];
        EXPECT_EQ(program_arguments(o), c.program) << c.args[0];
    }
    EXPECT_NE(parse_options({"--report=R1"}).error, "");
    EXPECT_NE(parse_options({"--report", "--json"}).error, "");
}

// Every option of the table the parser reads is in the usage text, and so
// is every exit status.
TEST(Options, TheUsageTextNamesEveryOptionAndExitStatus) {
    std::string u = usage_text();
    // The blank after the name keeps a longer option that merely starts with it from counting.
    for (const std::string& name : option_names()) EXPECT_NE(u.find(name + " "), std::string::npos) << name;
    for (const ExitStatus& x : exit_statuses()) {
        char line[16];
        // Code 3 must stand at the start of a line as four blanks, the digit and two blanks.
        snprintf(line, sizeof line, "\n%5d  ", x.code);
        EXPECT_NE(u.find(line), std::string::npos) << x.code;
    }
    Options d = parse_options({"--diff", "a.snp", "b.snp", "/X"});
    EXPECT_EQ(d.diff, (std::vector<std::string>{"a.snp", "b.snp"}));
    EXPECT_EQ(d.dos_arguments, (std::vector<std::string>{"/X"}));
}

TEST(Options, StandardOutputLineEndings) {
    LineEndings le;
    EXPECT_EQ(le.convert("The Orvantis\r\n\r\nQUARN"), "The Orvantis\n\nQUARN");
    // A CR at the end of one write and the LF at the start of the next.
    EXPECT_EQ(le.convert("a\r"), "a");
    // The CR held back from the write before joins this LF into one line end, while the CR before
    // c is kept because no LF follows it.
    EXPECT_EQ(le.convert("\nb\rc"), "\nb\rc");
    EXPECT_EQ(le.convert("\r"), "");
    // A CR still held at the end of the output comes out only through flush.
    EXPECT_EQ(le.flush(), "\r");
}
