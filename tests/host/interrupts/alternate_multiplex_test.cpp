// The ALTERNATE MULTIPLEX INTERRUPT section: the programs answering the
// INT 2Dh installation check with their signature and private entry point.
#include "interrupts_fixture.h"

namespace interrupts_test {
namespace {

const std::string HEADING = "ALTERNATE MULTIPLEX INTERRUPT ($2D)";
const std::string COLUMNS = "Muxint Product  Version Manufact Entry point";

class AlternateMultiplex : public InterruptsTest {
protected:
    void SetUp() override { start(); }
    // A program at multiplex number mux with its code and signature in its
    // own paragraph of the resident area.
    static sim::AmisFields program(uint8_t mux, std::string manufacturer, std::string product,
                                 std::string description, uint8_t major, uint8_t minor) {
        sim::AmisFields s;
        s.mux = mux;
        s.manufacturer = manufacturer;
        s.product = product;
        s.description = description;
        s.major = major;
        s.minor = minor;
        s.signature_at = far_ptr((uint16_t)(RESIDENT_SEG + mux * 0x10), 0x0010);
        return s;
    }
    static void install(const sim::AmisFields& s) {
        sim::install_amis(far_ptr((uint16_t)(RESIDENT_SEG + s.mux * 0x10), 0x0000), s);
    }
};

TEST_F(AlternateMultiplex, ProgramsInMultiplexOrderWithEntryPointAndDescription) {
    sim::AmisFields b = program(0x3C, "Acme", "Widget", "", 2, 15);
    b.private_entry = far_ptr(0x1234, 0x5678);
    install(b);
    install(program(0x10, "ACME", "WIDGET", "Does things", 1, 0));
    list_alternate_multiplex();
    EXPECT_EQ(joined(report()),
              joined({"", HEADING, COLUMNS,
                      "  10   WIDGET   1.00    ACME      INT 2D",
                      "       Does things",
                      "  3C   Widget   2.15    Acme      1234:5678"}));
}

TEST_F(AlternateMultiplex, VersionColumn) {
    struct Case {
        uint8_t major, minor;
        const char* version;
    };
    const Case cases[] = {{1, 0, "1.00   "}, {2, 15, "2.15   "}, {12, 5, "12.05  "}, {255, 100, "25.10  "}};
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(c.version);
        start();
        install(program(0x20, "M", "P", "", c.major, c.minor));
        list_alternate_multiplex();
        std::vector<std::string> lines = report();
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[3], std::string("  20   P        ") + c.version + " M         INT 2D");
    }
}

// The description is read up to its 00h but never past signature offset 80:
// a longer one shows its first 64 characters.
TEST_F(AlternateMultiplex, LongDescriptionIsCutTo64Characters) {
    std::string text;
    for (int i = 0; i < 70; ++i) text += (char)('A' + i % 26);
    install(program(0x05, "M", "P", text, 1, 0));
    list_alternate_multiplex();
    std::vector<std::string> lines = report();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4], "       " + text.substr(0, 64));
}

TEST_F(AlternateMultiplex, NoneAnswering) {
    list_alternate_multiplex();
    EXPECT_EQ(joined(report()), joined({"", HEADING, "none"}));
}

// With no INT 2Dh handler at all the scan is left out (a call would jump to
// 0000:0000).
TEST_F(AlternateMultiplex, NoScanWhenTheVectorIsZero) {
    int calls = 0;
    sim::set_handler(far_ptr(0, 0), [&calls](Registers& r) {
        ++calls;
        set_lo(r.ax, 0xFF);
    });
    sim::set_vector(0x2D, far_ptr(0, 0));
    list_alternate_multiplex();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(joined(report()), joined({"", HEADING, "none"}));
    sim::remove_handler(far_ptr(0, 0));
}

}  // namespace
}  // namespace interrupts_test
