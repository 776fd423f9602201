// Named DOS, BIOS, multiplex and EMS services: the one place (with the file
// calls of dos_file.h) where the program issues software interrupts. Each
// call starts from a register record of its own, set to zero but for what the
// service passes, so that no answer is read out of values an unrelated call
// left; each returns plain values and none prints or fails loudly.
#pragma once

#include <stdint.h>
#include "dosaccess/machine/machine.h"

// Whether a handler can be where vector number points: not 0000:0000 (DOS 2
// leaves INT 2Ah-2Fh so, many machines INT 67h) nor anywhere else in the
// vector table or the BIOS data area, below 0050:0000. A call through such a
// vector would run the table as code and never come back.
bool handler_installed(uint8_t number);
// call_interrupt of the machine contract for an installed handler; without
// one the record stays as it is, as a handler that does not know the call
// leaves it: every installation check then reads "not installed". Every
// software interrupt of the program goes through here.
void service_call(uint8_t number, Registers& r);
// call_far_entry of the machine contract by the same rule: an entry point
// in the vector table or the BIOS data area (0000:0000 from a driver that
// gave none) is not called; false then, and the record stays as it is.
bool entry_call(Registers& r, FarPtr entry);

// Software interrupt number with AX..DX as given and every other register
// and the flags zero (so a call an old DOS does not know leaves carry
// clear); the registers it returns. The services below are built on it.
Registers interrupt_call(uint8_t number, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0,
                         uint16_t dx = 0);
// The same with ES:DI at the transfer buffer, for the services that fill a
// buffer the caller names; read the answer out of transfer_buffer().
Registers buffer_call(uint8_t number, uint16_t ax);

struct DosVersion {
    uint16_t major, minor;
};

struct TimeOfDay {
    uint8_t hour, minute, second, hundredths;
};
struct Date {
    uint16_t year;
    uint8_t month, day;
};

// INT 21h (services.cpp)
DosVersion dos_version();            // AX=3306h, falling back to AH=30h
FarPtr get_list_of_lists();          // AH=52h: ES:BX
uint16_t get_current_psp();          // AH=51h: BX
char get_switch_char();              // AX=3700h: DL
uint8_t logical_drive_count();       // AH=19h, then AH=0Eh on that drive: AL
FarPtr get_vector(uint8_t number);   // AH=35h: ES:BX, as DOS reports the vector
// AX=3301h, DL: off, Ctrl-Break is looked for only on console I/O calls
// (the program reads keys through the BIOS, so it does not stop the
// program); on, every DOS call looks for it.
void set_break_checking(bool on);
TimeOfDay time_of_day();             // AH=2Ch
Date today();                        // AH=2Ah
// AH=48h: a block of paras paragraphs; its segment, 0 when DOS has none
// that large (largest then holds the largest it has).
uint16_t dos_allocate(uint16_t paras, uint16_t& largest);
inline uint16_t dos_allocate(uint16_t paras) {
    uint16_t largest;
    return dos_allocate(paras, largest);
}
void dos_free(uint16_t seg);         // AH=49h
// AH=4Ah: the block at seg to paras paragraphs; false when DOS refuses,
// largest then holds the most it can have.
bool dos_resize(uint16_t seg, uint16_t paras, uint16_t& largest);
// INT 21h AH=4Ch: ends the program with the exit code.
[[noreturn]] void dos_exit(uint8_t code);

