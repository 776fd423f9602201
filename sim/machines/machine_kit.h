// Building blocks of the demo machines, on top of the sim's builder: what a
// real PC's CONFIG.SYS and AUTOEXEC.BAT leave behind (programs loaded high,
// drivers loaded high, released environments, hooked vectors, open files,
// port settings, option ROMs, empty adapter space).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "sim/builder.h"

namespace machines {

// The options every demo machine starts from: its AUTOEXEC.BAT sets
// QUARN=C:\HELP, the folder of the help file (quarn shows the folder it
// found the help file in as C:\HELP).
sim::MachineOptions demo_machine_options();
// The DOS 6.22 machines start from these: an AT (machine id FCh) with a VGA,
// 640 KB and extended_kb of extended memory, running DOS 6.22.
sim::MachineOptions dos622_machine_options(uint32_t extended_kb);

// The environment strings of the command interpreter, as its environment
// block holds them; programs it starts get a copy.
std::vector<std::string> interpreter_variables();

// A program in a chain laid out by hand (upper memory): its environment
// block (when it has one), then its program block.
struct Program {
    std::string name;             // MCB name (DOS 4+)
    uint16_t paras = 0x100;       // program block, PSP included
    std::string path;             // environment trailer, e.g. C:\DOS\MOUSE.COM
    bool environment = true;
    std::string command_tail;
};

// Lays the program at MCB segment x (signature 'M') and moves x past it.
// Returns its PSP. The parent is the command interpreter; PSP:02h is the
// end of the program's block, as DOS sets it for a program loaded high.
uint16_t lay_program(uint16_t& x, const Program& p);

// A driver loaded with DEVICEHIGH=: a block owned by DOS (8) named "SD"
// holding one 'D' sub-block with the driver, its header at the sub-block's
// data. The header is linked into the device chain right after NUL, as DOS
// links each driver it loads. Moves x past the block; returns the header.
FarPtr lay_high_driver(uint16_t& x, const std::string& file, const std::string& device_name,
                       uint16_t attributes, uint16_t paras);

// A free block at x (signature sig) that ends where end is (the paragraph
// after it); moves x to end.
void lay_free(uint16_t& x, uint16_t end, char sig);

// A container block at x named name ("UMB"), owned by DOS, of paras
// paragraphs; its chain starts at x + 1. Returns x + 1.
uint16_t lay_container(uint16_t x, char sig, uint16_t paras, const std::string& name);

// BUFFERS=x,y with DOS=HIGH on DOS 5 and later: the x buffers sit in the
// HMA, the y look-ahead buffers of the secondary cache in a 'B' sub-block of
// the DOS system block. The basic machine makes no 'B' sub-block when DOS is
// high, so this one is put where the 'L' sub-block was, and 'L' and 'S' move
// up into the room an oversized STACKS area left: build the machine with a
// stack size that makes the STACKS area y x 512 bytes and a paragraph larger
// than stacks x stack_size needs. The 'S' sub-block keeps the rest of the
// system block, so the sub-blocks still fill it exactly.
void add_secondary_cache(uint16_t lookahead, uint16_t stacks, uint16_t stack_size);

// The resident at psp hooks vector n with a handler at psp:off that only
// passes the call on (what most hooks do with the calls the program makes).
void hook(uint8_t vector, uint16_t psp, uint16_t off);

// The resident frees its environment block (it keeps its text, the owner
// becomes 0) and clears PSP:2Ch, as resident programs do to save memory.
void release_environment(uint16_t psp);

// An entry of the second system file table block (the FILES= block).
void open_file(uint16_t index, const sim::FileEntry& e);

// The line settings of a UART (divisor: 115200 / baud).
void set_uart(uint16_t base, uint16_t divisor, uint8_t line_control);

// BIOS time-out values of LPT1..3 and COM1..4 (seconds).
void set_timeouts(uint8_t lpt, uint8_t com);

// Fills linear ranges [from_seg, to_seg) of the adapter segment with FFh:
// no memory and no ROM there.
void no_memory(uint16_t from_seg, uint16_t to_seg);

// The current directory structure of drive index (0 = A:) with these flags
// (CDS_NETWORK, CDS_SUBST...) and path, as a redirector or SUBST leaves it;
// DOS's drive table gets the drive too (remote for a network drive).
void set_drive(uint8_t index, uint16_t flags, const std::string& path);

}  // namespace machines
