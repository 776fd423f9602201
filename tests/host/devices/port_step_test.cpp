// The port details of COM and LPT devices: the BIOS base address and
// time-out, the UART's line settings, and what the UART is left holding.
#include "devices/ports.h"
#include "devices_fixture.h"

namespace devices_test {
namespace {

// Feeds port_step one device name at a time and reads back the PortDetails it fills. The BIOS data
// area and the simulated UARTs are the inputs, so a test sets them after start() and before
// details_of().
class PortStep : public DevicesTest {
protected:
    // The details port_step gives the device of that name.
    PortDetails details_of(const char* name) {
        // The name goes in padded to eight characters, the width of the name field in a device
        // header, so COM1 is followed by four blanks.
        Text8 n = name;
        n.pad_to(8);
        PortDetails d;
        port_step(n, d);
        return d;
    }
    // Ports count from 1. The base addresses are words from 0040:0000 and the time-outs bytes from
    // 0040:007C, so COM2 uses 0040:0002 and 0040:007D.
    void set_com(int n, uint16_t base, uint8_t timeout) {
        sim::put_word(far_ptr(0x40, (uint16_t)(2 * (n - 1))), base);
        sim::put_byte(far_ptr(0x40, (uint16_t)(0x7C + n - 1)), timeout);
    }
    // The parallel words follow the four serial ones, and the time-outs start at 0040:0078. LPT4
    // therefore uses 0040:000E and 0040:007B.
    void set_lpt(int n, uint16_t base, uint8_t timeout) {
        sim::put_word(far_ptr(0x40, (uint16_t)(8 + 2 * (n - 1))), base);
        sim::put_byte(far_ptr(0x40, (uint16_t)(0x78 + n - 1)), timeout);
    }
    // Keeps the values in the order they were written, so a test can check a sequence of writes
    // and not just the last one.
    std::vector<uint8_t> writes_to(uint16_t port) {
        std::vector<uint8_t> v;
        for (const sim::PortWrite& w : sim::port_writes())
            if (w.port == port) v.push_back(w.value);
        return v;
    }
};

// The length is passed along, so the comparison does not depend on a closing zero in ch.
std::string text(const Text79& t) { return std::string(t.ch, t.length()); }
std::string text(const Text30& t) { return std::string(t.ch, t.length()); }

TEST_F(PortStep, SerialLineSettingsInTheLongForm) {
    // The rate is 115200 divided by the divisor: 000Ch is 12 and gives 9600, 0417h is 1047 and
    // gives 110. In the line control byte, bits 0-1 are the data bits less 5, bit 2 asks for
    // longer stop bits (1.5 with 5 data bits, otherwise 2), bit 3 turns parity on and bit 4 makes
    // it even. A divisor whose rate is not shown, zero included, must give three asterisks.
    struct Case {
        uint16_t divisor;
        uint8_t line_control;
        const char* settings;
    } cases[] = {
        {0x000C, 0x03, "Baud: 9600 Data: 8 Stop: 1 Parity: none"},
        {0x000C, 0x04, "Baud: 9600 Data: 5 Stop: 1.5 Parity: none"},
        {0x000C, 0x07, "Baud: 9600 Data: 8 Stop: 2 Parity: none"},
        {0x000C, 0x18, "Baud: 9600 Data: 5 Stop: 1 Parity: even"},
        {0x000C, 0x08, "Baud: 9600 Data: 5 Stop: 1 Parity: odd"},
        {0x000C, 0x3A, "Baud: 9600 Data: 7 Stop: 1 Parity: even"},  // stick parity not looked at
        {0x0006, 0x02, "Baud: 19200 Data: 7 Stop: 1 Parity: none"},
        {0x0417, 0x03, "Baud: 110 Data: 8 Stop: 1 Parity: none"},
        {0x0001, 0x03, "Baud: *** Data: 8 Stop: 1 Parity: none"},   // 115200
        {0x0003, 0x03, "Baud: *** Data: 8 Stop: 1 Parity: none"},   // 38400
        {0x0000, 0x03, "Baud: *** Data: 8 Stop: 1 Parity: none"},
        {0x0007, 0x03, "Baud: *** Data: 8 Stop: 1 Parity: none"},   // 16457
        {0x000C, 0x83, "Baud: 9600 Data: 8 Stop: 1 Parity: none"},  // latch found open
    };
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(testing::Message() << std::hex << c.divisor << " " << (int)c.line_control);
        start();
        // Only the UART is added; COM1's base address and time-out come from the machine that
        // start() sets up.
        sim::add_uart(sim::Uart{0x3F8, c.divisor, c.line_control});
        PortDetails e = details_of("COM1");
        EXPECT_EQ(text(e.port_remark), "I/O base address 03F8");
        EXPECT_EQ(text(detail_line_1(e)), blanks(37) + c.settings);
        EXPECT_EQ(text(detail_line_2(e)), blanks(37) + "Time-out value :   1 sec");
        // The latch opened once and the register set back as it was found.
        EXPECT_EQ(writes_to(0x3FB), (std::vector<uint8_t>{(uint8_t)(c.line_control | 0x80), c.line_control}));
        // While bit 7 is set, the divisor latch covers the data and interrupt enable ports, so the
        // register must return to its old value. In the 83h row that means the latch stays open.
        EXPECT_EQ(sim::uart(0x3F8)->line_control, c.line_control);
        EXPECT_EQ(sim::uart(0x3F8)->divisor, c.divisor);
        EXPECT_TRUE(sim::interrupts_enabled());
    }
}

TEST_F(PortStep, ShortFormsWhenDriversAreListedAlone) {
    start();
    sel.drivers_alone = true;
    set_com(2, 0x02F8, 20);
    // 0060h is 96, and 115200 / 96 is 1200. 1Ah has data bits 2 (7 bits), bit 2 clear (one stop
    // bit) and bits 3 and 4 set (even parity).
    sim::add_uart(sim::Uart{0x2F8, 0x0060, 0x1A});
    PortDetails e = details_of("COM2");
    EXPECT_EQ(text(detail_line_1(e)), "1200,7,1,even");
    EXPECT_EQ(text(detail_line_2(e)), "/20 sec");
}

// Parallel ports, unused ports and the COM names above COM4: a remark at
// most, and the time-out of a parallel port; nothing for names that no
// BIOS port stands for.
TEST_F(PortStep, RemarksAndDetailsByName) {
    struct Case {
        const char* name;
        const char* remark;
        std::string detail_1, detail_2;
    } cases[] = {
        {"LPT1", "I/O base address 0378", "", blanks(37) + "Time-out value :  20 sec"},
        {"LPT2", "not used", "", ""},
        {"LPT4", "I/O base address 03BC", "", blanks(37) + "Time-out value : 200 sec"},
        {"COM3", "not used", "", ""},
        {"COM4", "I/O base address 02E8", blanks(37) + "Baud: 2400 Data: 8 Stop: 1 Parity: none",
         blanks(37) + "Time-out value :   5 sec"},
        {"COM5", "special I/O port", "", ""},
        {"COM12", "special I/O port", "", ""},
        {"COM13", "special I/O port", "", ""},
        {"COM14", "I/O base address 03F8", blanks(37) + "Baud: 9600 Data: 8 Stop: 1 Parity: none",
         blanks(37) + "Time-out value :   1 sec"},
        {"COM0", "", "", ""},
        {"LPT5", "", "", ""},
        {"COMX", "", "", ""},
        {"CON", "", "", ""},
        {"LPTCOM1", "", "", ""},
    };
    for (const Case& c : cases) {
        CaseEnd end(*this);
        SCOPED_TRACE(c.name);
        start();
        // LPT4 and COM4 are set up for every row; the other ports keep what the basic machine
        // gives them. COM4's divisor 0030h is 48, hence 2400 baud.
        set_lpt(4, 0x03BC, 200);
        set_com(4, 0x02E8, 5);
        sim::add_uart(sim::Uart{0x2E8, 0x0030, 0x03});
        PortDetails e = details_of(c.name);
        EXPECT_EQ(text(e.port_remark), c.remark);
        EXPECT_EQ(text(detail_line_1(e)), c.detail_1);
        EXPECT_EQ(text(detail_line_2(e)), c.detail_2);
    }
}

}  // namespace
}  // namespace devices_test
