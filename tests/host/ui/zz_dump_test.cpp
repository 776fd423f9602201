/*
 * Runs one session with keys and a command line from the environment and prints its exit code,
 * screen text and attributes, asserting nothing.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "support/session.h"
TEST(ZzDump, Show) {
    const char* k = getenv("DUMP_KEYS");
    SessionSpec spec; spec.keys = k ? k : "ro"; spec.command_line = getenv("DUMP_CMD") ? getenv("DUMP_CMD") : "";
    SessionResult r = run_session(spec);
    printf("exit %d\n%s\n", r.exit_code, r.screen.all_text().c_str());
    for (int row = 1; row <= r.screen.rows; ++row) { for (int c = 1; c <= 80; c += 1) printf("%02X", r.attr(c,row)); printf("\n"); }
}
