/*
 * Runs the whole program in a forked child and rebuilds what it did as a SessionResult in the
 * parent. The child builds the simulated PC, feeds it the keys, runs program_main and packs its
 * observations with Writer into one string, which goes through a pipe once the run is over. The
 * parent collects the bytes under a deadline, reaps the child and unpacks them with Reader. Writer
 * and Reader carry no field names, so child_session and run_session must handle the fields in the
 * same order. Files come back through the host folder, not the pipe.
 */
#include "support/session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "sim/builder.h"
#include "sim/sim.h"
#include "frame/program.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Screens

Cell ScreenShot::cell(int col, int row) const {
    // The empty test matters because Reader::screen can drop the cells while rows and columns keep
    // their values. Inside the screen, column 10 of row 5 at 80 columns is index 4 * 80 + 9 = 329.
    if (col < 1 || col > columns || row < 1 || row > rows || cells.empty()) return Cell{' ', 0};
    return cells[(size_t)(row - 1) * columns + (col - 1)];
}

std::string ScreenShot::row_text(int row) const {
    std::string s;
    for (int c = 1; c <= columns; ++c) s += (char)ch(c, row);
    return s;
}

std::string ScreenShot::text(int row, int col_from, int col_to) const {
    std::string s;
    for (int c = col_from; c <= col_to; ++c) s += (char)ch(c, row);
    return s;
}

std::string ScreenShot::all_text() const {
    std::string out;
    for (int r = 1; r <= rows; ++r) {
        std::string line = row_text(r);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // A blank row still adds its line break, so line n of the text is row n of the screen.
        if (r > 1) out += '\n';
        out += line;
    }
    return out;
}

// Rows are searched one at a time, so text that wraps from one row to the next is not found.
int ScreenShot::find_row(const std::string& s) const {
    for (int r = 1; r <= rows; ++r)
        if (row_text(r).find(s) != std::string::npos) return r;
    return 0;
}

uint8_t SessionResult::byte_at(uint16_t seg, uint16_t off) const {
    // The address does not wrap at 1 MB: FFFF:FFFF gives 10FFEFh, the last byte of a 10FFF0h-byte
    // image. Past the end, or with no image after a failed session, the answer is FFh.
    uint32_t a = (uint32_t)seg * 16 + off;
    return a < memory.size() ? memory[a] : 0xFF;
}

namespace {

// ---------------------------------------------------------------------------
// The results travel from the child to the parent through a pipe as a
// sequence of length-prefixed fields.

struct Writer {
    std::string out;
    // Host byte order is enough, since both ends are the same program on the same machine.
    void u32(uint32_t v) { out.append((const char*)&v, 4); }
    void bytes(const void* p, size_t n) {
        u32((uint32_t)n);
        out.append((const char*)p, n);
    }
    void str(const std::string& s) { bytes(s.data(), s.size()); }
    void screen(const sim::Screen& s) {
        u32(s.mode);
        u32(s.columns);
        u32(s.rows);
        u32(s.cursor_col);
        u32(s.cursor_row);
        u32(s.cursor_hidden);
        bytes(s.cells.data(), s.cells.size());
    }
};

// Once ok turns false it stays false, so the caller can read every field and test it at the end.
// The input is held by reference and must outlive the reader.
struct Reader {
    const std::string& in;
    size_t pos = 0;
    bool ok = true;
    uint32_t u32() {
        uint32_t v = 0;
        if (pos + 4 > in.size()) { ok = false; return 0; }
        std::memcpy(&v, in.data() + pos, 4);
        pos += 4;
        return v;
    }
    std::string str() {
        uint32_t n = u32();
        if (!ok || pos + n > in.size()) { ok = false; return ""; }
        std::string s = in.substr(pos, n);
        pos += n;
        return s;
    }
    ScreenShot screen() {
        ScreenShot s;
        s.mode = (uint8_t)u32();
        s.columns = (int)u32();
        s.rows = (int)u32();
        s.cursor_col = (int)u32();
        s.cursor_row = (int)u32();
        s.cursor_hidden = u32() != 0;
        std::string cells = str();
        for (size_t i = 0; i + 1 < cells.size(); i += 2)
            s.cells.push_back(Cell{(uint8_t)cells[i], (uint8_t)cells[i + 1]});
        // A cell count that does not fit the dimensions (80 by 25 needs 2000 cells, 4000 bytes)
        // empties the screen, which keeps the index in ScreenShot::cell within the vector.
        if ((size_t)s.rows * s.columns != s.cells.size()) s.cells.clear();
        return s;
    }
};

const uint32_t RESULT_MAGIC = 0x51524E53;  // marks a complete result

// One write may take only part of the data, so the loop goes on from where it stopped. Any error
// but an interrupted call ends it silently; the parent then notices that the closing mark is
// missing.
void write_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += (size_t)n;
    }
}

