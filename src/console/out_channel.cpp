/*
 * Sends report text either to the console or to a DOS handle, chosen at opening and kept in one
 * shared record. The calls run in the order open, write, close, then take the error, because a
 * failing close can still set it. While nothing is open, writes, line ends and form feeds do
 * nothing.
 */
#include "console/out_channel.h"
#include "dosaccess/machine/machine.h"
#include "console/console.h"
#include "dosaccess/dos_file.h"

namespace {

struct Channel {
    OutputDest kind;
    bool open;
    uint16_t handle;
    bool error;
};

Channel channel = {OUTPUT_SCREEN, false, 0, false};

}  // namespace

// The kind is stored even when opening fails. An error not yet taken survives this call and blocks
// writing to the new handle; close an open file first, as its handle is overwritten here.
bool channel_open(OutputDest kind, const char* file_name) {
    channel.kind = kind;
    channel.open = false;
    if (kind == OUTPUT_SCREEN) {
        channel.open = true;
        return true;
    }
    if (kind == OUTPUT_STDOUT) {
        channel.handle = STDOUT_HANDLE;
        channel.open = true;
        return true;
    }
    const char* name = kind == OUTPUT_PRINTER ? "PRN" : file_name;
    uint16_t n = cstr_length(name);
    if (n > 127) return false;
    if (!file_create(name, n, channel.handle)) return false;
    channel.open = true;
    return true;
}

OutputDest channel_kind() { return channel.kind; }
bool channel_is_open() { return channel.open; }

namespace {

// Bypasses the blanking in channel_write, so that CR LF and the form feed get through.
void write_raw(const char* s, uint16_t n) {
    if (!channel.open || channel.error) return;
    if (!file_write(channel.handle, s, n)) channel.error = true;
}

}  // namespace

void channel_write(const char* s, uint16_t n) {
    if (!channel.open) return;
    if (channel.kind == OUTPUT_SCREEN) {
        write_chars(s, n);
        return;
    }
    if (channel.error) return;
    // A list file, a printer or standard output (QUARN /R > MEM.TXT) gets
    // no control character but the CR LF of a line end and the form feed
    // of a new page: any other a line took from memory is written as a
    // blank.
    char part[80];
    // A text of 200 characters goes out as 80, 80 and 40.
    while (n > 0 && !channel.error) {
        uint16_t k = n < sizeof part ? n : (uint16_t)sizeof part;
        for (uint16_t i = 0; i < k; ++i) {
            uint8_t c = (uint8_t)s[i];
            part[i] = (c < 0x20 || c == 0x7F) ? ' ' : (char)c;
        }
        if (!file_write(channel.handle, part, k)) channel.error = true;
        s += k;
        n = (uint16_t)(n - k);
    }
}

void channel_end_line() {
    if (channel.open && channel.kind == OUTPUT_SCREEN) {
        new_line();
        return;
    }
    write_raw("\r\n", 2);
}

void channel_form_feed() {
    if (channel.open && channel.kind == OUTPUT_SCREEN) return;
    write_raw("\f", 1);
}

void channel_close() {
    if (!channel.open) return;
    // Cleared before the close, so a second call does nothing.
    channel.open = false;
    if (channel.kind == OUTPUT_SCREEN || channel.kind == OUTPUT_STDOUT) return;
    if (!file_close(channel.handle)) channel.error = true;
}

bool channel_take_error() {
    bool e = channel.error;
    channel.error = false;
    return e;
}
