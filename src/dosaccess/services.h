// Named DOS, BIOS, multiplex and EMS services. Each fills the shared
// register record, makes the call and returns plain values; none prints or
// fails loudly.
#pragma once

#include <stdint.h>
#include "dosaccess/machine/machine.h"

// The one register record the named services share: a service sets only the
// registers it needs, the others keep what the previous call left.
extern Registers regs;

struct DosVersion {
    uint16_t major, minor;
};

// INT 21h
DosVersion dos_version();            // AX=3306h, falling back to AH=30h
FarPtr get_list_of_lists();          // AH=52h: ES:BX
uint16_t get_current_psp();          // AH=51h: BX
char get_switch_char();              // AX=3700h: DL
uint8_t logical_drive_count();       // AH=19h, then AH=0Eh on that drive: AL
// AX=3301h, DL: off, Ctrl-Break is looked for only on console I/O calls
// (the program reads keys through the BIOS, so it does not stop the
// program); on, every DOS call looks for it.
void set_break_checking(bool on);

// BIOS
uint16_t conventional_kb();          // INT 12h: AX
uint8_t video_mode();                // INT 10h AH=0Fh: AL
void set_cursor_shape(uint8_t start, uint8_t end);
void hide_cursor();
void show_cursor();
bool printer_not_ready();            // INT 17h AH=02h: bit 3 or bit 5 of AH

// INT 2Fh
bool share_installed();              // DOS 3+: AX=1000h answers AL=FFh
bool hma_free();                     // DOS 5+: AX=4A01h answers BX != 0

// INT 67h
uint8_t ems_status();                // AH=40h: AH, 0 when the manager works
uint16_t ems_page_frame();           // AH=41h: BX, FFFFh on failure
uint16_t ems_handle_count();         // AH=4Bh: BX
uint16_t ems_handle_pages(uint16_t handle);  // AH=4Ch: BX
void ems_save_map(uint16_t handle);  // AH=47h
void ems_restore_map(uint16_t handle);  // AH=48h

// INT 21h AH=4Ch: ends the program with the exit code.
[[noreturn]] void dos_exit(uint8_t code);
