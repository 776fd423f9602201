/*
 * Checks the functions that turn numbers into report text, and the fixed-capacity Text they
 * return, by comparing results with literal strings. Most of the calls stand alone; hex_value also
 * leaves a mark in the global run_config, so its test resets that first.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/run_config.h"
#include "report/format.h"
#include "base/text.h"

// Takes the length from the Text itself and does not look for a terminating zero.
template <uint16_t N>
static std::string str(const Text<N>& t) {
    return std::string(t.ch, t.length());
}

TEST(Format, HexWordAndAddress) {
    struct Case {
        uint16_t value;
        const char* text;
    } cases[] = {{0, "0000"}, {2560, "0A00"}, {65535, "FFFF"}, {0xB800, "B800"}};
    for (const Case& c : cases) EXPECT_EQ(str(hex_word(c.value)), c.text);
    EXPECT_EQ(str(hex_address(0xB800, 0)), "B800:0000");
    EXPECT_EQ(str(hex_address(0, 0xFFFF)), "0000:FFFF");
    EXPECT_EQ(str(hex_byte(0x0A)), "0A");
}

TEST(Format, SpacesCountsAndLimits) {
    EXPECT_EQ(spaces(0).length(), 0);
    EXPECT_EQ(spaces(-5).length(), 0);
    EXPECT_EQ(str(spaces(3)), "   ");
    EXPECT_EQ(spaces(300).length(), 255);
}

TEST(Format, SizeText) {
    EXPECT_EQ(str(size_text(1024)), " (Size = 0400h Bytes)");
    EXPECT_EQ(str(size_text(0)), " (Size = 0000h Bytes)");
    EXPECT_EQ(size_text(0xFFFF).length(), 21);
}

TEST(Format, Decimal) {
    EXPECT_EQ(str(dec_text(0)), "0");
    EXPECT_EQ(str(dec_text(4294967295u)), "4294967295");
    EXPECT_EQ(str(dec_right(65536, 5)), "65536");
    EXPECT_EQ(str(dec_right(2048, 5)), " 2048");
    // The width is a minimum: a longer number keeps all its digits and is not cut.
    EXPECT_EQ(str(dec_right(1234567, 5)), "1234567");
    EXPECT_EQ(str(dec_2(7)), "07");
    EXPECT_EQ(str(dec_2(12)), "12");
}

TEST(Text, CutsOnAssignmentAndAppend) {
    Text<5> t = "abcdefgh";
    EXPECT_EQ(str(t), "abcde");
    t.append("xyz");
    EXPECT_EQ(str(t), "abcde");
    Text<79> long_line = spaces(100);
    EXPECT_EQ(long_line.length(), 79);
}

TEST(Text, OneBasedPositions) {
    Text79 t = "PSP  0118 = COMMAND";
    EXPECT_EQ(t.at1(1), 'P');
    EXPECT_EQ(t.find1("0118"), 6);
    // Positions start at 1, which leaves 0 free to mean "not found".
    EXPECT_EQ(t.find1("none"), 0);
    // Both ends are inclusive, and an end past the text stops at its last character.
    EXPECT_EQ(str(t.range1<79>(13, 100)), "COMMAND");
    EXPECT_EQ(str(t.range1<79>(6, 9)), "0118");
}

TEST(Format, HexValueReadsFourUpperCaseDigits) {
    run_config = RunConfig();
    EXPECT_EQ(hex_value("C800", 4), 0xC800);
    EXPECT_EQ(hex_value("0A1F-", 5), 0x0A1F);
    EXPECT_FALSE(run_config.hex_error);
    // A character that is not a digit counts as 0 and is remembered.
    EXPECT_EQ(hex_value("c8G0", 4), 0x0800);
    EXPECT_TRUE(run_config.hex_error);
    EXPECT_EQ(hex_value("1234", 4), 0x1234);
    // A good value does not clear the mark; only the reset below does.
    EXPECT_TRUE(run_config.hex_error);
    run_config = RunConfig();
    // Missing digits count as 0 on the right, so "12" gives 1200h and sets the mark.
    EXPECT_EQ(hex_value("12", 2), 0x1200);
    EXPECT_TRUE(run_config.hex_error);
}
