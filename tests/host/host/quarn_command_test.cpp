// quarn as a user runs it: the binary built beside the tests, started in a
// folder of the test's own, with its exit code, standard output and
// standard error; on a pseudo-terminal for what the terminal shows.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string quarn_binary() { return (fs::read_symlink("/proc/self/exe").parent_path() / "quarn").string(); }

struct QuarnRun {
    int code = -1;
    std::string out, err;
};

std::string read_all(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, (size_t)n);
    return s;
}

void exec_quarn(const std::vector<std::string>& args, const fs::path& folder,
                const std::vector<std::string>& env, bool remove_folder) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    if (remove_folder && rmdir(folder.c_str()) != 0) _exit(127);
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    std::vector<char*> argv;
    std::string bin = quarn_binary();
    argv.push_back(bin.data());
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(127);
}

// quarn without a terminal: standard input from /dev/null, no controlling
// terminal (setsid), so nothing can reach the test's own terminal. With
// remove_folder the folder it starts in is gone once it runs.
QuarnRun run_quarn(const std::vector<std::string>& args, const fs::path& folder,
              const std::vector<std::string>& env = {}, bool remove_folder = false) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        exec_quarn(args, folder, env, remove_folder);
    }
    close(out[1]);
    close(err[1]);
    QuarnRun r;
    r.out = read_all(out[0]);
    r.err = read_all(err[0]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

std::string file_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

class QuarnCommand : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quarn_cmd_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "work");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

}  // namespace

TEST_F(QuarnCommand, OptionsAreCheckedBeforeTheSession) {
    write_file(dir / "k.bin", "x");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--keys", "work"}, "quarn: cannot read the key file work: it is a folder\n"},
        {{"--keys", "none.bin"}, "quarn: cannot read the key file none.bin: No such file or directory\n"},
        {{"--keys", "k.bin", "--dump-screen", "missing/s.txt"},
         "quarn: cannot write the screen dump missing/s.txt: no folder missing\n"},
        {{"--keys", "k.bin", "--dump-screen", "work"}, "quarn: cannot write the screen dump work: it is a folder\n"},
        {{"--keys", "k.bin", "--printer", "k.bin/p.txt"},
         "quarn: cannot write the printer file k.bin/p.txt: Not a directory\n"},
        {{"--printer"}, "quarn: --printer needs a value (quarn --help tells more)\n"},
    };
    for (const Case& c : cases) {
        QuarnRun r = run_quarn(c.args, dir);
        EXPECT_EQ(r.code, 1) << c.args[1];
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // Nothing was created on the way.
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(QuarnCommand, HelpAndVersion) {
    QuarnRun h = run_quarn({"-h"}, dir), help = run_quarn({"--help"}, dir);
    EXPECT_EQ(h.code, 0);
    EXPECT_EQ(h.out.rfind("usage: quarn [options] [DOS switches]", 0), 0u);
    EXPECT_NE(h.out.find("  --printer FILE "), std::string::npos);
    EXPECT_EQ(h.out, help.out);
    QuarnRun v = run_quarn({"--version"}, dir);
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out.rfind("QUARN V6.00b on a simulated PC (quarn build ", 0), 0u);
    EXPECT_EQ(v.out.back(), '\n');
}

