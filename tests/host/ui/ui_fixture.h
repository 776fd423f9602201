// A basic simulated PC with the program's console, report store and output
// channel ready, for tests that drive the menu, the pager and the output
// directly with a key script.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_fixture.h"
#include "sim/builder.h"
#include "support/program_state.h"
#include "support/report_lines.h"
#include "sim/sim.h"
#include "base/run_config.h"
#include "report/screen_array.h"
#include "support/session.h"
#include "console/console.h"
#include "console/out_channel.h"
#include "ui/output.h"
#include "ui/pager.h"
#include "ui/prompts.h"

namespace uitest {

// Colours as attribute bytes: background * 16 + foreground.
inline uint8_t attr(uint8_t fg, uint8_t bg = 0) { return (uint8_t)(bg << 4 | fg); }

inline std::string slot_text(int16_t i) {
    Text79 t = read_slot(i);
    return std::string(t.ch, t.length());
}

class UiTest : public support::CaseFixture {
protected:
    // 25 rows; the program's module state as a fresh cycle has it.
    void SetUp() override {
        sim::MachineOptions o;
        o.folder = folder();
        sim::build_basic_machine(o);
        support::reset_program_state();
        to_screen = true;
        exit_requested = false;
        list_file_name.clear();
        pc_info.clear();
        help_dir.clear();
        report_lines = 0;
        top_line = 1;
        pager_cycle_reset();
        report_loading = false;
    }
    void TearDown() override {
        screen_array_release();
        channel_close();
        channel_take_error();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
        folder_.clear();
    }

    // The folder that stands for C:\, empty before each test.
    std::string folder() {
        if (folder_.empty()) {
            char tmpl[] = "/tmp/quarn_ui_XXXXXX";
            folder_ = mkdtemp(tmpl);
        }
        return folder_;
    }
    // A file of the folder, "<missing>" when there is none.
    std::string file(const std::string& name) {
        std::ifstream in(folder_ + "/" + name, std::ios::binary);
        if (!in) return "<missing>";
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Runs body on the PC with the keys as redirected input: returns the
    // exit code (4 when the keys ran out, -1 when body returned) and keeps
    // the screen as the user saw it at that moment.
    int run(const std::string& keys, const std::function<void()>& body) {
        sim::redirect_keys(keys);
        console_init();
        whole_screen();
        text_background(BLACK);
        text_colour(LIGHT_GREY);
        screen_array_allocate();
        screen_array_reset();
        channel_open(OUTPUT_SCREEN, "");
        int code = sim::run([&] { body(); });
        screen = sim::input_ran_out() ? sim::screen_when_input_ran_out() : sim::screen();
        return code;
    }

    // The report lines as the sections would emit them.
    static void emit_lines(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) {
            out_line.assign(l.c_str());
            emit_line();
        }
    }

    std::string row(int r) const { return screen.row_text(r); }
    std::string text(int r, int from, int to) const { return screen.text(r, from, to); }
    uint8_t cell_attr(int col, int r) const { return screen.attr(col, r); }
    char cell_char(int col, int r) const { return screen.ch(col, r); }
    uint8_t background(int col, int r) const { return (uint8_t)(screen.attr(col, r) >> 4 & 7); }

    sim::Screen screen;
    std::string folder_;
};

}  // namespace uitest
