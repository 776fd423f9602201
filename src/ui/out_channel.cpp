/*
 * Sends text to one destination at a time: the console, standard output, or a DOS handle for the
 * printer or a file. One shared record holds the destination and its state, and a failed write is
 * only noted there, so callers learn of it from channel_take_error, best asked after
 * channel_close.
 */
#include "ui/out_channel.h"
#include "dosaccess/machine/machine.h"
#include "ui/console.h"

namespace {

struct Channel {
    ChannelKind kind;
    bool open;
    uint16_t handle;
    bool error;
};

Channel channel = {CHANNEL_CONSOLE, false, 0, false};
Registers r;

}  // namespace

bool channel_open(ChannelKind kind, const char* file_name) {
    channel.kind = kind;
    channel.open = false;
    if (kind == CHANNEL_CONSOLE) {
        channel.open = true;
        return true;
    }
    if (kind == CHANNEL_STDOUT) {
        channel.handle = 1;
        channel.open = true;
        return true;
    }
    const char* name = kind == CHANNEL_PRINTER ? "PRN" : file_name;
    FarPtr buf = transfer_buffer();
    uint16_t n = cstr_length(name);
    // The name and its closing zero take at most 128 bytes of the transfer buffer.
    if (n > 127) return false;
    poke_block(buf.seg, buf.off, name, n);
    poke_byte(buf.seg, (uint16_t)(buf.off + n), 0);
    // DOS create: an existing file of that name is cut to zero length.
    r.ax = 0x3C00;
    r.cx = 0;
    r.ds = buf.seg;
    r.dx = buf.off;
    call_interrupt(0x21, r);
    if (carry(r)) return false;
    channel.handle = r.ax;
    channel.open = true;
    return true;
}

ChannelKind channel_kind() { return channel.kind; }
bool channel_is_open() { return channel.open; }

void channel_write(const char* s, uint16_t n) {
    if (!channel.open) return;
    if (channel.kind == CHANNEL_CONSOLE) {
        write_chars(s, n);
        return;
    }
    // After one failure, handle writes are dropped until the flag is taken; channel_open does not
    // clear it.
    if (channel.error) return;
    if (!handle_write(channel.handle, s, n)) channel.error = true;
}

void channel_end_line() {
    if (channel.open && channel.kind == CHANNEL_CONSOLE) {
        new_line();
        return;
    }
    channel_write("\r\n", 2);
}

void channel_close() {
    if (!channel.open) return;
    channel.open = false;
    // Handle 1 was not opened here, so it stays open.
    if (channel.kind == CHANNEL_CONSOLE || channel.kind == CHANNEL_STDOUT) return;
    r.ax = 0x3E00;
    r.bx = channel.handle;
    call_interrupt(0x21, r);
    if (carry(r)) channel.error = true;
}

bool channel_take_error() {
    bool e = channel.error;
    channel.error = false;
    return e;
}
