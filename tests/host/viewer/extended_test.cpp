/*
 * Drives the viewer of memory above 1 MB with typed keys on simulated machines and reads the
 * result off the screen. Both extended_viewer() and conventional_viewer() are run, since the
 * latter also reads through the BIOS block move (INT 15h, AH=87h) once segment and offset reach 1
 * MB. A test builds a machine, places text or hooks INT 15h, then runs a viewer; building comes
 * first because data and hooks belong to that machine. Keys that run out stop the viewer where it
 * waits, so the screen shows that moment.
 */
#include "viewer_fixture.h"

#include "ui/viewer_state.h"

namespace {

using viewertest::attr;
using viewertest::PRESS_ANY_KEY;
using viewertest::SEGMENT_PROMPT;
using viewertest::user;

// ViewerExtended memory from physical address at: text, so lines can be told apart.
void put_physical(uint32_t at, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) sim::write_physical(at + (uint32_t)i, (uint8_t)bytes[i]);
}

// A BIOS whose block move answers with status instead of moving.
void failing_block_move(uint8_t status) {
    // Owner 0008h is DOS itself, so this block does not count as one of the program's own.
    uint16_t seg = sim::allocate_block(0x0008, 2);
    // The status is captured by value because the handler is called long after this function has
    // returned.
    sim::install_resident(0x15, far_ptr(seg, 0), [status](Registers& r) {
        // False leaves every other INT 15h function unanswered by this handler.
        if (hi(r.ax) != 0x87) return false;
        set_hi(r.ax, status);
        // Carry set, with the status in AH, is how the block move reports failure.
        r.flags |= FLAG_CARRY;
        return true;
    });
}

// Memory blocks the program owns (its PSP is the current one).
int own_blocks() {
    int n = 0;
    uint16_t mcb = sim::basic_machine().first_mcb;
    for (;;) {
        // Counted before the end test, so that the last block of the chain is included.
        if (peek_word(mcb, 1) == sim::dos().current_psp) ++n;
        if (peek_byte(mcb, 0) != 'M') return n;
        // The size at offset 3 is in paragraphs without the MCB's own one: an MCB at 1000h with
        // 20h paragraphs is followed by one at 1021h.
        mcb = (uint16_t)(mcb + 1 + peek_word(mcb, 3));
    }
}

class ViewerExtended : public viewertest::ViewerTest {
protected:
    void machine(uint32_t extended_kb) {
        sim::MachineOptions o;
        o.extended_kb = extended_kb;
        build(o);
    }
    int extended(const viewertest::UserKeys& keys) { return run(keys, [] { extended_viewer(); }); }
    int conventional(const viewertest::UserKeys& keys) { return run(keys, [] { conventional_viewer(); }); }
};

