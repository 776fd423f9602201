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
#include <sys/stat.h>

#include <thread>

#include "sim/builder.h"
#include "sim/machines/machines.h"
#include "sim/snapshot/snapshot_file.h"
#include "support/session.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/snapshot/snapshot_machine.h"

namespace fs = std::filesystem;

namespace {

uint32_t snapshot_crc_for_test(const uint8_t* header, const std::string& data) {
    return snapshot::chunk_crc(2, header, reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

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
        EXPECT_EQ(screen.substr(0, screen.find('\n')).rfind("C:\\HELP\\QUARN.HLP      PgUp PgDn Home End Esc=quit        Page: 1 of ", 0),
                  0u)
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
    PtyQuarn q(dir / "work", 23, 80, {"TERM=xterm", "LANG=C.UTF-8"});
    ASSERT_TRUE(q.wait_for("The program's screen is 80x25, this terminal 80x23.")) << q.seen();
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
    EXPECT_NE(r.out.find("\nE11A  KEYB                                      6768 Bytes\n"), std::string::npos);
}

// A capture's own blocks are shown free when its file is replayed, and a
// line on standard error says how many and how much.
TEST_F(QuarnCommand, ASnapshotSaysItsCapturesBlocksAreShownFree) {
    QuarnRun saved = run_quarn({"--save-snapshot", "at.snp", "--machine", "at386"}, dir);
    ASSERT_EQ(saved.code, 0) << saved.err;
    snapshot::Snapshot s;
    std::string error;
    ASSERT_TRUE(snapshot::load((dir / "at.snp").string(), s, error)) << error;
    const snapshot::CaptureBlocks c = snapshot::capture_blocks(s);
    ASSERT_GT(c.count, 0);
    QuarnRun r = run_quarn({"--snapshot", "at.snp", "--report", "R"}, dir);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "quarn: at.snp: the capture's own " + std::to_string(c.count) + " blocks (" +
                         std::to_string(c.bytes) + " bytes) are shown as free memory\n");
    EXPECT_EQ(r.out.rfind("MCB  PSP  SIZE", 0), 0u) << r.out;
}

// What refuses a run is said on standard error, with its own exit code.
TEST_F(QuarnCommand, RefusalsSayWhyOnStandardError) {
    const std::string dos7 =
        "quarn: the machine runs DOS 7.10: the program reads DOS 7 and 8 only with /V (add /V to the command line)\n";
    const std::string gate = "MS-DOS version not supported\nStart QUARN /V to read DOS 7 and 8 by the rules of DOS 5\n";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out, err;
    } cases[] = {
        {{"--report", "--machine", "freedos"}, 2, gate, dos7},
        {{"--json", "--machine", "freedos"}, 2, "",
         dos7 + "quarn: the program ended (exit code 2) without its report: no JSON\n"},
        {{"--report", "ZZ"}, 11, "", "Error => /R: no section has the letter ZZ (sections: R E T I D S V N C A U)\n"},
        {{"--report", "D", "/W"}, 11, "", "Error => /R and /W exclude each other: run QUARN once for each\n"},
        // --diff as diff(1): trouble is 2, whatever it is.
        {{"--diff", "a.snp", "b.snp", "--bogus"}, 2, "", "quarn: unknown option --bogus (quarn --help tells more)\n"},
        {{"--bogus", "--diff", "a.snp", "b.snp"}, 2, "", "quarn: unknown option --bogus (quarn --help tells more)\n"},
        {{"--diff", "a.snp"}, 2, "", "quarn: --diff needs two snapshot files (quarn --help tells more)\n"},
        {{"--bogus"}, 1, "", "quarn: unknown option --bogus (quarn --help tells more)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        QuarnRun r = run_quarn(c.args, dir);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(QuarnCommand, MachineNamesForScripts) {
    QuarnRun names = run_quarn({"--list-machines=names"}, dir), full = run_quarn({"--list-machines"}, dir);
    EXPECT_EQ(names.code, 0);
    std::istringstream n(names.out), f(full.out);
    std::string name, line;
    while (std::getline(f, line)) {
        ASSERT_TRUE(std::getline(n, name));
        EXPECT_EQ(line.substr(0, line.find(' ')), name);
        EXPECT_EQ(name.find(' '), std::string::npos);
    }
    EXPECT_FALSE(std::getline(n, name));
    EXPECT_NE(full.out.find("freedos    486, FreeDOS 1.4's kernel (7.10, start QUARN with /V)"), std::string::npos);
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

namespace {

// quarn in a tmux window of a given size: what the pane shows is what a
// user sees in a terminal window of that size.
class TmuxQuarn {
public:
    TmuxQuarn(const fs::path& folder, int rows, int cols, const std::string& args) {
        socket_ = "quarn_test_" + std::to_string(getpid());
        std::string cmd = "env -u TMUX tmux -L " + socket_ + " -f /dev/null new-session -d -x " + std::to_string(cols) +
                          " -y " + std::to_string(rows) + " -c '" + folder.string() + "' \"LANG=C.UTF-8 " +
                          quarn_binary() + " " + args + "\" \\; set-option -g remain-on-exit on";
        ok_ = std::system(cmd.c_str()) == 0;
    }
    ~TmuxQuarn() { (void)!std::system(("tmux -L " + socket_ + " kill-server 2>/dev/null").c_str()); }
    bool ok() const { return ok_; }
    std::string query(const std::string& what) {
        std::string out;
        FILE* p = popen(("tmux -L " + socket_ + " " + what + " 2>/dev/null").c_str(), "r");
        if (!p) return out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
        return out;
    }
    // The pane's rows, from 1.
    std::vector<std::string> rows() {
        std::vector<std::string> v;
        std::istringstream in(query("capture-pane -p"));
        std::string line;
        while (std::getline(in, line)) v.push_back(line);
        return v;
    }
    bool wait_for(const std::string& text) {
        for (int i = 0; i < 400; ++i) {
            if (query("capture-pane -p").find(text) != std::string::npos) return true;
            usleep(50000);
        }
        return false;
    }
    // Sends key until done() holds, checking for 3 s after each press: the
    // menu and the pager drop keys typed before they wait for one, which a
    // loaded machine can make a key sent just after the screen was drawn.
    template <typename Done>
    bool press_until(const std::string& key, Done done) {
        for (int press = 0; press < 8; ++press) {
            (void)!std::system(("tmux -L " + socket_ + " send-keys " + key).c_str());
            for (int i = 0; i < 60; ++i) {
                if (done()) return true;
                usleep(50000);
            }
        }
        return false;
    }
    bool press_until_shown(const std::string& key, const std::string& text) {
        return press_until(key, [&] { return query("capture-pane -p").find(text) != std::string::npos; });
    }
    // One key at a time, as typed: the menu and the pager drop keys typed
    // ahead of their prompt.
    void keys(const std::string& k) {
        std::istringstream in(k);
        std::string key;
        while (in >> key) {
            (void)!std::system(("tmux -L " + socket_ + " send-keys " + key).c_str());
            usleep(200000);
        }
    }

private:
    std::string socket_;
    bool ok_ = false;
};

}  // namespace

// 80x24, the size most terminal programs open with: the 25-row screen
// without its title row, which is the window's title; the status and key
// rows at the bottom; the pager and its search work there.
TEST_F(QuarnCommand, UsableAt80x24InTmux) {
    if (std::system("command -v tmux >/dev/null") != 0) GTEST_SKIP() << "tmux is not installed";
    TmuxQuarn t(dir / "work", 24, 80, "--machine at386");
    ASSERT_TRUE(t.ok());
    // The title screen ends after five seconds or at a key.
    usleep(500000);
    t.keys("Space");
    ASSERT_TRUE(t.wait_for("PgDn=Output Section")) << t.query("capture-pane -p");
    std::vector<std::string> menu = t.rows();
    ASSERT_EQ(menu.size(), 24u);
    EXPECT_NE(menu[1].find("RAM Details (1:st MB)"), std::string::npos);   // row 3 of the screen
    EXPECT_EQ(t.query("display-message -p '#{pane_title}'"), "ORVANTIS                           QUARN V6.00b\n");
    // Each key once the screen shows the one before was taken: the menu
    // and the pager drop keys typed ahead of them.
    ASSERT_TRUE(t.press_until("r", [&] {   // the mark in column 26 of the screen's row 3
        std::vector<std::string> rows = t.rows();
        return rows.size() > 1 && rows[1].size() > 25 && rows[1][25] != ' ';
    })) << t.query("capture-pane -p");
    ASSERT_TRUE(t.press_until_shown("o", "F2=ASC F3=SFT")) << t.query("capture-pane -p");
    std::vector<std::string> page = t.rows();
    EXPECT_EQ(page[0].substr(0, 14), "MCB  PSP  SIZE");
    EXPECT_EQ(page[22].substr(0, 13), "DOS reports :");
    EXPECT_EQ(page[23].substr(0, 7), "Keys : ");
    ASSERT_TRUE(t.press_until_shown("/", "Search =>")) << t.query("capture-pane -p");
    t.keys("C O M M A N D Enter");
    bool found = false;
    for (int i = 0; i < 200 && !found; ++i) {
        page = t.rows();
        found = page.size() == 24 && page[3].find("COMMAND") != std::string::npos &&
                page[22].find("Free memory") != std::string::npos;
        if (!found) usleep(50000);
    }
    EXPECT_TRUE(found) << t.query("capture-pane -p");   // the line found in the first page row
    ASSERT_TRUE(t.press_until_shown("Escape", "PgDn=Output Section")) << t.query("capture-pane -p");
    ASSERT_TRUE(t.press_until("x", [&] { return t.query("display-message -p '#{pane_dead}'") == "1\n"; }));
    EXPECT_EQ(t.query("display-message -p '#{pane_dead_status}'"), "3\n");
}

namespace {

// A capture of the machine by the program (/W), changed by poke before.
std::string capture_of(const char* machine, void (*poke)() = nullptr) {
    SessionResult r = run_session({.machine =
                                       [machine, poke] {
                                           machines::find_machine(machine)->build();
                                           if (poke) poke();
                                       },
                                   .command_line = "/W"});
    return r.files["QUARN.SNP"];
}

// The line quarn writes when it shows a capture's own blocks as free.
std::string capture_blocks_line(const std::string& name, const std::string& snp) {
    snapshot::Snapshot s;
    std::string error;
    if (!snapshot::parse(snp, s, error)) return error;
    const snapshot::CaptureBlocks c = snapshot::capture_blocks(s);
    return "quarn: " + name + ": the capture's own " + std::to_string(c.count) + " blocks (" +
           std::to_string(c.bytes) + " bytes) are shown as free memory\n";
}

}  // namespace

// A folder is named as one; a FIFO is read as a stream once its writer
// comes (a pipe, --snapshot <(...), the same without the note); a chunk
// of a kind quarn does not know is named on standard error.
TEST_F(QuarnCommand, SnapshotPathsThatAreNoFiles) {
    const std::string snp = capture_of("xt");
    QuarnRun folder = run_quarn({"--snapshot", "work", "--report", "D"}, dir);
    EXPECT_EQ(folder.code, 2);
    EXPECT_EQ(folder.err, "quarn: work: a folder, not a snapshot\n");

    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::thread writer([&] {
        int fd = open((dir / "fifo").c_str(), O_WRONLY);
        // Slowly, in two parts: there is no time limit.
        (void)!write(fd, snp.data(), snp.size() / 2);
        usleep(300000);
        (void)!write(fd, snp.data() + snp.size() / 2, snp.size() - snp.size() / 2);
        close(fd);
    });
    QuarnRun fifo = run_quarn({"--snapshot", "fifo", "--report", "D"}, dir);
    writer.join();
    EXPECT_EQ(fifo.code, 0) << fifo.err;
    EXPECT_EQ(fifo.err, "quarn: fifo: a FIFO: reading it to its end once a writer opens it\n" +
                            capture_blocks_line("fifo", snp));
    EXPECT_NE(fifo.out.find("DEVICE DRIVERS"), std::string::npos);

    // A chunk "NEW!" in front of the others, its CRC right.
    std::string chunk("NEW!\x03\0\0\0\0\0\0\0abc", 15);
    uint8_t header[8];
    std::memcpy(header, chunk.data(), 8);
    uint32_t crc = snapshot_crc_for_test(header, "abc");
    std::memcpy(&chunk[8], &crc, 4);
    write_file(dir / "later.snp", snp.substr(0, 12) + chunk + snp.substr(12));
    QuarnRun later = run_quarn({"--snapshot", "later.snp", "--report", "D"}, dir);
    EXPECT_EQ(later.code, 0);
    EXPECT_EQ(later.err, "quarn: later.snp: chunk NEW! at byte 12 skipped (a kind of chunk this quarn does not know)\n" +
                             capture_blocks_line("later.snp", snp));
}

// --json on a captured machine says what the capture says of it, not the
// name of a simulated machine.
TEST_F(QuarnCommand, JsonOfACaptureNamesTheCapturedMachine) {
    write_file(dir / "d.snp", capture_of("dosbox"));
    QuarnRun r = run_quarn({"--snapshot", "d.snp", "--json"}, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    nlohmann::json d = nlohmann::json::parse(r.out);
    EXPECT_EQ(d["machine"], "snapshot");
    EXPECT_EQ(d["snapshot"]["file"], "d.snp");
    EXPECT_EQ(d["snapshot"]["producer"], "QUARN");
    EXPECT_EQ(d["snapshot"]["dos_version"], "5.00");
    EXPECT_EQ(d["snapshot"]["model_byte"], "FC");
}

// --diff's labels: a vector that moves within the block it points into, or
// within the BIOS, has moved; one that points somewhere new is hooked.
// A damaged header is trouble (2), not a difference.
TEST_F(QuarnCommand, DiffLabelsTheVectorsThatMoved) {
    write_file(dir / "a.snp", capture_of("at386"));
    // INT 67h from 02B1:0100 to 02B0:0110, the same byte of the EMS
    // driver's block; INT 70h within the BIOS; INT 60h into the driver.
    write_file(dir / "b.snp", capture_of("at386", [] {
                   sim::put_far({0x67 * 4, 0}, {0x0110, 0x02B0});
                   sim::put_far({0x70 * 4, 0}, {0xFF60, 0xF000});
                   sim::put_far({0x60 * 4, 0}, {0x0200, 0x02B1});
               }));
    QuarnRun r = run_quarn({"--diff", "a.snp", "b.snp"}, dir);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.out.find("  moved      67h  02B0:0110 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  moved      70h  F000:FF60 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  hooked     60h  02B1:0200 "), std::string::npos) << r.out;
    std::string damaged = file_text(dir / "b.snp");
    damaged[12] ^= 0x01;
    write_file(dir / "c.snp", damaged);
    QuarnRun bad = run_quarn({"--diff", "a.snp", "c.snp"}, dir);
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("c.snp: chunk "), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("CRC mismatch (damaged)"), std::string::npos) << bad.err;
}
