#include "host/front_end.h"

#include <stdio.h>
#include <time.h>

#include "sim/sim.h"
#include "frame/program.h"
#include "host/key_decoder.h"
#include "host/terminal.h"

namespace host {

namespace {

FrontEndSettings settings;
Renderer renderer;
KeyDecoder decoder;
LineEndings line_endings, error_line_endings;
std::string held_output;       // standard output while the terminal is in use
std::string held_error;        // standard error then
size_t replay_pos = 0;
bool terminal_failed = false;
bool finished = false;
double last_draw = 0, last_input = 0;

const int ESC_TIMEOUT_MS = 40;      // a lone ESC is a key after this long
const double DRAW_INTERVAL = 0.03;  // drawing while the program polls

double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

void write_stdout(const std::string& s) {
    if (s.empty()) return;
    fwrite(s.data(), 1, s.size(), stdout);
    fflush(stdout);
}

void output(std::string_view bytes) {
    std::string text = line_endings.convert(std::string(bytes));
    if (terminal_active() && stdout_is_terminal()) held_output += text;
    else write_stdout(text);
}

// DOS standard error: quarn's standard error, kept until the terminal is
// left while the program's screen is drawn on it.
void error_output(std::string_view bytes) {
    std::string text = error_line_endings.convert(std::string(bytes));
    if (terminal_active()) {
        held_error += text;
    } else {
        fwrite(text.data(), 1, text.size(), stderr);
        fflush(stderr);
    }
}

bool ensure_terminal() {
    if (terminal_active()) return true;
    if (terminal_failed || finished) return false;
    const char* problem = nullptr;
    if (!terminal_open()) problem = "no terminal to draw on";
    else if (terminal_is_dumb()) problem = "this terminal (TERM is unset or dumb) cannot move the cursor or show colours";
    if (problem) {
        terminal_failed = true;
        fprintf(stderr, "quarn: %s: the program's screen needs an xterm-like terminal (or --no-terminal --keys FILE)\n",
                problem);
        fflush(stderr);
        exit(1);
    }
    renderer.set_ascii(!terminal_utf8());
    terminal_enter();
    renderer.invalidate();
    return true;
}

void draw() {
    int rows, cols;
    terminal_size(rows, cols);
    renderer.set_terminal_size(rows, cols);
    if (terminal_needs_redraw()) renderer.invalidate();
    terminal_write(renderer.draw(current_frame()));
    last_draw = now();
}

void push_decoded() {
    for (uint16_t k : decoder.take()) sim::push_key(k);
}

void take_input(int timeout_ms) {
    std::string in = terminal_read(timeout_ms);
    double t = now();
    if (!in.empty()) {
        decoder.feed(in);
        last_input = t;
    } else if (decoder.pending() && (t - last_input) * 1000 >= ESC_TIMEOUT_MS) {
        decoder.timeout();
    }
    // Keys come from the file, or the screen does not fit the terminal (the
    // program cannot be seen): typing does nothing.
    if (settings.console_keys && !settings.replay && renderer.frame_fits()) push_decoded();
    else decoder.take();
}

// The next key of the replayed file, typed after the pause; at the end of
// the file the program ends as at the end of its redirected input.
void replay_next_key() {
    draw();
    terminal_read(settings.replay_delay_ms);  // what is typed meanwhile is dropped
    const std::string& k = settings.replay_keys;
    if (replay_pos < k.size()) {
        uint8_t b = (uint8_t)k[replay_pos];
        if (b != 0) {
            sim::push_key(pc_key_for_byte(b));
            ++replay_pos;
            return;
        }
        if (replay_pos + 1 < k.size()) {
            sim::push_extended((uint8_t)k[replay_pos + 1]);
            replay_pos += 2;
            return;
        }
        replay_pos = k.size();  // a 00h without its scan code types nothing
    }
    throw sim::ProgramEnded{EXIT_END_OF_INPUT};
}

void idle(sim::Idle why) {
    if (!ensure_terminal()) return;
    if (why == sim::Idle::waiting_for_key && settings.replay) {
        replay_next_key();
        return;
    }
    if (why == sim::Idle::waiting_for_key && settings.console_keys) {
        draw();
        while (sim::keys_waiting() == 0) {
            // Wakes up now and then to follow a resized window.
            take_input(decoder.pending() ? ESC_TIMEOUT_MS : 200);
            // Without a keyboard the program's input has ended.
            if (terminal_closed()) throw sim::ProgramEnded{EXIT_END_OF_INPUT};
            if (terminal_needs_redraw()) {
                renderer.invalidate();
                draw();
            }
        }
        return;
    }
    // Polling: the program reads the clock or asks whether a key is there.
    // A short wait for input keeps a polling loop from spinning the CPU.
    take_input(1);
    if (now() - last_draw >= DRAW_INTERVAL) draw();
}

}  // namespace

namespace {

Frame frame_of(const sim::Screen& s) {
    Frame f;
    f.rows = s.rows;
    f.columns = s.columns;
    f.monochrome = s.mode == 7;
    f.cells = s.cells;
    if (f.cells.size() != (size_t)f.rows * f.columns * 2) f.cells.resize((size_t)f.rows * f.columns * 2, 0);
    f.cursor_visible = !s.cursor_hidden;
    f.cursor_row = s.cursor_row;
    f.cursor_col = s.cursor_col;
    return f;
}

}  // namespace

Frame current_frame() { return frame_of(sim::screen()); }

Frame last_frame() {
    return frame_of(sim::input_ran_out() ? sim::screen_when_input_ran_out() : sim::screen());
}

std::string LineEndings::convert(const std::string& chunk) {
    std::string out;
    for (char c : chunk) {
        if (held_cr_) {
            held_cr_ = false;
            if (c != '\n') out += '\r';
        }
        if (c == '\r') held_cr_ = true;
        else out += c;
    }
    return out;
}

std::string LineEndings::flush() {
    std::string out = held_cr_ ? "\r" : "";
    held_cr_ = false;
    return out;
}

void front_end_install(const FrontEndSettings& s) {
    settings = s;
    sim::hooks().standard_output = output;
    sim::hooks().standard_error = error_output;
    if (settings.terminal) sim::hooks().idle = idle;
    else sim::hooks().idle = nullptr;
    // The speaker's tone is the terminal's bell.
    sim::hooks().beep = [](const sim::Beep&) {
        if (terminal_active()) terminal_write("\a");
    };
    sim::hooks().exit = [](int code) {
        front_end_finish();
        exit(code & 0xFF);
    };
}

void front_end_finish() {
    if (finished) return;
    finished = true;
    if (terminal_active()) {
        draw();
        terminal_leave();
    }
    held_output += line_endings.flush();
    write_stdout(held_output);
    held_output.clear();
    held_error += error_line_endings.flush();
    fwrite(held_error.data(), 1, held_error.size(), stderr);
    fflush(stderr);
    held_error.clear();
}

}  // namespace host
