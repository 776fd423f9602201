// The viewers the pager opens, run on a basic simulated PC of a chosen DOS
// version with the console, the report store and the pager's state as a
// fresh cycle has them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dosaccess/snapshot.h"
#include "ui/ui_fixture.h"

namespace viewers_test {

using uitest::attr;

const uint8_t TITLE = 0x74;   // red on light grey
const uint8_t PLAIN = 0x07;   // light grey on black
const uint8_t HEAD = 0x0E;    // yellow on black

inline std::string padded(std::string s, size_t n = 80) {
    s.resize(n, ' ');
    return s;
}

class ViewerTest : public uitest::UiTest {
protected:
    // A basic machine of that DOS version (changed by `change`), the folder
    // standing for C:\ kept; the snapshot knows only the version.
    void build(uint8_t major, uint8_t minor, const std::function<void(sim::MachineOptions&)>& change = nullptr) {
        sim::MachineOptions o;
        o.dos_major = major;
        o.dos_minor = minor;
        o.folder = folder();
        if (change) change(o);
        sim::build_basic_machine(o);
        snapshot = DosSnapshot();
        snapshot.dos_major = major;
        snapshot.dos_minor = minor;
    }

    // The screens a viewer waits on, one per key it takes, until it
    // returns: runs the body with 0, 1, 2... keys (each one `key`), each
    // time on a PC made afresh by `prepare`.
    std::vector<sim::Screen> screens_until_done(const std::function<void()>& prepare,
                                                const std::function<void()>& body, int most = 10) {
        std::vector<sim::Screen> shown;
        for (int n = 0; n < most; ++n) {
            prepare();
            int code = run(std::string(n, 'x'), body);
            screen_array_release();
            if (code == -1) break;
            shown.push_back(screen);
        }
        return shown;
    }
};

}  // namespace viewers_test
