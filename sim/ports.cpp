// I/O ports: CMOS, the VGA graphics controller, UARTs, the PIT and the
// speaker, the parallel port, the A20 port 92h; the port log.
#include "dosaccess/machine/recording.h"
#include "sim/sim_internal.h"

namespace sim {

namespace {

// Simulates the PC's I/O ports as a table of devices, each a read function and a write function
// for one port. port_in and port_out first offer an access to the front machine, and only if it
// declines do they look the port up. reset_ports fills the table with the built-in devices and
// must run before they can answer; set_port and add_uart replace or add entries later. The devices
// keep their registers in the shared state st(), so the PIT divisor written through port 42h is
// what the speaker at port 61h sounds with.
uint8_t bcd(unsigned v) { return (uint8_t)(((v / 10) << 4) | (v % 10)); }

uint8_t cmos_read() {
    State& s = st();
    uint8_t i = s.cmos_index & 0x7F;
    // The clock registers are worked out from the simulated clock and date, not from the stored
    // bytes, so a value written to them is not read back here. At 45296 seconds (12:34:56)
    // registers 4, 2 and 0 give 12h, 34h and 56h. The alarm registers 1, 3 and 5 read 0.
    if (i <= 9) {
        uint64_t sec = clock_us() / 1000000;
        uint16_t y;
        uint8_t m, d;
        current_date(y, m, d);
        switch (i) {
        case 0: return bcd((unsigned)(sec % 60));
        case 2: return bcd((unsigned)(sec / 60 % 60));
        case 4: return bcd((unsigned)(sec / 3600));
        case 6: return (uint8_t)(weekday(y, m, d) + 1);
        case 7: return bcd(d);
        case 8: return bcd(m);
        case 9: return bcd(y % 100);
        default: return 0;
        }
    }
    return s.cmos[i];
}

void speaker(uint8_t v) {
    State& s = st();
    s.port61 = v;
    // The speaker sounds only with both low bits set, the timer gate and the speaker data. Only a
    // change from off to on starts a beep, so repeated writes of the same state add nothing.
    bool on = (v & 3) == 3;
    if (on && !s.speaker_on) {
        // A divisor of 0 counts as 65536, as on the real timer, which gives 18 Hz and avoids a
        // division by zero. The frequency is fixed here; reloading the timer while the speaker is
        // on does not alter the recorded beep.
        uint32_t divisor = s.pit_divisor ? s.pit_divisor : 0x10000;
        Beep b{1193182u / divisor, clock_us(), 0};
        s.beeps.push_back(b);
        if (s.hooks.beep) s.hooks.beep(b);
    } else if (!on && s.speaker_on && !s.beeps.empty()) {
        s.beeps.back().duration_us = clock_us() - s.beeps.back().start_us;
    }
    s.speaker_on = on;
}

uint8_t port61_read() {
    State& s = st();
    // The change is stored, so two reads in a row always differ in this bit and a delay loop that
    // waits for it to flip comes to an end.
    s.port61 ^= 0x10;  // the refresh bit toggles
    return s.port61;
}

void pit_command(uint8_t v) {
    // The top two bits choose the channel. A command for channel 2, such as B6h, makes the next
    // byte at port 42h the low one, even if a pair was left half written.
    if ((v >> 6) == 2) st().pit_hi_next = false;
}

void pit_channel2(uint8_t v) {
    State& s = st();
    // The divisor changes only when the high byte arrives, so it never holds half a value: A9h
    // then 04h gives 04A9h = 1193, about 1000 Hz.
    if (!s.pit_hi_next) {
        s.pit_latch_lo = v;
        s.pit_hi_next = true;
    } else {
        s.pit_divisor = (uint16_t)(s.pit_latch_lo | (v << 8));
        s.pit_hi_next = false;
    }
}

// The index serves both uarts and uart_regs, so the two must stay in step.
int uart_slot(uint16_t base) {
    for (size_t i = 0; i < st().uarts.size(); ++i)
        if (st().uarts[i].base == base) return (int)i;
    return -1;
}

uint8_t uart_in(uint16_t base, int reg) {
    int slot = uart_slot(base);
    if (slot < 0) return 0xFF;
    Uart& u = st().uarts[slot];
    uint8_t* regs = st().uart_regs[slot];
    // While this bit is set, registers 0 and 1 are the two halves of the divisor. With it clear,
    // register 0 reads 0, as no byte is ever received, and the line status 60h tells a sender that
    // it need not wait.
    bool dlab = (u.line_control & 0x80) != 0;
    switch (reg) {
    case 0: return dlab ? (uint8_t)u.divisor : 0;
    case 1: return dlab ? (uint8_t)(u.divisor >> 8) : regs[1];
    case 2: return 0x01;
    case 3: return u.line_control;
    case 4: return regs[4];
    case 5: return 0x60;
    case 6: return 0x00;
    default: return regs[7];
    }
}

void uart_out(uint16_t base, int reg, uint8_t v) {
    int slot = uart_slot(base);
    if (slot < 0) return;
    Uart& u = st().uarts[slot];
    uint8_t* regs = st().uart_regs[slot];
    bool dlab = (u.line_control & 0x80) != 0;
    switch (reg) {
    // With the latch bit clear the byte is data to send, and it goes no further than the port log.
    case 0:
        if (dlab) u.divisor = (uint16_t)((u.divisor & 0xFF00) | v);
        return;
    case 1:
        if (dlab)
            u.divisor = (uint16_t)((u.divisor & 0x00FF) | (v << 8));
        else
            regs[1] = v;
        return;
    case 3: u.line_control = v; return;
    case 4: regs[4] = v; return;
    case 7: regs[7] = v; return;
    default: return;
    }
}

}  // namespace

void set_port(uint16_t port, PortIn in, PortOut out) {
    st().ports[port] = State::PortDevice{std::move(in), std::move(out)};
}

// Gives the stored byte even for the clock registers, unlike a read of port 71h.
uint8_t cmos(uint8_t index) { return st().cmos[index & 0x7F]; }
void set_cmos(uint8_t index, uint8_t value) { st().cmos[index & 0x7F] = value; }

uint8_t graphics_register(uint8_t index) { return st().gc[index & 0x0F]; }

void add_uart(const Uart& u) {
    State& s = st();
    int slot = uart_slot(u.base);
    if (slot >= 0) {
        s.uarts[slot] = u;
    } else {
        // The limit holds for new base addresses only; a ninth one is dropped silently, while a
        // known one can still be replaced.
        if (s.uarts.size() >= 8) return;
        s.uarts.push_back(u);
    }
    uint16_t base = u.base;
    // The handlers keep the base address and look the slot up at each access, so they stay right
    // when the vector grows.
    for (int reg = 0; reg < 8; ++reg)
        set_port((uint16_t)(base + reg), [base, reg] { return uart_in(base, reg); },
                 [base, reg](uint8_t v) { uart_out(base, reg, v); });
}

// The pointer leads into a vector, so adding another UART can make it invalid.
Uart* uart(uint16_t base) {
    int slot = uart_slot(base);
    return slot < 0 ? nullptr : &st().uarts[slot];
}

const std::vector<PortWrite>& port_writes() { return st().port_log; }

// Returns int so that -1 stays apart from a written 0. Writes that the front machine answered are
// not counted.
int last_port_write(uint16_t port) {
    auto it = st().last_write.find(port);
    return it == st().last_write.end() ? -1 : it->second;
}

void reset_ports() {
    State& s = st();
    const Hardware& hw = s.hw;
    // CMOS has 16 bits for this size, so larger memories are capped at 65535 KB. 15360 KB is 3C00h
    // and is stored as 00h and 3Ch.
    uint16_t ext = (uint16_t)(hw.extended_kb > 0xFFFF ? 0xFFFF : hw.extended_kb);
    s.cmos[0x0A] = 0x26;
    s.cmos[0x0B] = 0x02;
    s.cmos[0x0D] = 0x80;
    s.cmos[0x10] = 0x40;
    s.cmos[0x12] = 0xF0;
    s.cmos[0x14] = is_mono(hw.adapter) ? 0x31 : 0x01;
    s.cmos[0x15] = (uint8_t)hw.conventional_kb;
    s.cmos[0x16] = (uint8_t)(hw.conventional_kb >> 8);
    s.cmos[0x17] = s.cmos[0x30] = (uint8_t)ext;
    s.cmos[0x18] = s.cmos[0x31] = (uint8_t)(ext >> 8);
    s.cmos[0x32] = 0x19;
    for (uint8_t& g : s.gc) g = 0;
    s.gc[8] = 0xFF;

    set_port(0x70, nullptr, [](uint8_t v) { st().cmos_index = v; });
    set_port(0x71, cmos_read, [](uint8_t v) { st().cmos[st().cmos_index & 0x7F] = v; });
    set_port(0x3CE, [] { return st().gc_index; }, [](uint8_t v) { st().gc_index = v; });
    set_port(0x3CF,
             [] { return st().hw.adapter == Adapter::vga ? st().gc[st().gc_index & 0x0F] : (uint8_t)0xFF; },
             [](uint8_t v) { st().gc[st().gc_index & 0x0F] = v; });
    // The monochrome status port: bit 0 follows the horizontal retrace on
    // both cards, bit 7 the vertical retrace on a Hercules card alone (a
    // frame every 512 reads here). No monochrome card: no port.
    if (st().hw.adapter == Adapter::mda || st().hw.adapter == Adapter::hercules)
        set_port(0x3BA, [] {
            // On a Hercules bit 7 is clear for 256 reads and set for the next 256; on an MDA it
            // stays set. The 16-bit count wraps at a multiple of 512, so the rhythm does not
            // break.
            uint16_t n = ++st().mono_status_reads;
            uint8_t v = (uint8_t)(0x70 | (n & 1));
            if (st().hw.adapter == Adapter::mda || (n & 0x100)) v |= 0x80;
            return v;
        }, nullptr);
    set_port(0x42, nullptr, pit_channel2);
    set_port(0x43, nullptr, pit_command);
    set_port(0x61, port61_read, speaker);
    set_port(0x92, [] { return st().port92; }, [](uint8_t v) { set_a20((v & 0x02) != 0); st().port92 = v; });
    set_port(0x378, [] { return st().lpt_data; }, [](uint8_t v) { st().lpt_data = v; });
    // The port has two bits inverted against the status byte of INT 17h, and its low three bits
    // read 0: the default 90h appears as D8h.
    set_port(0x379, [] { return (uint8_t)((st().printer_status ^ 0x48) & 0xF8); }, nullptr);
    set_port(0x37A, [] { return st().lpt_control; }, [](uint8_t v) { st().lpt_control = v; });
    add_uart(Uart{0x3F8, 12, 0x03});
    add_uart(Uart{0x2F8, 12, 0x03});
}

}  // namespace sim

using namespace sim;

static uint8_t device_in(uint16_t port) {
    Front& f = st().front;
    uint8_t v = 0xFF;
    // A value that the front machine sets while returning false is ignored.
    if (f.port_in && f.port_in(port, v)) return v;
    auto it = st().ports.find(port);
    if (it == st().ports.end() || !it->second.in) return 0xFF;
    return it->second.in();
}

uint8_t port_in(uint16_t port) {
    uint8_t v = device_in(port);
    if (machine_recording) record_port_in(port, v);
    return v;
}

void port_out(uint16_t port, uint8_t value) {
    // Recorded before anything else, so a write that the front machine answers is recorded too,
    // though it reaches neither the port log nor a device.
    if (machine_recording) record_port_out(port, value);
    State& s = st();
    Front& f = s.front;
    if (f.port_out && f.port_out(port, value)) return;
    s.port_log.push_back(PortWrite{port, value});
    s.last_write[port] = value;
    auto it = s.ports.find(port);
    if (it != s.ports.end() && it->second.out) it->second.out(value);
}