TEST_F(QuarnCommand, PrinterOutputKeptOrCounted) {
    // Resident software ("e") on the printer ("p"), Enter for the PC info,
    // then Exit.
    write_file(dir / "k.bin", "ep\rx");
    QuarnRun counted = run_quarn({"--no-terminal", "--keys", "../k.bin"}, dir / "work");
    EXPECT_EQ(counted.code, 3);
    EXPECT_EQ(counted.err, "quarn: the program printed 1 page on the simulated printer (quarn --printer FILE keeps them)\n");

    QuarnRun kept = run_quarn({"--no-terminal", "--keys", "../k.bin", "--printer", "../prn.txt"}, dir / "work");
    EXPECT_EQ(kept.code, 3);
    EXPECT_EQ(kept.err, "");
    std::string printed = file_text(dir / "prn.txt");
    EXPECT_NE(printed.find("QUARN V6.00b\r\n"), std::string::npos);
    EXPECT_NE(printed.find("<END-OF-DATA>"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(dir / "work"));
}

TEST_F(QuarnCommand, ErrorMessageOfTheScreenGoesToStandardError) {
    // RAM details to a list file: it cannot be created, as the folder quarn
    // started in (C:\) is gone.
    write_file(dir / "k.bin", "rf\r\r");
    fs::create_directories(dir / "gone");
    QuarnRun r = run_quarn({"--no-terminal", "--keys", (dir / "k.bin").string()}, dir / "gone", {}, true);
    EXPECT_EQ(r.code, 6);
    EXPECT_EQ(r.err, "Error => Check disk, listfile cannot be opened\n");
    // The normal end leaves no message there.
    write_file(dir / "x.bin", "x");
    QuarnRun normal = run_quarn({"--no-terminal", "--keys", "../x.bin"}, dir / "work");
    EXPECT_EQ(normal.code, 3);
    EXPECT_EQ(normal.err, "");
}

TEST_F(QuarnCommand, HelpFileOnEveryMachineFromAnyFolder) {
    // RAM details on the screen, F1: the help viewer's top line names the
    // file quarn shows as C:\HELP\QUARN.HLP.
    write_file(dir / "k.bin", std::string("ro\0\x3b", 4));
    QuarnRun list = run_quarn({"--list-machines"}, dir);
    std::istringstream names(list.out);
    std::string line;
    int machines = 0;
    while (std::getline(names, line)) {
        std::string name = line.substr(0, line.find(' '));
        ++machines;
        // /V for the FreeDOS-like kernel (7.10); the others pass over it.
        QuarnRun r = run_quarn(
            {"--machine", name, "--no-terminal", "--keys", "../k.bin", "--dump-screen", "../s.txt", "/V"},
            dir / "work");
        EXPECT_EQ(r.code, 4) << name;
        std::string screen = file_text(dir / "s.txt");
        EXPECT_EQ(screen.substr(0, screen.find('\n')),
                  "C:\\HELP\\QUARN.HLP      PgUp PgDn Home End Esc=quit        Page: 1 of 14")
            << name;
    }
    EXPECT_EQ(machines, 11);  // every demo machine the README names
}

namespace {

// quarn on a pseudo-terminal of a given size, as in a terminal window.
class PtyQuarn {
public:
    PtyQuarn(const fs::path& folder, int rows, int cols, const std::vector<std::string>& env,
             const std::vector<std::string>& args = {}) {
        winsize ws = {};
        ws.ws_row = (unsigned short)rows;
        ws.ws_col = (unsigned short)cols;
        pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            unsetenv("LC_ALL");
            unsetenv("LC_CTYPE");
            unsetenv("LANG");
            exec_quarn(args, folder, env, false);
        }
    }
    ~PtyQuarn() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    // Reads what quarn draws until text appears after the mark (false after
    // ten seconds without it).
    bool wait_for(const std::string& text) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (seen_.find(text, mark_) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end || !read_some(100)) return false;
        }
        mark_ = seen_.find(text, mark_) + text.size();
        return true;
    }
    void type(const std::string& keys) { (void)!write(fd_, keys.data(), keys.size()); }
    void resize(int rows, int cols) {
        winsize ws = {};
        ws.ws_row = (unsigned short)rows;
        ws.ws_col = (unsigned short)cols;
        ioctl(fd_, TIOCSWINSZ, &ws);
    }
    // Waits for the end; the exit code.
    int exit_code() {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) return -1;
            read_some(50);
        }
        reaped_ = true;
        while (read_some(0)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    const std::string& seen() const { return seen_; }

private:
    bool read_some(int timeout_ms) {
        pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) < 0) return false;
        if (!(p.revents & POLLIN)) return timeout_ms > 0 && !(p.revents & (POLLHUP | POLLERR));
        char buf[4096];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) return false;
        seen_.append(buf, (size_t)n);
        return true;
    }
    pid_t pid_ = -1;
    int fd_ = -1;
    bool reaped_ = false;
    std::string seen_;
    size_t mark_ = 0;
};

}  // namespace

