/*
 * Wraps the INT 21h handle calls: each function fills a zeroed register record, issues the call
 * and reads the result from the carry flag and AX, CX or DX. Paths and most data cross through the
 * transfer buffer, so whatever one call leaves there lasts only until the next use. The console
 * helpers at the end go through file_write and drop its result.
 */
#include "dosaccess/dos_file.h"
#include "dosaccess/services.h"

// The n characters and the closing zero must fit the buffer together, as no length check is made
// here.
FarPtr asciiz_copy(const char* s, uint16_t n) {
    FarPtr buf = transfer_buffer();
    poke_block(buf.seg, buf.off, s, n);
    poke_byte(buf.seg, (uint16_t)(buf.off + n), 0);
    return buf;
}

namespace {

// DS:DX of r at the ASCIIZ copy of the path.
void path_registers(Registers& r, const char* path, uint16_t n) {
    FarPtr buf = asciiz_copy(path, n);
    r.ds = buf.seg;
    r.dx = buf.off;
}

// AH=3Ch and AH=3Dh: a handle for the path in AX.
bool open_path(uint16_t ax, const char* path, uint16_t n, uint16_t& handle) {
    Registers r = {};
    r.ax = ax;
    path_registers(r, path, n);
    service_call(0x21, r);
    if (carry(r)) return false;
    handle = r.ax;
    return true;
}

}  // namespace

bool file_open_read(const char* path, uint16_t n, uint16_t& handle) {
    return open_path(0x3D00, path, n, handle);  // for reading
}

bool file_create(const char* path, uint16_t n, uint16_t& handle) {
    return open_path(0x3C00, path, n, handle);  // CX=0: normal attributes
}

uint16_t file_read(uint16_t handle, void* dest, uint16_t n) {
    // A larger request is cut, not refused, so a caller wanting more has to call again until it
    // gets 0.
    if (n > TRANSFER_SIZE) n = TRANSFER_SIZE;
    FarPtr buf = transfer_buffer();
    Registers r = {};
    r.ax = 0x3F00;
    r.bx = handle;
    r.cx = n;
    r.ds = buf.seg;
    r.dx = buf.off;
    service_call(0x21, r);
    uint16_t got = carry(r) ? 0 : r.ax;
    // Keeps the copy inside dest even if the reported count exceeds the request.
    if (got > n) got = n;
    peek_block(buf.seg, buf.off, dest, got);
    return got;
}

bool file_write(uint16_t handle, const char* s, uint16_t n) {
    FarPtr buf = transfer_buffer();
    // With n = 0 the loop is skipped and DOS is never called; a write of zero bytes would set the
    // file's length to its current position.
    while (n > 0) {
        uint16_t chunk = n < TRANSFER_SIZE ? n : TRANSFER_SIZE;
        poke_block(buf.seg, buf.off, s, chunk);
        Registers r = {};
        r.ax = 0x4000;
        r.bx = handle;
        r.cx = chunk;
        r.ds = buf.seg;
        r.dx = buf.off;
        service_call(0x21, r);
        if (carry(r) || r.ax != chunk) return false;
        s += chunk;
        n = (uint16_t)(n - chunk);
    }
    return true;
}

// One call with no chunking, and n = 0 does reach DOS here, which cuts or extends the file to the
// current position.
bool file_write_far(uint16_t handle, uint16_t seg, uint16_t off, uint16_t n) {
    Registers r = {};
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = n;
    r.ds = seg;
    r.dx = off;
    service_call(0x21, r);
    return !carry(r) && r.ax == n;
}

bool file_delete(const char* path, uint16_t n) {
    Registers r = {};
    r.ax = 0x4100;
    path_registers(r, path, n);
    service_call(0x21, r);
    return !carry(r);
}

void file_rewind(uint16_t handle) {
    // CX and DX stay zero and form the 32-bit distance from the start.
    Registers r = {};
    r.ax = 0x4200;  // from the start of the file
    r.bx = handle;
    service_call(0x21, r);
}

bool file_close(uint16_t handle) {
    Registers r = {};
    r.ax = 0x3E00;
    r.bx = handle;
    service_call(0x21, r);
    return !carry(r);
}

bool file_attributes(const char* path, uint16_t n, uint16_t& attributes) {
    Registers r = {};
    r.ax = 0x4300;
    path_registers(r, path, n);
    service_call(0x21, r);
    // Stored before the carry is tested, so the value means something only when the result is
    // true.
    attributes = r.cx;
    return !carry(r);
}

bool handle_device_info(uint16_t handle, uint16_t& info) {
    Registers r = {};
    r.ax = 0x4400;
    r.bx = handle;
    service_call(0x21, r);
    info = r.dx;
    return !carry(r);
}

void stdout_chars(const char* s, uint16_t n) { file_write(STDOUT_HANDLE, s, n); }

void stdout_text(const char* s) { stdout_chars(s, cstr_length(s)); }

void stderr_line(const Text79& s) {
    file_write(STDERR_HANDLE, s.ch, s.length());
    file_write(STDERR_HANDLE, "\r\n", 2);
}

void stdout_line(const char* s) {
    stdout_text(s);
    stdout_chars("\r\n", 2);
}
