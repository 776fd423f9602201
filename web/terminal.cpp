// The page as quarn's terminal (host/terminal.h), in place of the Linux tty.
//
// Output: the front end's renderer turns each changed screen into terminal
// sequences and writes them here; the page does not read those, it is
// handed the screen itself (every cell with its attribute, the cursor) and
// its text, and draws the cells on its canvas. A lone BEL is the speaker.
// Input: the page turns key presses into the bytes an xterm sends (web/
// keys.js), so that the same key decoder as on Linux makes the PC's keys.
// Reading them gives the page its turn (Asyncify): a wait for a key sleeps
// until a key comes or the timeout passes; a short read while the program
// polls gives the page its turn only now and then, so that a polling loop
// is not slowed by the browser's timers.
#include "host/terminal.h"

#include <emscripten.h>

#include <string>

#include "host/front_end.h"
#include "host/renderer.h"

// clang-format off
EM_JS(int, web_input_size, (), { return Module.quarnTerminal.input.length; });
EM_JS(void, web_take_input, (char* out, int n), {
    const t = Module.quarnTerminal;
    for (let i = 0; i < n; ++i) HEAPU8[out + i] = t.input[i];
    t.input.splice(0, n);
});
EM_JS(int, web_closed, (), { return Module.quarnTerminal.closed ? 1 : 0; });
EM_JS(void, web_beep, (), { Module.quarnTerminal.beep(); });
EM_JS(void, web_frame, (const uint8_t* cells, int rows, int columns, int monochrome, int cursor_visible,
                        int cursor_row, int cursor_col, const char* text), {
    Module.quarnTerminal.frame({
        rows: rows, columns: columns, monochrome: monochrome != 0,
        cells: HEAPU8.slice(cells, cells + rows * columns * 2),
        cursorVisible: cursor_visible != 0, cursorRow: cursor_row, cursorColumn: cursor_col,
        text: UTF8ToString(text)
    });
});
// waiting: the program waits for a key (not a poll's turn, not the short
// wait that tells a lone Esc from an escape sequence), its screen drawn.
EM_ASYNC_JS(void, web_wait_for_input, (int timeout_ms, int waiting), {
    const t = Module.quarnTerminal;
    if (t.input.length || t.closed) return;
    await new Promise(resolve => {
        const timer = timeout_ms >= 0 ? setTimeout(done, timeout_ms) : 0;
        t.wake = done;
        t.waiting = waiting != 0;
        function done() {
            clearTimeout(timer);
            t.wake = null;
            t.waiting = false;
            resolve();
        }
    });
});
// clang-format on

namespace host {

namespace {

bool active = false;
double last_turn = 0;

// While the program polls, the page gets its turn after this long.
const double POLL_TURN_MS = 30;
// A read of at most this long is the front end's short wait (for the rest
// of a sequence after an ESC, 40 ms); a longer one is the program's wait
// for a key (200 ms and up). The figure lies between the two.
const int ESCAPE_WAIT_MS = 100;

std::string take_input() {
    int n = web_input_size();
    if (n <= 0) return "";
    std::string bytes((size_t)n, '\0');
    web_take_input(bytes.data(), n);
    return bytes;
}

}  // namespace

bool terminal_open() { return true; }
void terminal_enter() { active = true; }
void terminal_leave() { active = false; }
bool terminal_active() { return active; }
// The program's standard output goes to the page's output box, not over
// the screen.
bool stdout_is_terminal() { return false; }
bool terminal_is_dumb() { return false; }
bool terminal_utf8() { return true; }

void terminal_write(const std::string& bytes) {
    if (bytes.empty()) return;
    if (bytes == "\a") {
        web_beep();
        return;
    }
    Frame f = current_frame();
    std::string text = frame_text(f);
    web_frame(f.cells.data(), f.rows, f.columns, f.monochrome, f.cursor_visible, f.cursor_row, f.cursor_col,
              text.c_str());
}

// Every screen of the program fits: the page scales the canvas to it.
void terminal_size(int& rows, int& columns) {
    rows = 255;
    columns = 255;
}

bool terminal_needs_redraw() { return false; }

std::string terminal_read(int timeout_ms) {
    std::string in = take_input();
    if (!in.empty() || web_closed()) return in;
    double now = emscripten_get_now();
    if (timeout_ms <= 1 && now - last_turn < POLL_TURN_MS) return "";
    web_wait_for_input(timeout_ms, timeout_ms > ESCAPE_WAIT_MS);
    last_turn = emscripten_get_now();
    return take_input();
}

// The page closes a session when another machine is opened.
bool terminal_closed() { return web_closed() != 0; }

bool terminal_real_clock() { return false; }

}  // namespace host
