// The BIOS data area at 0040:0000.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Segment 40h is physical address 400h; the offsets beside the fields count from there.
const uint16_t BDA_SEGMENT = 0x40;

// An image of the BIOS's own memory, so the order and width of the fields are fixed. Packing is
// essential: post_flag is a single byte at 12h, and without packing memory_kb would be aligned to
// 14h and shift what follows.
struct __attribute__((packed)) BiosDataArea {
    // I/O port bases, not port numbers; 0 means that no port was found.
    uint16_t com[4];        // 00h
    uint16_t lpt[3];        // 08h
    uint16_t ebda;          // 0Eh
    // Test both video bits together: (equipment & 30h) == 30h is monochrome, while 20h is
    // 80-column colour.
    uint16_t equipment;     // 10h bits 4-5: initial video mode (11b monochrome)
    uint8_t post_flag;      // 12h
    // Conventional memory only, in KB: 640 is stored as 0280h.
    uint16_t memory_kb;     // 13h
    uint8_t unused_15[2];
    uint8_t shift_flags;    // 17h
    uint8_t shift_flags2;   // 18h
    // Builds up the character code typed on the keypad with Alt held: 6 then 5 gives 6 * 10 + 5 =
    // 65.
    uint8_t alt_keypad;     // 19h
    // Head and tail are offsets from segment 40h, not array indexes. The next key is read at head
    // and stored at tail; equal values mean an empty buffer.
    uint16_t key_head;      // 1Ah
    uint16_t key_tail;      // 1Ch
    // Each word holds a scan code in the high byte and a character in the low byte. One slot stays
    // free to tell full from empty, so 16 words hold 15 keys.
    uint16_t key_buffer[16];// 1Eh
    uint8_t floppy[11];     // 3Eh
    uint8_t video_mode;     // 49h
    uint16_t columns;       // 4Ah
    uint16_t page_size;     // 4Ch
    // Start of the active page within video memory, in bytes.
    uint16_t page_offset;   // 4Eh
    // One word for each of eight pages, counted from 0: 0C05h is row 12, column 5.
    uint16_t cursor[8];     // 50h row high, column low
    uint16_t cursor_shape;  // 60h start high, end low
    uint8_t active_page;    // 62h
    // 3D4h on colour adapters, 3B4h on monochrome ones; the CRTC data register is at the next
    // port.
    uint16_t crtc_base;     // 63h
    uint8_t mode_control;   // 65h
    uint8_t palette;        // 66h
    uint8_t unused_67[5];
    // About 18.2 ticks pass per second, so one hour is roughly 65,543 ticks. The count returns to
    // 0 at midnight.
    uint32_t ticks;         // 6Ch timer ticks since midnight
    // Set when the tick count wraps. Reading the time through INT 1Ah AH=00h clears it, so a
    // program that does so takes the day change away from DOS.
    uint8_t midnight;       // 70h
    uint8_t break_flag;     // 71h
    // 1234h asks for a warm start, which skips the memory test.
    uint16_t reset_flag;    // 72h
    uint8_t disk_status;    // 74h the last fixed disk operation
    uint8_t fixed_disks;    // 75h the fixed disks the BIOS found
    uint8_t disk_control[2];// 76h
    uint8_t lpt_timeout[4]; // 78h
    uint8_t com_timeout[4]; // 7Ch
    // Bounds of the key ring as offsets from segment 40h. The end is exclusive: for the buffer
    // above they are 1Eh and 1Eh + 32 = 3Eh.
    uint16_t key_start;     // 80h
    uint16_t key_end;       // 82h
    // 24 stands for 25 rows.
    uint8_t rows_minus_1;   // 84h EGA+: rows on the screen minus one
    uint16_t char_height;   // 85h EGA+: scan lines per character
    uint8_t ega_info;       // 87h
    uint8_t ega_switches;   // 88h
    uint8_t vga_flags;      // 89h
    uint8_t dcc_index;      // 8Ah
    // Fills the record up to 256 bytes: 100h - 8Bh leaves 75h, or 117 bytes. A field added before
    // it must shorten it by the same amount.
    uint8_t rest[0x100 - 0x8B];
};
// The size check catches a changed total; the offset checks below also catch two errors that
// cancel out, such as swapped fields of different widths.
static_assert(sizeof(BiosDataArea) == 0x100, "BIOS data area");
static_assert(offsetof(BiosDataArea, equipment) == 0x10, "equipment at 10h");
static_assert(offsetof(BiosDataArea, memory_kb) == 0x13, "memory size at 13h");
static_assert(offsetof(BiosDataArea, key_head) == 0x1A, "key buffer head at 1Ah");
static_assert(offsetof(BiosDataArea, video_mode) == 0x49, "video mode at 49h");
static_assert(offsetof(BiosDataArea, cursor) == 0x50, "cursor positions at 50h");
static_assert(offsetof(BiosDataArea, cursor_shape) == 0x60, "cursor shape at 60h");
static_assert(offsetof(BiosDataArea, crtc_base) == 0x63, "CRTC port at 63h");
static_assert(offsetof(BiosDataArea, ticks) == 0x6C, "timer ticks at 6Ch");
static_assert(offsetof(BiosDataArea, fixed_disks) == 0x75, "fixed disks at 75h");
static_assert(offsetof(BiosDataArea, lpt_timeout) == 0x78, "printer time-outs at 78h");
static_assert(offsetof(BiosDataArea, com_timeout) == 0x7C, "serial time-outs at 7Ch");
static_assert(offsetof(BiosDataArea, key_start) == 0x80, "key buffer start at 80h");
static_assert(offsetof(BiosDataArea, rows_minus_1) == 0x84, "rows at 84h");
static_assert(offsetof(BiosDataArea, char_height) == 0x85, "character height at 85h");
static_assert(offsetof(BiosDataArea, ega_info) == 0x87, "EGA information at 87h");
static_assert(offsetof(BiosDataArea, lpt) == 0x08, "lpt at 08h");
static_assert(offsetof(BiosDataArea, ebda) == 0x0E, "ebda at 0Eh");
static_assert(offsetof(BiosDataArea, post_flag) == 0x12, "post flag at 12h");
static_assert(offsetof(BiosDataArea, shift_flags) == 0x17, "shift flags at 17h");
static_assert(offsetof(BiosDataArea, shift_flags2) == 0x18, "shift flags2 at 18h");
static_assert(offsetof(BiosDataArea, alt_keypad) == 0x19, "alt keypad at 19h");
static_assert(offsetof(BiosDataArea, key_tail) == 0x1C, "key tail at 1Ch");
static_assert(offsetof(BiosDataArea, key_buffer) == 0x1E, "key buffer at 1Eh");
static_assert(offsetof(BiosDataArea, floppy) == 0x3E, "floppy at 3Eh");
static_assert(offsetof(BiosDataArea, columns) == 0x4A, "columns at 4Ah");
static_assert(offsetof(BiosDataArea, page_size) == 0x4C, "page size at 4Ch");
static_assert(offsetof(BiosDataArea, page_offset) == 0x4E, "page offset at 4Eh");
static_assert(offsetof(BiosDataArea, active_page) == 0x62, "active page at 62h");
static_assert(offsetof(BiosDataArea, mode_control) == 0x65, "mode control at 65h");
static_assert(offsetof(BiosDataArea, palette) == 0x66, "palette at 66h");
static_assert(offsetof(BiosDataArea, midnight) == 0x70, "midnight at 70h");
static_assert(offsetof(BiosDataArea, break_flag) == 0x71, "break flag at 71h");
static_assert(offsetof(BiosDataArea, reset_flag) == 0x72, "reset flag at 72h");
static_assert(offsetof(BiosDataArea, disk_status) == 0x74, "disk status at 74h");
static_assert(offsetof(BiosDataArea, disk_control) == 0x76, "disk control at 76h");
static_assert(offsetof(BiosDataArea, key_end) == 0x82, "key end at 82h");
static_assert(offsetof(BiosDataArea, ega_switches) == 0x88, "ega switches at 88h");
static_assert(offsetof(BiosDataArea, vga_flags) == 0x89, "vga flags at 89h");
static_assert(offsetof(BiosDataArea, dcc_index) == 0x8A, "dcc index at 8Ah");
