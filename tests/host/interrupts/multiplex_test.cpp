// The MULTIPLEX INTERRUPT section: the INT 2Fh ids that answer they are
// installed, and the DOS extender line.
#include <functional>

#include "interrupts_fixture.h"

namespace interrupts_test {
namespace {

const std::string HEADING = "MULTIPLEX INTERRUPT ($2F)";

std::string loaded(std::string name, uint8_t id) {
    name.resize(20, ' ');
    return name + "$" + hex2(id) + " : loaded";
}

FarPtr at(uint16_t off) { return far_ptr(RESIDENT_SEG, off); }

// A resident answering the installation check of id: AX and BX as given.
void answer(uint16_t off, uint8_t id, uint16_t ax, uint16_t bx = 0) {
    sim::install_resident(0x2F, at(off), [id, ax, bx](Registers& r) {
        if (hi(r.ax) != id) return false;
        r.ax = ax;
        r.bx = bx;
        return true;
    });
}

class Multiplex : public InterruptsTest {
protected:
    void SetUp() override { start(); }
};

TEST_F(Multiplex, BareMachineShowsTheHeadingOnly) {
    list_multiplex();
    EXPECT_EQ(joined(report()), joined({"", HEADING}));
}

// What counts as installed: AL=FFh (but not DESQview's id without its
// answer in BX), the XMS driver's 80h, any answer on id B8h but 00h, 01h
// and FFh, and 4DOS's AX=44DDh.
TEST_F(Multiplex, InstalledAnswers) {
    struct Case {
        uint8_t id;
        uint16_t ax, bx;
        const char* name;   // nullptr: not listed
    };
    const Case cases[] = {
        {0x01, 0x01FF, 0, "Print"},
        {0x7A, 0x7AFF, 0, "  unknown"},
        {0x10, 0x1001, 0, nullptr},          // not installed, not OK to install
        {0x43, 0x4380, 0, "XMS"},
        {0x44, 0x4480, 0, nullptr},          // 80h means installed only for XMS
        {0xB8, 0xB802, 0, "Network"},
        {0xB8, 0xB801, 0, nullptr},
        {0xD4, 0x44DD, 0, "4DOS"},
        {0xD4, 0xD4DD, 0, nullptr},
        {0xDE, 0xDEFF, 0x0000, nullptr},     // FFh without DESQview's BX
        {0xDE, 0xDEFF, 0x4845, "Desqview"},
        {0xDE, 0x00FF, 0x0000, "Desqview"},  // AH no longer DEh
        {0xD2, 0xD2FF, 0, "Qemm?"},
        {0xF7, 0xF7FF, 0, "Autopark"},
    };
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(hex2(c.id) + " answers AX=" + hex4(c.ax) + " BX=" + hex4(c.bx));
        start();
        answer(0x100, c.id, c.ax, c.bx);
        list_multiplex();
        std::vector<std::string> expected = {"", HEADING};
        if (c.name) expected.push_back(loaded(c.name, c.id));
        EXPECT_EQ(joined(report()), joined(expected));
    }
}

// Each id is asked with AL=00h in ascending order, 13h never; 4DOS and
// DESQview get their own registers. On an AT the DOS extender check comes
// last.
TEST_F(Multiplex, ProbesEveryIdButTheDiskHandlerOnce) {
    std::vector<Registers> calls;
    sim::install_resident(0x2F, at(0x100), [&calls](Registers& r) {
        calls.push_back(r);
        return false;
    });
    list_multiplex();
    ASSERT_EQ(calls.size(), 256u);
    std::vector<unsigned> ids;
    for (size_t i = 0; i < 255; ++i) ids.push_back(hi(calls[i].ax));
    std::vector<unsigned> expected;
    for (unsigned id = 0; id < 256; ++id)
        if (id != 0x13) expected.push_back(id);
    EXPECT_EQ(ids, expected);
    for (size_t i = 0; i < 255; ++i) {
        uint8_t id = hi(calls[i].ax);
        SCOPED_TRACE(hex2(id));
        EXPECT_EQ(lo(calls[i].ax), id == 0xD4 ? 0x4D : 0x00);
        EXPECT_EQ(calls[i].bx, id == 0xDE ? 0x4445 : 0x0000);
    }
    const Registers& last = calls.back();
    EXPECT_EQ(last.ax, 0xF100);
    EXPECT_EQ(last.bx | last.cx | last.dx, 0);
}

TEST_F(Multiplex, QemmIsNamedAtItsIdAfterTheTable) {
    snapshot.QEMMInstalled = true;
    snapshot.qemm_mux_id = 0xD3;
    sim::install_mux_id(at(0x100), 0xD3);
    sim::install_mux_id(at(0x110), 0xD2);
    sim::install_mux_id(at(0x120), 0x14);
    list_multiplex();
    EXPECT_EQ(joined(report()), joined({"", HEADING, loaded("Nlsfunc", 0x14), loaded("Qemm?", 0xD2),
                                        loaded("QEMM", 0xD3)}));

    // An id of the table keeps its table name even where QEMM answers.
    screen_array_reset();
    snapshot.qemm_mux_id = 0x14;
    list_multiplex();
    EXPECT_EQ(joined(report()), joined({"", HEADING, loaded("Nlsfunc", 0x14), loaded("Qemm?", 0xD2),
                                        loaded("  unknown", 0xD3)}));
}

TEST_F(Multiplex, MissingOnDos2) {
    start(0xFC, 640, 3072, 2, 11);
    sim::install_mux_id(at(0x100), 0x01);
    list_multiplex();
    EXPECT_EQ(screen_ix, 0);
}

TEST_F(Multiplex, DosExtenderLineOnAnAtOnly) {
    const std::string yes = "DOS extender loaded     : yes";
    // Its check is the installation check of id F1h, so it is listed
    // there too.
    const std::string f1 = loaded("  unknown", 0xF1);
    sim::install_dos_extender(at(0x100));
    list_multiplex();
    EXPECT_EQ(joined(report()), joined({"", HEADING, f1, yes}));

    start(0xFE);  // an XT
    sim::install_dos_extender(at(0x100));
    list_multiplex();
    EXPECT_EQ(joined(report()), joined({"", HEADING, f1}));
}

// The line is there when the extender answered once, and says what the
// second check found.
TEST_F(Multiplex, DosExtenderThatStopsAnsweringShowsNo) {
    int answers = 2;  // the probe of id F1h and the first check
    sim::install_resident(0x2F, at(0x100), [&answers](Registers& r) {
        if (r.ax != 0xF100 || answers == 0) return false;
        --answers;
        set_lo(r.ax, 0xFF);
        r.si = 0x444F;
        r.di = 0x5358;
        return true;
    });
    list_multiplex();
    EXPECT_EQ(joined(report()),
              joined({"", HEADING, loaded("  unknown", 0xF1), "DOS extender loaded     : no"}));
}

TEST_F(Multiplex, DosExtenderNeedsItsSignatureInSiAndDi) {
    sim::install_resident(0x2F, at(0x100), [](Registers& r) {
        if (r.ax != 0xF100) return false;
        set_lo(r.ax, 0xFF);
        r.si = 0x444F;
        return true;
    });
    EXPECT_FALSE(dos_extender_present());
    EXPECT_STREQ(yes_no(false), "no");
    EXPECT_STREQ(yes_no(true), "yes");
}

}  // namespace
}  // namespace interrupts_test
