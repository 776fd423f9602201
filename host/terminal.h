// The terminal quarn draws on: raw input, the alternate screen, its size,
// and putting it back as it was on every way out (normal end, exit(),
// fatal signals, the sanitizers' death callback).
#pragma once

#include <string>

namespace host {

// Opens the controlling terminal (/dev/tty, else standard input/output when
// they are terminals). False when there is none.
bool terminal_open();
// Raw mode (no echo, no line editing, Ctrl-C still a signal), the
// alternate screen, blank and with the cursor hidden. Installs the signal
// handlers that restore it.
void terminal_enter();
// Back to the terminal's state before terminal_enter (idempotent).
void terminal_leave();
bool terminal_active();
// True when standard output goes to the same terminal (then text the
// program writes there waits until the terminal is left).
bool stdout_is_terminal();

// The terminal named by TERM cannot move the cursor (TERM unset, empty or
// "dumb"): quarn cannot draw there.
bool terminal_is_dumb();
// The terminal shows UTF-8: the locale's character set (LC_ALL, else
// LC_CTYPE, else LANG) names UTF-8. Else glyphs are drawn in ASCII.
bool terminal_utf8();

void terminal_write(const std::string& bytes);
// Rows and columns now (80x25 when unknown).
void terminal_size(int& rows, int& columns);
// True once after the window changed size or the process was continued
// after a stop: the screen must be drawn afresh.
bool terminal_needs_redraw();

// Waits up to timeout_ms (-1: for ever) for input; returns the bytes read
// (empty on timeout or when a signal woke the wait).
std::string terminal_read(int timeout_ms);
// True once the terminal has gone (hung up, closed): no key can come.
bool terminal_closed();

// Sessions on this terminal run on the real clock (the title screen stays
// its five seconds). The browser's page keeps the simulated clock: its menu
// comes at once and a session's report is the one --report writes.
bool terminal_real_clock();

}  // namespace host
