#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/key_decoder.h"

using namespace host;

namespace {

std::vector<uint16_t> decode(const std::string& bytes) {
    KeyDecoder d;
    d.feed(bytes);
    return d.take();
}

}  // namespace

// The sequences of the terminals quarn runs in (xterm, tmux/screen, rxvt,
// the Linux console) give the PC's extended keys.
TEST(KeyDecoder, TerminalSequencesGivePcKeys) {
    struct Case {
        const char* bytes;
        uint16_t key;
    } cases[] = {
        {"\x1b[A", PC_KEY_UP},      {"\x1b[B", PC_KEY_DOWN},    {"\x1b[C", PC_KEY_RIGHT},
        {"\x1b[D", PC_KEY_LEFT},    {"\x1bOA", PC_KEY_UP},      {"\x1bOD", PC_KEY_LEFT},
        {"\x1b[H", PC_KEY_HOME},    {"\x1b[F", PC_KEY_END},     {"\x1bOH", PC_KEY_HOME},
        {"\x1bOF", PC_KEY_END},     {"\x1b[1~", PC_KEY_HOME},   {"\x1b[4~", PC_KEY_END},
        {"\x1b[7~", PC_KEY_HOME},   {"\x1b[8~", PC_KEY_END},    {"\x1b[5~", PC_KEY_PGUP},
        {"\x1b[6~", PC_KEY_PGDN},   {"\x1b[3~", PC_KEY_DEL},    {"\x1bOP", 0x3B00},
        {"\x1bOQ", 0x3C00},         {"\x1bOR", 0x3D00},         {"\x1b[11~", 0x3B00},
        {"\x1b[12~", 0x3C00},       {"\x1b[13~", 0x3D00},       {"\x1b[[A", 0x3B00},
        {"\x1b[[C", 0x3D00},        {"\x1b[1;5A", PC_KEY_UP},   {"\x1b[3;2~", PC_KEY_DEL},
        {"\x1b[1;2P", 0x3B00},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> k = decode(c.bytes);
        ASSERT_EQ(k.size(), 1u) << "sequence ESC" << (c.bytes + 1);
        EXPECT_EQ(k[0], c.key) << "sequence ESC" << (c.bytes + 1);
    }
}

TEST(KeyDecoder, OrdinaryAndControlKeys) {
    EXPECT_EQ(decode("x"), (std::vector<uint16_t>{0x2D78}));
    EXPECT_EQ(decode("X"), (std::vector<uint16_t>{0x2D58}));
    EXPECT_EQ(decode("1 /"), (std::vector<uint16_t>{0x0231, 0x3920, 0x352F}));
    EXPECT_EQ(decode("\r"), (std::vector<uint16_t>{PC_KEY_ENTER}));
    EXPECT_EQ(decode("\n"), (std::vector<uint16_t>{PC_KEY_ENTER}));
    EXPECT_EQ(decode("\x7f"), (std::vector<uint16_t>{PC_KEY_BACKSPACE}));
    EXPECT_EQ(decode("\b"), (std::vector<uint16_t>{PC_KEY_BACKSPACE}));
    EXPECT_EQ(decode("\t"), (std::vector<uint16_t>{PC_KEY_TAB}));
    EXPECT_EQ(decode("\x03"), (std::vector<uint16_t>{0x2E03}));  // Ctrl-C as the PC has it
}

// The bytes of a key file, replayed on the terminal, type the same keys.
TEST(KeyDecoder, KeyFileBytesAsPcKeys) {
    EXPECT_EQ(pc_key_for_byte('\r'), PC_KEY_ENTER);
    EXPECT_EQ(pc_key_for_byte(0x1B), PC_KEY_ESC);
    EXPECT_EQ(pc_key_for_byte(0x08), PC_KEY_BACKSPACE);
    EXPECT_EQ(pc_key_for_byte('x'), 0x2D78);
    EXPECT_EQ(pc_key_for_byte(0x82), 0x0082);  // a CP437 letter no US key gives
}

// A lone ESC is only known to be the Esc key once nothing followed it.
TEST(KeyDecoder, LoneEscapeWaitsForTheTimeout) {
    KeyDecoder d;
    d.feed("\x1b");
    EXPECT_TRUE(d.take().empty());
    EXPECT_TRUE(d.pending());
    d.timeout();
    EXPECT_EQ(d.take(), (std::vector<uint16_t>{PC_KEY_ESC}));
    EXPECT_FALSE(d.pending());

    // Esc typed twice, then a key: each ESC is a key of its own.
    d.feed("\x1b\x1b");
    d.timeout();
    EXPECT_EQ(d.take(), (std::vector<uint16_t>{PC_KEY_ESC, PC_KEY_ESC}));
    d.feed("\x1bx");
    EXPECT_EQ(d.take(), (std::vector<uint16_t>{PC_KEY_ESC, 0x2D78}));

    // "ESC [" with nothing after it: Esc, then '[' as a key.
    d.feed("\x1b[");
    d.timeout();
    EXPECT_EQ(d.take(), (std::vector<uint16_t>{PC_KEY_ESC, 0x1A5B}));
}

TEST(KeyDecoder, SequencesSplitAcrossReadsAndMixedWithKeys) {
    KeyDecoder d;
    d.feed("a\x1b[");
    EXPECT_EQ(d.take(), (std::vector<uint16_t>{0x1E61}));
    d.feed("6");
    d.feed("~b");
    EXPECT_EQ(d.take(), (std::vector<uint16_t>{PC_KEY_PGDN, 0x3062}));
    // Unknown sequences (mouse, focus reports) are dropped whole.
    d.feed("\x1b[I\x1b[99~q");
    EXPECT_EQ(d.take(), (std::vector<uint16_t>{0x1071}));
}

// Typed Unicode characters that CP437 has become their CP437 byte.
TEST(KeyDecoder, Utf8CharactersBecomeCp437) {
    EXPECT_EQ(decode("\xc3\xa9"), (std::vector<uint16_t>{0x0082}));       // e acute
    EXPECT_EQ(decode("\xe2\x96\x91z"), (std::vector<uint16_t>{0x00B0, 0x2C7A}));  // light shade
    EXPECT_TRUE(decode("\xe2\x82\xac").empty());                          // euro sign: none
}

// A sequence with a number no key has (found by fuzzing: the number once
// overflowed) names no key, and the keys after it still come.
TEST(KeyDecoder, OverlongNumberInASequenceNamesNoKey) {
    std::vector<uint16_t> k = decode("\x1b[" + std::string(30, '9') + "~a\x1b[3~");
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[0], pc_key_for_char('a'));
    EXPECT_EQ(k[1], PC_KEY_DEL);
}
