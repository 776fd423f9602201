/*
 * Puts the terminal into raw mode on the alternate screen and back again, and reads and writes its
 * bytes. terminal_open must succeed before terminal_enter, because it saves the settings that raw
 * mode is built from and that are later put back. The ways out meet in restore_now, which acts
 * only while active is set, so they may follow one another. Signal handlers share the descriptors
 * and flags with the ordinary code.
 */
#include "host/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

// With the sanitizers linked in, they end the process on a fault without
// running atexit handlers; their death callback still restores the terminal.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace host {

namespace {

// Both are the same descriptor for /dev/tty, or 0 and 1 when standard input and output are used.
int in_fd = -1, out_fd = -1;
termios saved_termios;
bool have_saved = false;
// Written by signal handlers as well as ordinary code, hence the type.
volatile sig_atomic_t active = 0;
volatile sig_atomic_t redraw = 0;
bool handlers_installed = false;
bool closed = false;

// Saves the window title, switches to the alternate screen, clears it and hides the cursor;
// leave_sequence undoes this in reverse order.
const char enter_sequence[] = "\x1b[22;0t\x1b[?1049h\x1b[0m\x1b[2J\x1b[H\x1b[?25l";
const char leave_sequence[] = "\x1b[0m\x1b[?25h\x1b[?1049l\x1b[23;0t";

// Everything here is async-signal-safe: write() and tcsetattr().
void write_raw(const char* s, size_t n) {
    while (n > 0) {
        // A write may take only part of the bytes, so the rest is sent again. Errors other than an
        // interruption drop the remainder silently.
        ssize_t w = write(out_fd, s, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        s += w;
        n -= (size_t)w;
    }
}

void set_raw_mode() {
    // Starts from the saved settings, not the current ones, so entering again gives the same mode.
    // ISIG is left as it was, which keeps Ctrl-C a signal.
    termios t = saved_termios;
    t.c_iflag &= ~(tcflag_t)(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | INPCK);
    t.c_lflag &= ~(tcflag_t)(ECHO | ICANON | IEXTEN);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    // Ctrl-Z reaches the program as a key instead of stopping quarn.
    t.c_cc[VSUSP] = _POSIX_VDISABLE;
    tcsetattr(in_fd, TCSAFLUSH, &t);
}

void restore_now() {
    if (!active) return;
    // Cleared before the work, so a second call, such as the one at exit after terminal_leave,
    // returns at once.
    active = 0;
    write_raw(leave_sequence, sizeof leave_sequence - 1);
    if (have_saved) tcsetattr(in_fd, TCSAFLUSH, &saved_termios);
}

void enter_now() {
    set_raw_mode();
    write_raw(enter_sequence, sizeof enter_sequence - 1);
    active = 1;
}

struct sigaction previous[32];

void on_terminating_signal(int sig) {
    restore_now();
    // _exit skips the atexit handlers. The code follows the shell's custom: SIGINT (2) gives 130.
    _exit(128 + sig);
}

// A fault: the terminal is put back, then the handler that was there before
// (the default, or a sanitizer's report) gets the signal.
void on_fault(int sig) {
    restore_now();
    sigaction(sig, &previous[sig], nullptr);
    // After a hardware fault, returning repeats the faulting instruction and so reaches the
    // previous handler. An abort has no such instruction and must be raised again.
    if (sig == SIGABRT) raise(sig);
}

void on_stop(int) {
    int saved_errno = errno;
    bool was_active = active;
    restore_now();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    // Continued.
    struct sigaction sa = {};
    sa.sa_handler = on_stop;
    sigaction(SIGTSTP, &sa, nullptr);
    if (was_active) enter_now();
    redraw = 1;
    errno = saved_errno;
}

// Only sets a flag; the drawing is left to ordinary code that asks terminal_needs_redraw.
void on_winch(int) { redraw = 1; }

void sanitizer_death() { restore_now(); }

void install_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    struct sigaction sa = {};
    sa.sa_handler = on_terminating_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &sa, nullptr);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        struct sigaction f = {};
        f.sa_handler = on_fault;
        sigemptyset(&f.sa_mask);
        sigaction(sig, &f, &previous[sig]);
    }
    struct sigaction st = {};
    st.sa_handler = on_stop;
    sigaction(SIGTSTP, &st, nullptr);
    struct sigaction w = {};
    w.sa_handler = on_winch;
    sigaction(SIGWINCH, &w, nullptr);
    atexit([] { restore_now(); });
    // The symbol is weak, so its address is null when no sanitizer is linked in.
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(sanitizer_death);
}

}  // namespace

bool terminal_open() {
    if (in_fd >= 0) return true;
    // Opening /dev/tty reaches the terminal even when standard input or output is redirected.
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        in_fd = out_fd = fd;
    } else if (isatty(0) && isatty(1)) {
        in_fd = 0;
        out_fd = 1;
    } else {
        return false;
    }
    if (tcgetattr(in_fd, &saved_termios) != 0) return false;
    have_saved = true;
    return true;
}

void terminal_enter() {
    if (active) return;
    install_handlers();
    enter_now();
}

void terminal_leave() { restore_now(); }

bool terminal_active() { return active != 0; }

// A standard output that is a terminal at all is taken to be this one.
bool stdout_is_terminal() { return isatty(1) != 0; }

bool terminal_is_dumb() {
    const char* term = getenv("TERM");
    return !term || !*term || std::string(term) == "dumb";
}

bool terminal_utf8() {
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        locale = getenv(name);
        // The first variable that is not empty decides, even if a later one names UTF-8.
        if (locale && *locale) break;
    }
    if (!locale) return false;
    std::string l;
    for (const char* c = locale; *c; ++c) l += (char)(*c >= 'A' && *c <= 'Z' ? *c + 32 : *c);
    return l.find("utf-8") != std::string::npos || l.find("utf8") != std::string::npos;
}

void terminal_write(const std::string& bytes) { write_raw(bytes.data(), bytes.size()); }

void terminal_size(int& rows, int& columns) {
    winsize ws = {};
    // A terminal may report 0 rows or columns; that counts as unknown.
    if (out_fd >= 0 && ioctl(out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        columns = ws.ws_col;
        return;
    }
    rows = 25;
    columns = 80;
}

bool terminal_needs_redraw() {
    if (!redraw) return false;
    // Cleared before the caller draws, so a resize during drawing is reported next time.
    redraw = 0;
    return true;
}

std::string terminal_read(int timeout_ms) {
    pollfd p = {in_fd, POLLIN, 0};
    int r = poll(&p, 1, timeout_ms);
    if (r <= 0) return "";
    char buf[256];
    ssize_t n = read(in_fd, buf, sizeof buf);
    // A hang-up also ends the poll; the read then returns 0 bytes, which marks the terminal as
    // closed.
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) closed = true;
    if (n <= 0) return "";
    return std::string(buf, (size_t)n);
}

bool terminal_closed() { return closed; }

bool terminal_real_clock() { return true; }

}  // namespace host
