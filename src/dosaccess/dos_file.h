// DOS file handles (INT 21h): open, create, read, write, rewind, close, the
// attributes of a path and the device information of a handle. A path goes
// to DOS as an ASCIIZ copy in the transfer buffer; data passes through the
// transfer buffer too, TRANSFER_SIZE bytes at a time.
#pragma once

#include <stdint.h>
#include "base/text.h"
#include "dosaccess/machine/machine.h"

const uint16_t STDIN_HANDLE = 0;
const uint16_t STDOUT_HANDLE = 1;
const uint16_t STDERR_HANDLE = 2;

// The n characters of s and a 00h byte in the transfer buffer; its address.
FarPtr asciiz_copy(const char* s, uint16_t n);

bool file_open_read(const char* path, uint16_t n, uint16_t& handle);   // AX=3D00h
bool file_create(const char* path, uint16_t n, uint16_t& handle);      // AH=3Ch, normal attributes
// AH=3Fh: up to n bytes (at most TRANSFER_SIZE) into dest; the bytes read,
// 0 at the end of the file or on an error.
uint16_t file_read(uint16_t handle, void* dest, uint16_t n);
// AH=40h: all n bytes; false, and the rest left unwritten, when DOS reports
// an error or writes fewer bytes than asked (a full disk does so without an
// error code).
bool file_write(uint16_t handle, const char* s, uint16_t n);
// AH=40h straight from memory at seg:off (no copy through the transfer
// buffer); false as file_write.
bool file_write_far(uint16_t handle, uint16_t seg, uint16_t off, uint16_t n);
bool file_delete(const char* path, uint16_t n);                       // AH=41h
void file_rewind(uint16_t handle);                                    // AX=4200h, to 0
bool file_close(uint16_t handle);                                     // AH=3Eh
bool file_attributes(const char* path, uint16_t n, uint16_t& attributes);  // AX=4300h: CX
// AX=4400h: the device information word (DX); false when DOS refuses.
bool handle_device_info(uint16_t handle, uint16_t& info);

template <uint16_t N>
inline bool file_open_read(const Text<N>& path, uint16_t& handle) {
    return file_open_read(path.ch, path.length(), handle);
}
template <uint16_t N>
inline bool file_attributes(const Text<N>& path, uint16_t& attributes) {
    return file_attributes(path.ch, path.length(), attributes);
}

// DOS standard output (shown on the console, or redirected by the user).
void stdout_chars(const char* s, uint16_t n);
void stdout_text(const char* s);
void stdout_line(const char* s);
// DOS standard error: the console, also when standard output is redirected.
void stderr_line(const Text79& s);
