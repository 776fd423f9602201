// The machine contract: everything the program knows of the PC it runs on.
//
// Memory is reached at segment:offset, software interrupts and far calls
// take a register record, and I/O ports are read and written one byte at a
// time. Two implementations exist: realmode/ (QUARN.EXE on DOS) and sim/ (a
// simulated PC for the Linux program and the tests). Nothing above this
// header knows which one it runs on.
#pragma once

#include <stdint.h>

// Whether a reader of the report's facts can be there (report/facts.h): the
// Linux program renders them as JSON; QUARN.EXE has no such reader, and its
// build says so (QUARN_MACHINE_FACTS=0), so that the facts' calls and names
// are not compiled into it at all. Every build must define it.
constexpr bool MACHINE_KEEPS_FACTS = QUARN_MACHINE_FACTS;

// A far address. In memory DOS stores it offset first, segment second, which
// is the order of the fields here, so the record can be copied out of memory.
struct FarPtr {
    uint16_t off;
    uint16_t seg;
};
static_assert(sizeof(FarPtr) == 4, "FarPtr is a DOS far pointer");

// segment * 16 + offset without 16-bit overflow; may exceed FFFFFh.
inline uint32_t linear(FarPtr p) { return (uint32_t)p.seg * 16u + p.off; }
inline uint32_t linear(uint16_t seg, uint16_t off) { return (uint32_t)seg * 16u + off; }
inline bool is_null(FarPtr p) { return p.seg == 0 && p.off == 0; }
inline FarPtr far_ptr(uint16_t seg, uint16_t off) { FarPtr p; p.off = off; p.seg = seg; return p; }

// The register record, in this order: AX BX CX DX BP SI DI DS ES Flags.
struct Registers {
    uint16_t ax, bx, cx, dx, bp, si, di, ds, es, flags;
};
static_assert(sizeof(Registers) == 20, "ten 16-bit registers");
static_assert(__builtin_offsetof(Registers, ax) == 0, "AX first");
static_assert(__builtin_offsetof(Registers, bp) == 8, "BP fifth");
static_assert(__builtin_offsetof(Registers, ds) == 14, "DS eighth");
static_assert(__builtin_offsetof(Registers, flags) == 18, "Flags last");

inline uint8_t hi(uint16_t w) { return (uint8_t)(w >> 8); }
inline uint8_t lo(uint16_t w) { return (uint8_t)w; }
inline uint16_t make_word(uint8_t high, uint8_t low) { return (uint16_t)((high << 8) | low); }
inline void set_hi(uint16_t& w, uint8_t v) { w = (uint16_t)((w & 0x00FF) | (v << 8)); }
inline void set_lo(uint16_t& w, uint8_t v) { w = (uint16_t)((w & 0xFF00) | v); }

const uint16_t FLAG_CARRY = 0x0001;
const uint16_t FLAG_ZERO = 0x0040;
// The flags call_interrupt loads from the record: CF PF AF ZF SF OF.
const uint16_t FLAGS_LOADED = 0x08D5;

inline bool carry(const Registers& r) { return (r.flags & FLAG_CARRY) != 0; }
inline bool zero_flag(const Registers& r) { return (r.flags & FLAG_ZERO) != 0; }

// Memory of the first megabyte (and the HMA when A20 is on). Offsets wrap
// at 64 KB inside their segment, as on the CPU.
uint8_t peek_byte(uint16_t seg, uint16_t off);
uint16_t peek_word(uint16_t seg, uint16_t off);
FarPtr peek_far(uint16_t seg, uint16_t off);
void poke_byte(uint16_t seg, uint16_t off, uint8_t value);
void poke_word(uint16_t seg, uint16_t off, uint16_t value);
// Copies n bytes out of (or into) memory; used to read a layout struct.
void peek_block(uint16_t seg, uint16_t off, void* dst, uint16_t n);
void poke_block(uint16_t seg, uint16_t off, const void* src, uint16_t n);

// Loads AX..ES and the flags of FLAGS_LOADED from the record, issues the
// software interrupt, stores all ten registers back.
void call_interrupt(uint8_t number, Registers& r);
// The same around a far call to entry.
void call_far_entry(Registers& r, FarPtr entry);

uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);
void interrupts_off();
void interrupts_on();
// Stops the processor for good: the last resort when DOS's own exit call
// returns. It never returns, whatever the compiler makes of the caller.
[[noreturn]] void halt_machine();

// A buffer of TRANSFER_SIZE bytes in memory the program owns, for the DOS
// calls that take a buffer address (file names, reads, writes). Fill it with
// poke_block, pass its segment and offset in the registers.
const uint16_t TRANSFER_SIZE = 512;
FarPtr transfer_buffer();

// Whether the machine holds the memory at a physical address: a PC holds
// all of it; a machine replayed from a snapshot only what was captured.
bool memory_held(uint32_t physical);

// Code only the machine capture (/W) and the debug screens (/D) run is
// kept at the end of the program's memory block on DOS; when the run needs
// neither, start-up gives it back, before the program takes any memory of DOS. A call into it
// afterwards ends the program with a message. Nothing to give back on a
// simulated PC.
void release_tail_code();

// Code only some features run (the report's sections while a report is
// built; the memory contents, file table, help and ASCII viewers) is not
// loaded with the program
// on DOS: it stays in the program's file and is read into a memory block of
// its own while a feature needs it. hold_code makes the code ready and
// counts the hold; release_code ends one hold, and the last one gives the
// block back to DOS (not while the code is still running further up the
// call). A call into code nobody holds loads it too, and the program ends
// with a message when that load fails; holding it first lets the feature
// say why it cannot open instead. On a simulated PC all code is always
// there (the simulation can be told to refuse, for tests).
enum CodeGroup : uint8_t {
    CODE_SECTIONS = 3,  // the report's sections: the walks, the areas, the information
    CODE_VIEWERS = 4,   // the memory contents, file table, help and ASCII viewers
    CODE_PLAN = 5,      // the upper memory plan
    CODE_CAPTURE = 6,   // the machine capture (/W): its pass, the recorder, the file
    CODE_CAPTURE_LATE = 7,  // what the capture writes after its pass
};
enum CodeLoad : uint8_t {
    CODE_READY,         // the code can run
    CODE_NO_MEMORY,     // DOS had no block large enough for it
    CODE_NO_FILE,       // the program's file could not be found or opened
    CODE_FILE_DIFFERS,  // the file found does not hold this program's code
    CODE_FILE_SHORT,    // the file ends before the code (cut after its load module)
};
CodeLoad hold_code(CodeGroup group);
void release_code(CodeGroup group);
// The paragraphs of the largest block hold_code takes (code and its memory,
// below); 0 when all code is loaded with the program.
uint16_t code_block_paragraphs();

// Memory that goes with a group's code: tables that only its code fills and
// reads, kept out of the program's own block. The block that holds the code
// holds code_memory_bytes(group) more, zeroed when the code is loaded, and
// goes back to DOS with it: the contents last while the code stays, from
// its load (a hold, or a call nobody held) to the release that gives it
// back, and the next load starts from zeros again. Only the group's own
// code reaches it, a record at a time, at offsets from 0; bytes past the
// group's memory, or while the code is not there, read as zeros and are
// not written. The sizes are the program's layouts' (the folders that use
// them check theirs against these).
constexpr uint16_t code_memory_bytes(CodeGroup group) { return group == CODE_SECTIONS ? 5320 : 0; }
void code_memory_read(CodeGroup group, uint16_t offset, void* dst, uint16_t n);
void code_memory_write(CodeGroup group, uint16_t offset, const void* src, uint16_t n);

// The processor. The family is found from the flags it lets a program
// change: 0 8086/8088 (and V20), 1 80186, 2 80286, 3 80386, 4 80486 or
// later without CPUID; with CPUID the family is what the instruction
// reports (5 Pentium and later). cpuid() is false when the processor has no
// CPUID instruction.
struct CpuidResult {
    uint32_t eax, ebx, ecx, edx;
};
uint8_t cpu_family();
bool cpuid(uint32_t leaf, CpuidResult& out);
