// A basic simulated PC with the console and the report store ready for the
// memory viewers, and a user who types a key only when the program asks
// for one (or, for keys marked so, while output is running).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devices/driver_state.h"
#include "support/program_state.h"
#include "sim/builder.h"
#include "sim/sim.h"
#include "dosaccess/snapshot.h"
#include "base/run_config.h"
#include "report/screen_array.h"
#include "console/console.h"
#include "ui/pager.h"
#include "viewer/viewer.h"

namespace viewertest {

inline uint8_t attr(uint8_t fg, uint8_t bg = 0) { return (uint8_t)(bg << 4 | fg); }

// What the user types. type() keys are typed one at a time, each when the
// program waits for a key; during_output() keys are typed at the next
// key-waiting test that finds none (a key pressed while a dump runs).
class UserKeys {
public:
    struct Key {
        std::string bytes;
        bool while_polling;
    };
    UserKeys& type(const std::string& key_bytes) { return add(key_bytes, false); }
    UserKeys& during_output(const std::string& key_bytes) { return add(key_bytes, true); }
    UserKeys& enter() { return type("\r"); }
    UserKeys& esc() { return type("\x1b"); }
    UserKeys& ext(uint8_t scan) { return type(sim::ext(scan)); }
    UserKeys& pgdn() { return ext(81); }
    UserKeys& down() { return ext(80); }
    UserKeys& end() { return ext(79); }
    // A prompt's answer followed by Enter.
    UserKeys& answer(const std::string& text) { return type(text).enter(); }
    const std::vector<Key>& keys() const { return keys_; }

private:
    UserKeys& add(const std::string& bytes, bool polling) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == 0 && i + 1 < bytes.size()) {
                keys_.push_back({bytes.substr(i, 2), polling});
                ++i;
            } else {
                keys_.push_back({bytes.substr(i, 1), polling});
            }
        }
        return *this;
    }
    std::vector<Key> keys_;
};
inline UserKeys user() { return UserKeys(); }

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override { build(sim::MachineOptions()); }
    void TearDown() override { screen_array_release(); }

    // A basic machine and the program's state as the viewer finds it after
    // the pager: 25 rows, Memory Contents selected, no report lines.
    void build(const sim::MachineOptions& o) {
        sim::build_basic_machine(o);
        support::reset_program_state();
        sel.sel_memory_contents = true;
        snapshot.dos_major = o.dos_major;
        snapshot.MachineId = o.machine_id;
        ems_present = false;
        report_lines = 0;
        top_line = 1;
        bar_line = 1;
        set_viewer_preset(false);
        screen_array_allocate();
        screen_array_reset();
    }

    // The report lines the pager would show.
    static void report(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) {
            out_line.assign(l.c_str());
            emit_line();
        }
        report_lines = screen_ix;
    }

    // Runs body with the user's keys. When the program waits for a key after
    // the last one, the screen is kept as the user sees it then and the run
    // ends (exit code sim::EXIT_KEYS_EXHAUSTED); -1 when body returned.
    int run(const UserKeys& keys, const std::function<void()>& body) {
        size_t next = 0;
        ran_out = false;
        const std::vector<UserKeys::Key>& k = keys.keys();
        sim::hooks().idle = [&](sim::Idle why) {
            if (next < k.size() && (why == sim::Idle::waiting_for_key || k[next].while_polling)) {
                sim::type(k[next++].bytes);
                return;
            }
            if (why == sim::Idle::waiting_for_key) {
                ran_out = true;
                screen = sim::screen();
                throw sim::ProgramEnded{sim::EXIT_KEYS_EXHAUSTED};
            }
        };
        start_us = sim::clock_us();
        whole_screen();
        text_background(BLACK);
        text_colour(LIGHT_GREY);
        clear_screen();
        int code = sim::run([&] { body(); });
        sim::hooks().idle = nullptr;
        if (!ran_out) screen = sim::screen();
        keys_left = k.size() - next;
        return code;
    }

    std::string row(int r) const { return screen.row_text(r); }
    // The row without its trailing blanks.
    std::string line(int r) const {
        std::string s = screen.row_text(r);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    std::string text(int r, int from, int to) const { return screen.text(r, from, to); }
    uint8_t cell_attr(int col, int r) const { return screen.attr(col, r); }
    // The first row whose text starts with s, 0 when none.
    int row_starting(const std::string& s) const {
        for (int r = 1; r <= screen.rows; ++r)
            if (screen.row_text(r).compare(0, s.size(), s) == 0) return r;
        return 0;
    }

    sim::Screen screen;
    bool ran_out = false;
    size_t keys_left = 0;
    uint64_t start_us = 0;
};

const char PRESS_ANY_KEY[] = " Press any key . . .";
const char SEGMENT_PROMPT[] = "Enter Segment address       [none] =>";

}  // namespace viewertest
