// The port details of the COM and LPT devices: base address and time-out
// from the BIOS data area, and for serial ports the line settings read from
// the UART's line control register and divisor latch.
#include "devices/ports.h"
#include "dosaccess/layout/bios_data_area.h"
#include "dosaccess/machine/machine.h"
#include "base/run_config.h"
#include "report/format.h"

namespace {

const uint16_t BDA = BDA_SEGMENT;
const uint16_t BDA_COM_BASE = offsetof(BiosDataArea, com);
const uint16_t BDA_LPT_BASE = offsetof(BiosDataArea, lpt);
const uint16_t BDA_LPT_TIMEOUT = offsetof(BiosDataArea, lpt_timeout);
const uint16_t BDA_COM_TIMEOUT = offsetof(BiosDataArea, com_timeout);

const uint16_t UART_LINE_CONTROL = 3;
const uint8_t LINE_DIVISOR_LATCH = 0x80;

// letter and the decimal digits of n first occur at the name's third
// character ("M1" in "COM1    ").
bool stands_at_3(const Text8& name, char letter, uint16_t n) {
    Text<10> digits = dec_text(n);
    char pattern[12];
    pattern[0] = letter;
    for (uint16_t i = 0; i < digits.length(); ++i) pattern[i + 1] = digits.ch[i];
    pattern[digits.length() + 1] = '\0';
    return name.find1(pattern) == 3;
}

bool standard_rate(uint32_t baud) {
    const uint32_t rates[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200};
    for (uint32_t r : rates)
        if (r == baud) return true;
    return false;
}

}  // namespace

void port_step(const Text8& name, PortDetails& entry) {
    if (!name.starts_with("COM") && !name.starts_with("LPT")) return;
    bool matched = false;
    bool serial = false;
    uint16_t base = 0;
    uint8_t timeout = 0;
    for (uint16_t n = 1; n <= 4; ++n) {
        if (!stands_at_3(name, 'M', n)) continue;
        matched = true;
        serial = true;
        base = peek_word(BDA, (uint16_t)(BDA_COM_BASE + 2 * (n - 1)));
        timeout = peek_byte(BDA, (uint16_t)(BDA_COM_TIMEOUT + (n - 1)));
    }
    for (uint16_t n = 1; n <= 4; ++n) {
        if (!stands_at_3(name, 'T', n)) continue;
        matched = true;
        serial = false;
        base = peek_word(BDA, (uint16_t)(BDA_LPT_BASE + 2 * (n - 1)));
        timeout = peek_byte(BDA, (uint16_t)(BDA_LPT_TIMEOUT + (n - 1)));
    }
    for (uint16_t n = 5; n <= 13; ++n) {
        if (stands_at_3(name, 'M', n)) {
            entry.port_remark = "special I/O port";
            return;
        }
    }
    // COM0, LPT5 and the like name no port the BIOS knows: no details.
    if (!matched) return;
    if (base == 0) {
        entry.port_remark = "not used";
        return;
    }
    entry.port_remark = "I/O base address ";
    entry.port_remark += hex_word(base);
    entry.indented = !sel.drivers_alone;
    if (sel.drivers_alone) {
        entry.detail_2 = "/";
        entry.detail_2 += dec_text(timeout);
    } else {
        entry.detail_2 = "Time-out value : ";
        entry.detail_2 += dec_right(timeout, 3);
    }
    entry.detail_2 += " sec";
    if (serial) read_uart_settings(entry, base);
}

void read_uart_settings(PortDetails& entry, uint16_t base) {
    uint16_t line_port = (uint16_t)(base + UART_LINE_CONTROL);
    uint8_t line = port_in(line_port);
    uint8_t data_bits = (uint8_t)((line & 3) + 5);
    const char* stop = (line & 0x04) == 0 ? "1" : data_bits == 5 ? "1.5" : "2";
    const char* parity = (line & 0x08) == 0 ? "none" : (line & 0x10) == 0 ? "odd" : "even";

    // While the divisor latch is open, the data and interrupt registers are
    // hidden: no interrupt handler may reach the port until it is closed.
    // The line control register gets back exactly what it held.
    interrupts_off();
    port_out(line_port, (uint8_t)(line | LINE_DIVISOR_LATCH));
    // Low byte first, then the high byte, in this order.
    uint8_t divisor_low = port_in(base);
    uint8_t divisor_high = port_in((uint16_t)(base + 1));
    uint16_t divisor = make_word(divisor_high, divisor_low);
    port_out(line_port, line);
    interrupts_on();

    Text<5> baud = "***";
    if (divisor != 0) {
        uint32_t rate = 115200ul / divisor;
        if (standard_rate(rate)) baud = dec_text(rate);
    }

    Text<79 - DETAIL_INDENT>& d = entry.detail_1;
    entry.indented = !sel.drivers_alone;
    if (sel.drivers_alone) {
        d = baud;
        d += ',';
        d += dec_text(data_bits);
        d += ',';
        d += stop;
        d += ',';
        d += parity;
    } else {
        d = "Baud: ";
        d += baud;
        d += " Data: ";
        d += dec_text(data_bits);
        d += " Stop: ";
        d += stop;
        d += " Parity: ";
        d += parity;
    }
}