// BIOS (bios_services.cpp)
uint16_t conventional_kb();          // INT 12h: AX
uint8_t video_mode();                // INT 10h AH=0Fh: AL
void set_video_mode(uint8_t mode);   // INT 10h AH=00h
void load_8x8_font();                // INT 10h AX=1112h: 43 rows on an EGA, 50 on a VGA
void set_cursor_shape(uint8_t start, uint8_t end);
void hide_cursor();
void show_cursor();
// INT 10h AH=02h and AH=03h on page 0; rows and columns from 0.
void set_cursor_position(uint8_t row, uint8_t col);
void cursor_position(uint8_t& row, uint8_t& col);
// INT 10h AX=1A00h: the active display code (BL); false when the call is
// not supported.
bool display_combination(uint8_t& code);
// INT 10h AH=12h BL=10h: BH = colour (0) or mono (1), BL = memory size;
// BX stays FF10h without an EGA BIOS.
uint16_t ega_information();
uint8_t font_last_row();             // INT 10h AX=1130h BH=0: DL, rows minus one
bool printer_not_ready();            // INT 17h AH=02h: bit 3 or bit 5 of AH
bool bios_key_waiting();             // INT 16h AH=01h: ZF clear
uint16_t bios_read_key();            // INT 16h AH=00h: AX, scan code high
bool bios_wait(uint32_t microseconds);  // INT 15h AH=86h; false when the BIOS has none
bool system_configuration_present(); // INT 15h AH=C0h: CF clear
// INT 15h AH=87h: words words through the descriptor table at
// table_seg:table_off; the status (AH), 0 when the move succeeded.
uint8_t bios_block_move(uint16_t table_seg, uint16_t table_off, uint16_t words);

// INT 2Fh and INT 2Dh (multiplex_services.cpp)
// INT 2Fh with these registers, the others zero; the registers it returns.
Registers multiplex_call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0);
bool share_installed();              // DOS 3+: AX=1000h answers AL=FFh
bool hma_free();                     // DOS 5+: AX=4A01h answers BX != 0
// INT 2Dh AL=00h on multiplex number mux: true when it answers AL=FFh. The
// answer (CX version, DX:DI signature) is kept for the private entry call.
bool alternate_multiplex_check(uint8_t mux, Registers& answer);
// INT 2Dh AL=01h, starting from the registers the installation check
// returned: the private entry point (DX:BX), 0000:0000 when AL=00h says the
// program has none.
FarPtr alternate_multiplex_entry(uint8_t mux, const Registers& answer);
// QEMM's entry point answers AH=12h with BX = its first upper memory block;
// 0 when it fails or has none. The call starts from the registers QEMM's
// installation check returned.
uint16_t qemm_first_umb(FarPtr entry, const Registers& check);

// The XMS driver (INT 2Fh AX=4300h answers AL=80h): its entry point from
// AX=4310h, 0000:0000 when there is none; AH=08h through it: the largest
// free block (AX) and all free extended memory (DX), in KB.
FarPtr xms_entry_point();
void xms_free_kb(FarPtr entry, uint16_t& largest, uint16_t& total);

// INT 67h (ems_services.cpp)
uint8_t ems_status();                // AH=40h: AH, 0 when the manager works
uint16_t ems_page_frame();           // AH=41h: BX, FFFFh on failure
uint16_t ems_handle_count();         // AH=4Bh: BX
uint16_t ems_handle_pages(uint16_t handle);  // AH=4Ch: BX
// AH=4Ch: the pages of the handle (BX); false when the manager knows no
// such handle.
bool ems_handle_pages_of(uint16_t handle, uint16_t& pages);
// AH=4Dh: a word pair (handle, pages) for every open handle into the
// transfer buffer; their number (BX), FFFFh when the call fails. The
// manager writes four bytes a handle: call it only when the buffer holds
// as many pairs as AH=4Bh counts.
uint16_t ems_all_handles();
const uint16_t EMS_HANDLES_IN_BUFFER = TRANSFER_SIZE / 4;
bool ems_save_map(uint16_t handle);  // AH=47h: true when the manager saved it
void ems_restore_map(uint16_t handle);  // AH=48h
// AH=44h: the logical page into physical page 0; true when mapped.
bool ems_map_page0(uint16_t handle, uint16_t logical_page);
// AH=42h: the unallocated pages (BX) and all pages (DX); false on failure.
bool ems_free_pages(uint16_t& free, uint16_t& total);
