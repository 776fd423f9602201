// The INTERRUPTS section (every vector that is set, five to a line) and the
// OTHER INTERRUPTS section (vectors that point where no memory is).
#include "interrupts_fixture.h"

namespace interrupts_test {
namespace {

// Checks two report sections built from the interrupt vector table: the list of vectors in use,
// and the vectors whose address lies outside the machine's memory. The tests share one order of
// calls: build the machine, set vectors, call read_cycle_vectors, run the section, then compare
// the report. Vectors set after read_cycle_vectors would come too late for that reading. Expected
// lines keep their trailing blanks, because columns are 15 characters wide including the gap.
const std::string HEADS =
    "NO  ADDRESS    NO  ADDRESS    NO  ADDRESS    NO  ADDRESS    NO  ADDRESS    ";
const std::string RULES =
    "--  ---------  --  ---------  --  ---------  --  ---------  --  ---------  ";

class InterruptList : public InterruptsTest {
protected:
    void SetUp() override { start(); }
    // Every vector 0000:0000 but the services the report store needs (video,
    // DOS) and the ones given.
    void only_vectors(const std::vector<std::pair<uint8_t, FarPtr>>& set) {
        // The counter is wider than a byte, since a uint8_t would wrap from 255 to 0 and never end
        // the loop.
        for (unsigned v = 0; v < 256; ++v)
            if (v != 0x10 && v != 0x21) sim::set_vector((uint8_t)v, far_ptr(0, 0));
        for (const auto& [v, p] : set) sim::set_vector(v, p);
    }
    // Takes the address from the simulator, for vectors such as 10h and 21h whose handlers the
    // test does not choose.
    static std::string entry(uint8_t v) { return hex2(v) + "  " + address(sim::get_vector(v)) + "  "; }
};

TEST_F(InterruptList, ListsEveryVectorThatIsNotZeroFiveToALine) {
    // With 10h and 21h kept, seven vectors remain: five fill the first line and two start the
    // next. Order is by vector number.
    only_vectors({{0x00, far_ptr(0x1234, 0x0010)},
                  {0x08, far_ptr(0x0000, 0x0400)},   // segment 0 alone is listed
                  {0x2F, far_ptr(0x9000, 0x0000)},   // offset 0 alone is listed
                  {0x67, far_ptr(0xE000, 0x0100)},
                  {0xFF, far_ptr(0xFFFF, 0xFFFF)}});
    read_cycle_vectors();
    list_interrupts();
    EXPECT_EQ(joined(report()),
              joined({"", "INTERRUPTS  (excl. interrupts equal to 0000:0000)", HEADS, RULES,
                      "00  1234:0010  08  0000:0400  " + entry(0x10) + entry(0x21) + "2F  9000:0000  ",
                      "67  E000:0100  FF  FFFF:FFFF  "}));
}

// 180 vectors fill 36 lines and the section ends with an empty line; the
// 181st stands alone on the last line.
TEST_F(InterruptList, ClosingLineIsEmptyWhenTheCountIsAMultipleOfFive) {
    for (unsigned count : {180u, 181u}) {
        SCOPED_TRACE(count);
        // SetUp runs once for both counts, so without this the second report would follow the
        // first.
        screen_array_reset();
        std::vector<std::pair<uint8_t, FarPtr>> set;
        // 10h and 21h are skipped because only_vectors leaves them set; they still count towards
        // the 180 or 181.
        for (unsigned v = 0; v < count; ++v)
            if (v != 0x10 && v != 0x21) set.push_back({(uint8_t)v, far_ptr((uint16_t)(0x1000 + v), 0x0010)});
        only_vectors(set);
        read_cycle_vectors();
        list_interrupts();
        std::vector<std::string> lines = report();
        // Four heading lines, 36 full lines and the closing one: 41 for either count, as the
        // closing line is written even when empty.
        ASSERT_EQ(lines.size(), 4u + 36u + 1u);
        EXPECT_EQ(lines[4], "00  1000:0010  01  1001:0010  02  1002:0010  03  1003:0010  04  1004:0010  ");
        EXPECT_EQ(lines[39], "AF  10AF:0010  B0  10B0:0010  B1  10B1:0010  B2  10B2:0010  B3  10B3:0010  ");
        EXPECT_EQ(lines[40], count == 180 ? "" : "B4  10B4:0010  ");
    }
}

// Has no SetUp because the result depends on the machine, so tests call start with their own model
// and memory sizes.
class OtherInterrupts : public InterruptsTest {};

TEST_F(OtherInterrupts, VectorsWhereNoMemoryIs) {
    struct Case {
        uint8_t machine_id;
        uint16_t kb;
        uint32_t extended_kb;
        FarPtr vector;
        const char* text;   // "" when not listed
    };
    // Addresses are judged as segment * 16 + offset: FFFF:0010 is 100000h, just past 1 MB, which
    // 1024 KB of extended memory covers. With 512 KB, memory ends at 80000h; 8000:0000 equals that
    // end and is not listed, 8000:0001 is. Machine FCh does not report a gap below 640 KB, machine
    // FFh does.
    const Case cases[] = {
        {0xFC, 640, 0, far_ptr(0xF000, 0xE000), ""},                       // ROM area
        {0xFC, 640, 0, far_ptr(0xA000, 0x0000), ""},                       // adapter area
        {0xFC, 640, 0, far_ptr(0xFFFF, 0x0010), "outside memory range"},   // linear 100000h
        {0xFC, 640, 1024, far_ptr(0xFFFF, 0x0010), ""},
        {0xFF, 640, 0, far_ptr(0xFFFF, 0x0010), "memory not equipped"},
        {0xFF, 512, 0, far_ptr(0x9000, 0x0000), "memory not equipped"},
        {0xFC, 512, 0, far_ptr(0x9000, 0x0000), ""},
        {0xFF, 512, 0, far_ptr(0x8000, 0x0000), ""},                       // exactly at the end
        {0xFF, 512, 0, far_ptr(0x8000, 0x0001), "memory not equipped"},
    };
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(hex2(c.machine_id) + " " + std::to_string(c.kb) + " KB, " +
                     std::to_string(c.extended_kb) + " KB extended, " + address(c.vector));
        // Rebuilds the machine and empties the report, so no vector or line carries over from the
        // row before.
        start(c.machine_id, c.kb, c.extended_kb);
        sim::set_vector(0x60, c.vector);
        read_cycle_vectors();
        list_other_interrupts();
        // When nothing is listed the heading is missing too, so the whole report is empty.
        if (*c.text == 0)
            EXPECT_EQ(joined(report()), "");
        else
            EXPECT_EQ(joined(report()),
                      joined({"", "OTHER INTERRUPTS", "60 " + address(c.vector) + " " + c.text}));
    }
}

TEST_F(OtherInterrupts, EveryVectorOutsideIsListedUnderOneHeading) {
    start(0xFF, 256, 0);
    sim::set_vector(0x00, far_ptr(0, 0));   // linear 0: never listed
    sim::set_vector(0x65, far_ptr(0x5000, 0x0000));
    // 9FFF:000F is 9FFFFh, the last byte below A0000h, and still counts as missing memory on a 256
    // KB machine.
    sim::set_vector(0xC7, far_ptr(0x9FFF, 0x000F));
    read_cycle_vectors();
    list_other_interrupts();
    EXPECT_EQ(joined(report()), joined({"", "OTHER INTERRUPTS", "65 5000:0000 memory not equipped",
                                        "C7 9FFF:000F memory not equipped"}));
}

}  // namespace
}  // namespace interrupts_test