// The child: builds the PC, runs the program, sends the observations.
[[noreturn]] void child_session(const SessionFields& desc, const std::string& folder, int fd) {
    if (desc.machine) desc.machine();
    else sim::build_basic_machine();

    // Read only after the machine is built, because the command tail goes into the PSP that is
    // current then.
    uint16_t psp = sim::dos().current_psp;
    sim::set_command_tail(psp, desc.command_line.empty() ? "" : " " + desc.command_line);
    sim::set_current_folder(folder);
    sim::set_printer_status(desc.printer_status);
    if (desc.disk_full) sim::set_disk_full(true);
    sim::hooks().idle = nullptr;
    if (desc.console_keys) {
        sim::set_key_mode(sim::KeyMode::console);
        sim::type(desc.keys);
    } else {
        sim::redirect_keys(desc.keys);
    }

    int code = sim::run(program_main);

    Writer w;
    w.u32((uint32_t)code);
    w.u32(sim::input_ran_out());
    sim::Screen final_screen = sim::screen();
    w.screen(sim::input_ran_out() ? sim::screen_when_input_ran_out() : final_screen);
    w.screen(final_screen);
    const sim::Bytes& mem = sim::memory_image();
    w.bytes(mem.data(), mem.size());
    w.str(sim::standard_output());
    w.str(sim::standard_error());
    w.str(sim::printer_bytes());
    w.u32((uint32_t)sim::beeps().size());
    for (const sim::Beep& b : sim::beeps()) w.u32(b.frequency_hz);
    w.u32(sim::dos().ctrl_break);
    for (CodeGroup g : {CODE_SECTIONS, CODE_VIEWERS}) {
        const sim::CodeHolds h = sim::code_holds(g);
        w.u32((uint32_t)h.held);
        w.u32((uint32_t)h.granted);
        w.u32((uint32_t)h.refused);
    }
    // Written last, so a result cut short anywhere before it does not count as complete.
    w.u32(RESULT_MAGIC);
    write_all(fd, w.out);
    close(fd);
    // Leaves without exit handlers or stdio flushing, which belong to the test process this child
    // was copied from.
    _exit(0);
}

// The monotonic clock keeps a change of the system time from moving the deadline.
double now_seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

std::string describe_status(int status) {
    if (WIFEXITED(status)) return "the session process exited with " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("the session process died of signal ") +
                                    strsignal(WTERMSIG(status));
    return "the session process ended oddly";
}

// Keys are paths relative to the folder with forward slashes, such as SUB/A.TXT. Empty directories
// leave no entry, and an error in the walk ends it with the files read so far.
std::map<std::string, std::string> read_folder(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        files[fs::relative(it->path(), folder).generic_string()] = content.str();
    }
    return files;
}

}  // namespace

SessionResult run_session(const SessionFields& desc) {
    SessionResult result;

    std::string folder = desc.folder;
    bool temporary = folder.empty();
    if (temporary) {
        // mkdtemp replaces the X's in place, so tmpl holds the real folder name afterwards.
        std::string tmpl = (fs::temp_directory_path() / "quarn-session-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            result.failure = "cannot make a temporary folder";
            ADD_FAILURE() << "run_session: " << result.failure;
            return result;
        }
        folder = tmpl;
    }
    for (const auto& [name, content] : desc.files) {
        fs::path p = fs::path(folder) / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }

    int fds[2];
    if (pipe(fds) != 0) {
        result.failure = "cannot make a pipe";
        ADD_FAILURE() << "run_session: " << result.failure;
        return result;
    }
    // Text still buffered at the fork would be copied into the child and could be printed twice.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        child_session(desc, folder, fds[1]);
    }
    // While the parent held a write end of its own, read would never report the end of the data
    // and every session would last until the deadline.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        result.failure = "cannot fork";
        ADD_FAILURE() << "run_session: " << result.failure;
        return result;
    }

    // Read until the child closes the pipe, or kill it at the deadline.
    std::string data;
    bool timed_out = false;
    double deadline = now_seconds() + desc.timeout_seconds;
    char buf[65536];
    for (;;) {
        double left = deadline - now_seconds();
        if (left <= 0) {
            timed_out = true;
            break;
        }
        pollfd p = {fds[0], POLLIN, 0};
        // Adding 1 rounds the wait up: with 0.4 ms left the cast gives 0, and poll would return at
        // once and spin. When the wait runs out, the loop goes round and the test at its top ends
        // it.
        int r = poll(&p, 1, (int)(left * 1000) + 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data.append(buf, (size_t)n);
    }
    close(fds[0]);
    if (timed_out) kill(pid, SIGKILL);
    // The child is reaped after a kill as well, so no zombie stays behind.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    Reader rd{data};
    result.exit_code = (int)rd.u32();
    result.input_ran_out = rd.u32() != 0;
    result.screen = rd.screen();
    result.final_screen = rd.screen();
    std::string mem = rd.str();
    result.memory.assign(mem.begin(), mem.end());
    result.standard_output = rd.str();
    result.standard_error = rd.str();
    result.printer = rd.str();
    result.beep_count = rd.u32();
    // Testing ok as well stops the loop when the data ends before the count is reached.
    for (size_t i = 0; i < result.beep_count && rd.ok; ++i) result.beep_frequencies.push_back(rd.u32());
    result.ctrl_break = rd.u32() != 0;
    for (sim::CodeHolds* h : {&result.sections_code, &result.viewers_code}) {
        h->held = (int)rd.u32();
        h->granted = (int)rd.u32();
        h->refused = (int)rd.u32();
    }
    bool complete = rd.ok && rd.u32() == RESULT_MAGIC && rd.ok;

    // Must come before the temporary folder is removed. It also runs after a timeout or crash, so
    // a test can see what the program had written by then.
    result.files = read_folder(folder);
    if (temporary) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // Tested before completeness, because a killed child normally sends no full result either and
    // would be reported as dead of a signal.
    if (timed_out) {
        result.failure = "the program did not end within " + std::to_string(desc.timeout_seconds) +
                         " seconds (killed)";
    } else if (!complete) {
        result.failure = describe_status(status) + " before the results came back";
    }
    if (!result.failure.empty()) {
        // A fresh result drops whatever was half decoded: the exit code is back at -1 and the
        // screens are empty, with only the reason and the files carried over.
        SessionResult failed;
        failed.failure = result.failure;
        failed.files = result.files;
        ADD_FAILURE() << "run_session: " << failed.failure;
        return failed;
    }
    result.completed = true;
    return result;
}