TEST_F(QuarnCommand, TerminalTooSmallSaysSoAndTheScreenComesBackWhenItGrows) {
    PtyQuarn q(dir / "work", 24, 80, {"TERM=xterm", "LANG=C.UTF-8"});
    ASSERT_TRUE(q.wait_for("The program's screen is 80x25, this terminal 80x24.")) << q.seen();
    ASSERT_TRUE(q.wait_for("Make the window at least 80x25 and the screen comes back."));
    // Typed while the screen cannot be seen: nothing happens.
    q.type("x");
    q.resize(25, 80);
    ASSERT_TRUE(q.wait_for("ORVANTIS")) << q.seen();
    q.type(" ");   // past the title screen
    ASSERT_TRUE(q.wait_for("PgDn=Output Section"));
    q.type("x");
    EXPECT_EQ(q.exit_code(), 3);
    // The terminal is put back: the alternate screen left, the cursor shown.
    EXPECT_NE(q.seen().rfind("\x1b[?25h\x1b[?1049l"), std::string::npos);
}

TEST_F(QuarnCommand, DumbTerminalIsRefused) {
    PtyQuarn q(dir / "work", 25, 80, {"TERM=dumb"});
    EXPECT_EQ(q.exit_code(), 1);
    EXPECT_NE(q.seen().find("quarn: this terminal (TERM is unset or dumb) cannot move the cursor or show "
                            "colours: the program's screen needs an xterm-like terminal"),
              std::string::npos)
        << q.seen();
    EXPECT_EQ(q.seen().find("\x1b["), std::string::npos);
}

TEST_F(QuarnCommand, AsciiStandInsWithoutUtf8) {
    PtyQuarn q(dir / "work", 25, 80, {"TERM=xterm", "LANG=C"});
    q.type(" ");
    ASSERT_TRUE(q.wait_for("Keys : ^ v Home End")) << q.seen();
    q.type("x");
    EXPECT_EQ(q.exit_code(), 3);
    EXPECT_EQ(q.seen().find("\xe2"), std::string::npos);   // no UTF-8 lead byte of a glyph
}

TEST_F(QuarnCommand, ReportWithoutTheMenuOnStandardOutput) {
    QuarnRun r = run_quarn({"--report", "E", "--machine", "at386"}, dir);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    // Linux lines: LF only.
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
    EXPECT_EQ(r.out.rfind("\nRESIDENT SOFTWARE\nPSP   Program Name                              Size\n", 0), 0u);
    EXPECT_NE(r.out.find("\nE11A  KEYB                                      6736 Bytes\n"), std::string::npos);
}

TEST_F(QuarnCommand, JsonOfAMachine) {
    QuarnRun r = run_quarn({"--json", "--machine", "windows"}, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    nlohmann::json d = nlohmann::json::parse(r.out);
    EXPECT_EQ(d["format"], 1);
    EXPECT_EQ(d["machine"], "windows");
    EXPECT_EQ(d["hardware"]["processor"], "80486, GenuineIntel, family 4 model 8 stepping 0");
    EXPECT_EQ(d["dos"]["version"], "6.22");
    EXPECT_EQ(d["dos"]["runs_in"], "HMA");
    EXPECT_EQ(d["drives"][3], (nlohmann::json{{"drive", "D:"}, {"type", "CD-ROM"}, {"media", "removable"}}));
    EXPECT_EQ(d["drives"][5]["path"], "C:\\WINDOWS\\SYSTEM");
    EXPECT_EQ(d["memory_summary"][0]["memory"], "Conventional");
    EXPECT_EQ(d["memory_summary"][0]["total"], 655360);
    EXPECT_EQ(d["screen"]["vesa_oem"], "ORVIDEO SVGA BIOS");
    // The first block is DOS's; the NUL device lies in the DOS kernel's part
    // of the system area, MSCDEX's program block in upper memory.
    EXPECT_EQ(d["memory_blocks"][0]["kind"], "system");
    EXPECT_EQ(d["devices"][0]["name"], "NUL");
    EXPECT_TRUE(d["devices"][0]["block"].contains("system_area"));
    bool mscdex = false;
    for (const auto& b : d["memory_blocks"])
        if (b["owner_name"] == "MSCDEX" && b["kind"] == "program") {
            mscdex = true;
            EXPECT_EQ(b["area"], "upper");
            EXPECT_EQ(b["command_tail"], " /D:CD001");
        }
    EXPECT_TRUE(mscdex);
    EXPECT_EQ(d["errors"], nlohmann::json::array());
}
