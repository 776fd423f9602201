// Whole-program sessions for tests: the program runs on a simulated PC in a
// child process, driven by a key script, and the test gets back what a user
// would see: exit code, screens (character and attribute cells), standard
// output, printer output, beeps, the files in the current directory, and
// the memory image.
//
// Each session forks: the program's module-level state starts as the test
// process has it (fresh, unless the test itself ran program code in this
// process), and a hang is killed after the timeout. A session that does not
// end normally (timeout, crash, lost results) adds a test failure saying so
// and returns completed = false.
//
//   SessionResult r = run_session({.command_line = "/50",
//                                  .keys = keys().ch('x')});
//   EXPECT_EQ(r.exit_code, 3);
//   EXPECT_EQ(r.row_text(1).substr(0, 10), "...");
//
// Coordinates are 1-based, column first, as the program's goto_xy counts.
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/sim.h"

// One screen cell: the CP437 character and its attribute.
struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
};

// The text screen as video memory held it.
struct ScreenShot {
    uint8_t mode = 3;
    int columns = 80, rows = 25;
    int cursor_col = 1, cursor_row = 1;
    bool cursor_hidden = false;
    std::vector<Cell> cells;   // rows * columns, row by row

    bool empty() const { return cells.empty(); }
    // A blank cell (attribute 0) outside the screen.
    Cell cell(int col, int row) const;
    uint8_t ch(int col, int row) const { return cell(col, row).ch; }
    uint8_t attr(int col, int row) const { return cell(col, row).attr; }
    // The row's characters, all columns (trailing blanks kept).
    std::string row_text(int row) const;
    // Columns from..to of a row, both included.
    std::string text(int row, int col_from, int col_to) const;
    // All rows joined with '\n', trailing blanks of each row cut.
    std::string all_text() const;
    // The first row (from 1) whose text contains s, 0 when none.
    int find_row(const std::string& s) const;
};

// A key script in the program's byte convention (the same bytes QUARN.EXE
// reads from redirected input): an ordinary key is its character, an
// extended key is 00h and its scan code.
class KeyScript {
public:
    KeyScript& ch(char c) { bytes_ += c; return *this; }
    KeyScript& text(const std::string& s) { bytes_ += s; return *this; }
    KeyScript& ext(uint8_t scan) { bytes_ += '\0'; bytes_ += (char)scan; return *this; }
    KeyScript& enter() { return ch('\r'); }
    KeyScript& esc() { return ch('\x1b'); }
    KeyScript& backspace() { return ch('\b'); }
    KeyScript& up() { return ext(72); }
    KeyScript& down() { return ext(80); }
    KeyScript& left() { return ext(75); }
    KeyScript& right() { return ext(77); }
    KeyScript& home() { return ext(71); }
    KeyScript& end() { return ext(79); }
    KeyScript& pgup() { return ext(73); }
    KeyScript& pgdn() { return ext(81); }
    KeyScript& del() { return ext(83); }
    KeyScript& f1() { return ext(59); }
    KeyScript& f2() { return ext(60); }
    KeyScript& f3() { return ext(61); }
    // The same key (or script) n times.
    KeyScript& times(int n, const KeyScript& k) {
        for (int i = 0; i < n; ++i) bytes_ += k.bytes_;
        return *this;
    }
    const std::string& bytes() const { return bytes_; }
    operator std::string() const { return bytes_; }

private:
    std::string bytes_;
};
inline KeyScript keys() { return KeyScript(); }

struct SessionFields {
    // Builds the PC in the child (sim::build_basic_machine and friends).
    // Empty: the basic machine with its default options.
    std::function<void()> machine = nullptr;
    // The DOS command line after the program name, e.g. "/50 /D"; put into
    // the current PSP's command tail after the machine is built.
    std::string command_line = "";
    // The key bytes. They are the program's redirected standard input (its
    // end gives exit code 4), or, with console_keys, keys typed ahead into
    // the BIOS keyboard queue (when that runs dry the sim ends the program
    // with sim::EXIT_KEYS_EXHAUSTED).
    std::string keys = "";
    bool console_keys = false;
    // The host folder that stands for C:\. Empty: a fresh temporary folder,
    // removed after the session.
    std::string folder = "";
    // Files put into the folder before the run: name -> content.
    std::map<std::string, std::string> files = {};
    uint8_t printer_status = 0x90;  // INT 17h AH=02h status (90h: ready)
    bool disk_full = false;         // file writes write nothing
    int timeout_seconds = 60;       // a session still running then is killed
};

struct SessionResult {
    bool completed = false;          // the program ended and the results came back
    std::string failure;             // why not, when completed is false
    int exit_code = -1;
    bool input_ran_out = false;
    // The screen when the key input ran out; the screen at exit when it
    // never did.
    ScreenShot screen;
    ScreenShot final_screen;
    std::vector<uint8_t> memory;     // 1 MB + HMA image at exit (10FFF0h bytes)
    std::string standard_output;     // handle 1
    std::string standard_error;      // handle 2
    std::string printer;             // bytes sent to the printer
    size_t beep_count = 0;
    std::vector<uint32_t> beep_frequencies;
    bool ctrl_break = true;          // DOS's Ctrl-Break checking at exit
    // The code groups at exit (sim::code_holds): the information sections'
    // and the viewers'.
    sim::CodeHolds sections_code, viewers_code;
    std::map<std::string, std::string> files;   // the folder after the run

    // On the screen when input ran out (see screen).
    Cell cell(int col, int row) const { return screen.cell(col, row); }
    uint8_t attr(int col, int row) const { return screen.attr(col, row); }
    std::string row_text(int row) const { return screen.row_text(row); }
    // A byte of the memory image at seg:off.
    uint8_t byte_at(uint16_t seg, uint16_t off) const;
};

SessionResult run_session(const SessionFields& desc);
