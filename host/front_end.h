// The terminal front end: connects the simulated PC to the terminal. It
// draws video memory when the program waits or polls, turns terminal input
// into BIOS keys, passes the program's standard output on, and puts the
// terminal back when the program ends.
#pragma once

#include <string>

#include "host/renderer.h"

namespace host {

struct FrontEndSettings {
    bool terminal = true;        // draw on the terminal (else nothing is drawn)
    bool console_keys = true;    // keys come from the terminal's keyboard
    // On the terminal, keys from a file are replayed: each one is typed when
    // the program waits for a key, after replay_delay_ms, so the session
    // can be watched; when they run out the program is ended with exit
    // code 4, as its own end of redirected input does.
    bool replay = false;
    std::string replay_keys;     // key bytes: a byte, or 00h and a scan code
    int replay_delay_ms = 250;
};

// Installs the sim's hooks (idle, standard output, exit) for these settings.
// The terminal is taken over only when the program first waits or polls, so
// a run that only writes standard output (the usage text) leaves it alone.
void front_end_install(const FrontEndSettings& settings);

// After the program ended: the last screen drawn, the terminal put back,
// held-back standard output written. Idempotent.
void front_end_finish();

// The simulated PC's screen now, as a frame.
Frame current_frame();
// The screen the program showed last while it could still get keys: the
// one when the key input ran out if it did, else the screen now.
Frame last_frame();

// Standard output of the program as Linux lines: CR LF becomes LF. Keeps a
// CR at the end of a chunk until it is known what follows.
class LineEndings {
public:
    std::string convert(const std::string& chunk);
    std::string flush();

private:
    bool held_cr_ = false;
};

}  // namespace host
