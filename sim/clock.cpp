// The clock: a date and a time of day that tests control and that advance a
// little on every read, or the host's local clock.
#include <ctime>

#include "sim/sim_internal.h"

namespace sim {

namespace {

// Keeps the simulated time as microseconds since midnight, beside a separate calendar date. Clock
// reads and explicit advances both add to that time, then let roll_over carry whole days into the
// date. While the host's clock is on, times and dates come from host_now instead. Programs that
// look at the BIOS data area see a new time only after refresh_bda_ticks has run.
const uint64_t DAY_US = 86400ull * 1000000;

bool leap(uint16_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

uint8_t days_in(uint16_t y, uint8_t m) {
    static const uint8_t d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (m == 2 && leap(y)) ? 29 : d[(m - 1) % 12];
}

void next_day() {
    State& s = st();
    // The day is raised before the test, so 28 February 2023 becomes 29 > 28 and turns into 1
    // March.
    if (++s.day > days_in(s.year, s.month)) {
        s.day = 1;
        if (++s.month > 12) {
            s.month = 1;
            ++s.year;
        }
    }
}

void roll_over() {
    State& s = st();
    // One advance may span several days: 50 hours added at 00:00 leave 02:00, two dates later.
    while (s.time_us >= DAY_US) {
        s.time_us -= DAY_US;
        s.midnight = true;
        next_day();
    }
}

std::tm host_now(uint64_t& us) {
    std::timespec ts;
    std::timespec_get(&ts, TIME_UTC);
    std::time_t t = ts.tv_sec;
    std::tm tm;
    localtime_r(&t, &tm);
    us = ((uint64_t)tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * 1000000 +
         (uint64_t)ts.tv_nsec / 1000;
    return tm;
}

}  // namespace

void set_date(uint16_t year, uint8_t month, uint8_t day) {
    st().year = year;
    st().month = month;
    st().day = day;
}

void set_time(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths) {
    st().time_us = (((uint64_t)hour * 60 + minute) * 60 + second) * 1000000 + hundredths * 10000ull;
    refresh_bda_ticks();
}

void set_read_step_us(uint32_t us) { st().read_step_us = us; }

void advance_clock_us(uint64_t us) {
    st().time_us += us;
    roll_over();
    st().empty_polls = 0;
}

uint64_t clock_us() {
    if (st().real_clock) {
        uint64_t us;
        host_now(us);
        return us;
    }
    return st().time_us;
}

void use_real_clock(bool on) { st().real_clock = on; }

uint64_t read_clock_us() {
    State& s = st();
    s.empty_polls = 0;
    if (s.real_clock) {
        host_now(s.time_us);
        return s.time_us;
    }
    // The step is added before the value is returned, so the first read after set_time gives the
    // set time plus one step.
    s.time_us += s.read_step_us;
    roll_over();
    return s.time_us;
}

void refresh_bda_ticks() {
    // Noon gives 786520 ticks (C0058h), stored as low word 0058h and high word 000Ch.
    uint32_t ticks = (uint32_t)(st().time_us * 0x1800B0 / DAY_US);
    set_mem16(BDA_SEGMENT, BDA(ticks), (uint16_t)ticks);
    set_mem16(BDA_SEGMENT, (uint16_t)(BDA(ticks) + 2), (uint16_t)(ticks >> 16));
    set_mem8(BDA_SEGMENT, BDA(midnight), st().midnight ? 1 : 0);
}

void current_date(uint16_t& y, uint8_t& m, uint8_t& d) {
    if (st().real_clock) {
        uint64_t us;
        std::tm tm = host_now(us);
        y = (uint16_t)(tm.tm_year + 1900);
        m = (uint8_t)(tm.tm_mon + 1);
        d = (uint8_t)tm.tm_mday;
        return;
    }
    y = st().year;
    m = st().month;
    d = st().day;
}

uint8_t weekday(uint16_t y, uint8_t m, uint8_t d) {
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, so a leap day affects only the dates after
    // it. The result 0 is Sunday.
    int yy = m < 3 ? y - 1 : y;
    return (uint8_t)((yy + yy / 4 - yy / 100 + yy / 400 + t[m - 1] + d) % 7);
}

}  // namespace sim