TEST_F(ViewerExtended, TheMegabytePromptOffersTheMegabytesOfExtendedMemory) {
    struct Case {
        // A part of a megabyte counts as a whole one: 3000 KB is 2.93 MB and still offers 3.
        uint32_t kb;
        const char* prompt;
    } cases[] = {
        {3072, "Start at Megabyte      [0-3] =>"},
        {3000, "Start at Megabyte      [0-3] =>"},
        {15360, "Start at Megabyte      [0-F] =>"},
        // The block move reaches 16 MB: more memory still offers 0 to F.
        {20480, "Start at Megabyte      [0-F] =>"},
        {1024, "Start at Megabyte      [0-1] =>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kb);
        machine(c.kb);
        extended(user());
        ASSERT_TRUE(ran_out);
        EXPECT_EQ(line(1), " DISPLAY RAM CONTENTS");
        EXPECT_EQ(line(2), c.prompt);
    }
}

TEST_F(ViewerExtended, PromptsAcceptOnlyWhatTheyOffer) {
    machine(3072);
    // 5 is above the megabyte count: asked again.
    extended(user().type("5"));
    EXPECT_EQ(line(2), "Start at Megabyte      [0-3] =>");
    EXPECT_EQ(line(3), "");

    extended(user().type("2"));
    EXPECT_EQ(line(2), "Start at Megabyte      [0-3] => 2");
    EXPECT_EQ(line(3), "Enter 64KB-segment     [0-F] =>");

    extended(user().type("2").type("g").type("x"));
    // Wrong keys are dropped here and the prompt stays, whereas at the megabyte prompt a key that
    // is no hexadecimal digit ends the viewer.
    EXPECT_EQ(line(3), "Enter 64KB-segment     [0-F] =>");
    EXPECT_EQ(line(4), "");

    extended(user().type("2").type("c"));
    EXPECT_EQ(line(3), "Enter 64KB-segment     [0-F] => C");
    EXPECT_EQ(line(4), "Show hexa-decimal      [y/N] =>");

    extended(user().type("2").enter());
    // Enter alone takes segment 0.
    EXPECT_EQ(line(3), "Enter 64KB-segment     [0-F] => 0");

    // A key that is not a hexadecimal digit ends the viewer.
    EXPECT_EQ(extended(user().esc()), -1);
    EXPECT_EQ(extended(user().type("z")), -1);
}

TEST_F(ViewerExtended, DumpRunsFromTheSegmentToTheEndOfTheMegabyteBlockByBlock) {
    machine(3072);
    put_physical(0x100000, "first line of megabyte 1");
    put_physical(0x102000, "second block");
    // Megabyte 1, segment 0, no hexadecimal values: 64 bytes a line, 128
    // lines a block; five pages later the second block begins.
    extended(user().type("1").type("0").type("n").pgdn().pgdn().pgdn().pgdn().pgdn());
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(line(19), "101FC0  " + std::string(64, '.'));
    EXPECT_EQ(text(20, 1, 20), "102000  second block");
    EXPECT_EQ(cell_attr(1, 20), attr(CYAN));
    EXPECT_EQ(cell_attr(9, 20), attr(WHITE));
    EXPECT_EQ(text(21, 1, 6), "102040");

    extended(user().type("1").type("0").type("n"));
    // The text is 24 characters long and the 40 zero bytes after it show as dots, which fills the
    // 64 of a line.
    EXPECT_EQ(line(2), "100000  first line of megabyte 1" + std::string(40, '.'));
    EXPECT_EQ(line(2).size(), 72u);
    EXPECT_EQ(text(3, 1, 6), "100040");

    extended(user().type("1").type("F").type("y"));
    EXPECT_EQ(line(2), "1F0000  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  ................");
    // Six address digits, two blanks, 47 columns of hexadecimal values, two blanks and 16
    // characters.
    EXPECT_EQ(line(2).size(), 73u);
    EXPECT_EQ(cell_attr(9, 2), attr(LIGHT_GREY));
    EXPECT_EQ(text(3, 1, 6), "1F0010");
}

TEST_F(ViewerExtended, TheWholeMegabyteEndsWithThePressAnyKeyBar) {
    machine(3072);
    // The last 64 bytes below 400000h, which make the final line of the dump.
    put_physical(0x3FFFC0, "the last line of megabyte 3");
    // End switches to continuous output, so the 1024 lines of the segment pass without a wait at
    // each page.
    extended(user().type("3").type("F").type("n").end());
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(text(23, 1, 35), "3FFFC0  the last line of megabyte 3");
    EXPECT_EQ(line(24), PRESS_ANY_KEY);
    // Any key: the viewer starts again with its prompts.
    extended(user().type("3").type("F").type("n").end().type("x"));
    EXPECT_EQ(line(2), "Start at Megabyte      [0-3] =>");
}

TEST_F(ViewerExtended, BlockMoveErrorsAreShownAndEndTheDump) {
    struct Case {
        // A status with no text of its own is shown as a decimal number: 42h gives 66.
        uint8_t status;
        const char* text;
    } cases[] = {
        {0x01, "Error = RAM parity error"},
        {0x02, "Error = Interrupt error"},
        {0x03, "Error = Gate address line 20h failed"},
        {0x80, "Error = Invalid command"},
        {0x86, "Error = Unsupported function"},
        {0x42, "Error = 66"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new machine for each case, so that the handler of the case before is gone.
        machine(3072);
        failing_block_move(c.status);
        extended(user().type("1").type("0").type("y"));
        ASSERT_TRUE(ran_out);
        EXPECT_EQ(line(2), "");
        EXPECT_EQ(line(3), c.text);
        EXPECT_EQ(line(24), PRESS_ANY_KEY);

        // FFFF:0010 is FFFF0h + 10h = 100000h, the first byte above 1 MB, so this viewer meets the
        // same block move error.
        conventional(user().answer("FFFF").answer("0010").answer("4").enter());
        EXPECT_EQ(line(3), c.text);
        EXPECT_EQ(line(24), PRESS_ANY_KEY);
    }
}

class ViewerAboveOneMegabyte : public ViewerExtended {
protected:
    int view(const std::string& seg, const std::string& off, const std::string& paras,
             const std::string& hex_key = "\r", const viewertest::UserKeys& more = user()) {
        viewertest::UserKeys keys = user().answer(seg).answer(off).answer(paras).type(hex_key);
        // These keys follow the four answers, so they reach the dump and not a prompt.
        for (const auto& k : more.keys()) keys.type(k.bytes);
        return conventional(keys);
    }
};

TEST_F(ViewerAboveOneMegabyte, SegmentOffsetRangesAtOrAbove1MbAreReadWithTheBlockMove) {
    machine(3072);
    put_physical(0x100000, "HMA first bytes.");
    view("FFFF", "0010", "4");
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(line(2), "100000  48 4D 41 20 66 69 72 73 74 20 62 79 74 65 73 2E  HMA first bytes.");
    EXPECT_EQ(text(3, 1, 8), "100010  ");
    EXPECT_EQ(text(4, 1, 8), "100020  ");
    EXPECT_EQ(text(5, 1, 8), "100030  ");
    EXPECT_EQ(line(6), "");
    EXPECT_EQ(line(24), PRESS_ANY_KEY);
}

TEST_F(ViewerAboveOneMegabyte, LinesFollowTheParagraphCountUpTo8Kb) {
    struct Case {
        const char* paras;
        const char* hex_key;
        std::vector<const char*> addresses;
    } cases[] = {
        {"0", "\r", {"100000"}},
        {"1", "\r", {"100000"}},
        {"5", "n", {"100000", "100040"}},
        {"4", "n", {"100000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.paras) + c.hex_key);
        machine(3072);
        view("FFFF", "0010", c.paras, c.hex_key);
        ASSERT_TRUE(ran_out);
        // The first address stands on row 2, below the key bar. Without hexadecimal values a line
        // takes four paragraphs, so 5 paragraphs need a second line; a count of 0 still shows one.
        for (size_t i = 0; i < c.addresses.size(); ++i) EXPECT_EQ(text((int)i + 2, 1, 6), c.addresses[i]);
        EXPECT_EQ(line((int)c.addresses.size() + 2), "");
        EXPECT_EQ(line(24), PRESS_ANY_KEY);
    }

    // FFFF paragraphs: 512 lines, then the note.
    view("FFFF", "0010", "FFFF", "\r", user().end());
    EXPECT_EQ(text(22, 1, 6), "101FF0");
    EXPECT_EQ(line(23), "Max. 8 KB can be shown");
    EXPECT_EQ(line(24), PRESS_ANY_KEY);
}

TEST_F(ViewerAboveOneMegabyte, AddressesGoOnPastA64KbBoundary) {
    machine(3072);
    // FFFF:FFF0 is 10FFE0h: the third line lies at 110000h.
    view("FFFF", "FFF0", "3");
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(text(2, 1, 6), "10FFE0");
    EXPECT_EQ(text(3, 1, 6), "10FFF0");
    // The carry out of the low 16 bits has to reach the upper digits; an offset that wrapped would
    // show 100000 here.
    EXPECT_EQ(text(4, 1, 6), "110000");
}

TEST_F(ViewerAboveOneMegabyte, TheBiosGetsADescriptorTableForAn8KbMove) {
    machine(3072);
    std::vector<uint8_t> table;
    Registers seen{};
    uint16_t seg = sim::allocate_block(0x0008, 2);
    sim::install_resident(0x15, far_ptr(seg, 0), [&](Registers& r) {
        if (hi(r.ax) != 0x87) return false;
        // The handler only looks on: it copies the registers and the 48 bytes at ES:SI, then
        // returns false to leave the move unanswered.
        seen = r;
        for (uint16_t i = 0; i < 48; ++i) table.push_back(peek_byte(r.es, (uint16_t)(r.si + i)));
        return false;
    });
    // Taken before the view, so that only blocks left over from it would make a difference.
    int blocks_before = own_blocks();
    view("FFFF", "0030", "1");
    // Each block move adds 48 bytes, so this size also proves that there was exactly one.
    ASSERT_EQ(table.size(), 48u);
    // CX counts words: 1000h words are 8 KB, although a single paragraph was asked for.
    EXPECT_EQ(seen.cx, 0x1000);
    // Limit 2000h, then the 24-bit base with its low byte first, 20 00 10 for 100020h (FFFF0h +
    // 30h), then the access byte 93h.
    const std::vector<uint8_t> source = {0x00, 0x20, 0x20, 0x00, 0x10, 0x93, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(table.begin() + 16, table.begin() + 24), source);
    EXPECT_EQ(table[24], 0x00);
    EXPECT_EQ(table[25], 0x20);
    EXPECT_EQ(table[29], 0x93);
    EXPECT_EQ(table[30], 0x00);
    EXPECT_EQ(table[31], 0x00);
    // The target base has the same byte order, in bytes 26 to 28; the whole 8 KB buffer must end
    // below 640 KB.
    uint32_t target = table[26] | table[27] << 8 | table[28] << 16;
    EXPECT_LT(target + 8192, 0xA0000u);
    // The descriptors before the source and after the target are handed over as zeros.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) EXPECT_EQ(table[i], 0) << i;
    for (int i = 32; i < 48; ++i) EXPECT_EQ(table[i], 0) << i;
    // The buffer is given back after the view.
    EXPECT_EQ(own_blocks(), blocks_before);
}

}  // namespace
