// Prints what the named services of dosaccess/services.h answer, one per
// line, for the DOSBox end-to-end test to compare with what DOSBox holds.
#include "common/dosout.h"
#include "dosaccess/services.h"
#include "dosaccess/snapshot.h"
#include "frame/program.h"

DosSnapshot snapshot;

static void yes_no(const char* label, bool v) {
    test_print(label);
    test_line(v ? " yes" : " no");
}

void program_main() {
    DosVersion v = dos_version();
    snapshot.dos_major = v.major;
    snapshot.dos_minor = v.minor;
    test_print("dos_version ");
    test_dec(v.major);
    test_char('.');
    test_hex(v.minor, 2);
    test_line("");

    FarPtr lol = get_list_of_lists();
    test_print("list_of_lists ");
    test_hex(lol.seg, 4);
    test_char(':');
    test_hex(lol.off, 4);
    test_line("");
    test_print("first_mcb ");
    test_hex(peek_word(lol.seg, (uint16_t)(lol.off - 2)), 4);
    test_line("");

    test_print("conventional_kb ");
    test_dec(conventional_kb());
    test_line("");
    test_print("switch_char ");
    test_char(get_switch_char());
    test_line("");
    yes_no("share_installed", share_installed());
    yes_no("hma_free", hma_free());

    // INT 67h only when a manager is there: the vector's segment holds the
    // device name EMMXXXX0 at offset 0Ah.
    FarPtr v67 = peek_far(0, 0x67 * 4);
    const char* name = "EMMXXXX0";
    bool ems = true;
    for (uint16_t i = 0; i < 8; ++i)
        if (peek_byte(v67.seg, (uint16_t)(0x0A + i)) != (uint8_t)name[i]) ems = false;
    if (ems) {
        test_print("ems_status ");
        test_hex(ems_status(), 2);
        test_line("");
        test_print("ems_page_frame ");
        test_hex(ems_page_frame(), 4);
        test_line("");
    } else {
        test_line("ems none");
    }
    test_exit(0);
}
