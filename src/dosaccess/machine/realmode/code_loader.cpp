// Overlay groups: code that stays in the program's file until a feature
// needs it (tools/dos/glue.py writes the directory and the stubs; the build
// stamps each overlay's checksum into its entry).
//
// hold_code reads an overlay into a DOS block of its own and binds its far
// pointers to that block; release_code gives the block back after the last
// hold, but never while a return address into it waits on the return stack
// (the overlay is still running further up the call). A call into an
// overlay nobody holds reaches its stub, and the stub has load_code_or_stop
// read it; it stays until a release finds it unused.
//
// The program's file is the name DOS 3 and later put after the environment;
// DOS 2 gives none, so there QUARN.EXE is looked for in the current
// directory and then in every directory of PATH. A file is taken only when
// the bytes read give the checksum the build stamped. The block holds the
// group's code memory after the code, on its next paragraph, zeroed at the
// load (code_memory_bytes). The loader's DOS calls
// go straight to the interrupt and its reads of the block past the memory
// reads, so that a capture records neither.
#include "dosaccess/machine/machine.h"
#include "dosaccess/machine/realmode/code_memory_segments.h"
#include "dosaccess/machine/realmode/rmcall.h"

namespace {

// One entry of the overlay directory (glue.py: OVERLAY_ENTRY_BYTES).
struct CodeOverlay {
    uint16_t group;
    uint16_t bytes;
    uint32_t file_offset;
    uint32_t checksum;
    uint16_t table;      // {gate offset, stub offset}, one pair a far pointer
    uint16_t far_ptrs;   // the overlay's first far pointer
    uint16_t count;      // its far pointers
    uint16_t reserved;
};
static_assert(sizeof(CodeOverlay) == 20, "glue.py writes 20-byte entries");
static_assert(__builtin_offsetof(CodeOverlay, checksum) == 8, "the build stamps offset 8");

}  // namespace

extern "C" {
extern const uint16_t __code_overlay_count;
extern const CodeOverlay __code_overlay_list[];
extern uint8_t __rs_stack[];
extern uint16_t __rs_top;
extern uint16_t program_psp;
}

namespace {

const uint8_t EXIT_CODE_NOT_LOADED = 250;
const uint16_t NAME_MAX = 128;
const uint16_t ENVIRONMENT_MAX = 0x8000;
const uint16_t PSP_ENVIRONMENT = 0x2C;
const char PROGRAM_NAME[] = "QUARN.EXE";

uint16_t loaded_segment[CODE_GROUP_SLOTS];   // by group; 0 while not loaded
uint8_t holds[CODE_GROUP_SLOTS];
char file_name[NAME_MAX];      // DS:DX of the open call

uint16_t code_paragraphs(const CodeOverlay& o) { return (uint16_t)((o.bytes + 15u) / 16u); }
uint16_t memory_paragraphs(const CodeOverlay& o) {
    return (uint16_t)((code_memory_bytes((CodeGroup)o.group) + 15u) / 16u);
}

const CodeOverlay* overlay_of(uint8_t group) {
    for (uint16_t i = 0; i < __code_overlay_count; ++i)
        if (__code_overlay_list[i].group == group) return &__code_overlay_list[i];
    return nullptr;
}

FarPtr* far_pointers(const CodeOverlay& o) { return (FarPtr*)(uintptr_t)o.far_ptrs; }
const uint16_t* pairs(const CodeOverlay& o) { return (const uint16_t*)(uintptr_t)o.table; }

uint8_t byte_at(uint16_t seg, uint16_t off) {
    uint8_t v;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%%bx), %0" : "=q"(v) : "r"(seg), "b"(off) : "memory");
    return v;
}

uint16_t word_at(uint16_t seg, uint16_t off) {
    uint16_t v;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%%bx), %0" : "=r"(v) : "r"(seg), "b"(off) : "memory");
    return v;
}

uint16_t data_segment() {
    uint16_t ds;
    asm volatile("movw %%ds, %0" : "=r"(ds));
    return ds;
}

uint16_t code_segment() {
    uint16_t cs;
    asm volatile("movw %%cs, %0" : "=r"(cs));
    return cs;
}

// INT 21h with AX..DX as given, DS and ES the data group unless given; kept
// out of line, as its call sites would each grow the resident code.
__attribute__((noinline)) Registers dos_call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                                             uint16_t ds = data_segment(), uint16_t es = data_segment()) {
    Registers r{};
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.ds = ds;
    r.es = es;
    rm_int_call(&r, 0x21);
    return r;
}

// The file name DOS 3 and later keep after the environment's strings: the
// empty string that ends them, a word (1), the name. False when the
// environment holds none within its bounds.
bool name_after_environment(uint16_t env) {
    uint16_t off = 0;
    while (byte_at(env, off) != 0) {
        while (byte_at(env, off) != 0)
            if (++off >= ENVIRONMENT_MAX) return false;
        if (++off >= ENVIRONMENT_MAX) return false;
    }
    off = (uint16_t)(off + 3);
    for (uint16_t n = 0; n < NAME_MAX; ++n) {
        if (off + n >= ENVIRONMENT_MAX) return false;
        file_name[n] = (char)byte_at(env, (uint16_t)(off + n));
        if (file_name[n] == 0) return n > 0;
    }
    return false;
}

// dir (n bytes, may be empty) and the program's name, with a backslash
// between them where dir does not end in one or in a drive's colon.
bool set_name_in(uint16_t env, uint16_t dir, uint16_t n) {
    uint16_t k = 0;
    for (uint16_t i = 0; i < n; ++i) {
        if (k >= NAME_MAX - sizeof PROGRAM_NAME - 1) return false;
        file_name[k++] = (char)byte_at(env, (uint16_t)(dir + i));
    }
    if (k > 0 && file_name[k - 1] != '\\' && file_name[k - 1] != ':') file_name[k++] = '\\';
    for (uint16_t i = 0; i < sizeof PROGRAM_NAME; ++i) file_name[k++] = PROGRAM_NAME[i];
    return true;
}

// Open for reading (AH=3Dh); the handle, or -1.
int32_t open_file() {
    Registers r = dos_call(0x3D00, 0, 0, (uint16_t)(uintptr_t)file_name);
    return carry(r) ? -1 : (int32_t)r.ax;
}

// DOS 2: QUARN.EXE in the current directory, then in each directory PATH=
// names (separated by semicolons).
int32_t open_on_path(uint16_t env) {
    set_name_in(env, 0, 0);
    int32_t h = open_file();
    if (h >= 0 || env == 0) return h;
    uint16_t off = 0;
    while (off < ENVIRONMENT_MAX && byte_at(env, off) != 0) {
        uint16_t start = off;
        while (off < ENVIRONMENT_MAX && byte_at(env, off) != 0) ++off;
        bool path = off - start > 5 && byte_at(env, start) == 'P' && byte_at(env, start + 1) == 'A' &&
                    byte_at(env, start + 2) == 'T' && byte_at(env, start + 3) == 'H' &&
                    byte_at(env, start + 4) == '=';
        if (path) {
            uint16_t dir = (uint16_t)(start + 5);
            for (uint16_t p = dir; p <= off; ++p) {
                if (p < off && byte_at(env, p) != ';') continue;
                if (p > dir && set_name_in(env, dir, (uint16_t)(p - dir))) {
                    h = open_file();
                    if (h >= 0) return h;
                }
                dir = (uint16_t)(p + 1);
            }
            return -1;
        }
        ++off;
    }
    return -1;
}

int32_t open_program_file() {
    uint16_t env = word_at(program_psp, PSP_ENVIRONMENT);
    if (lo(dos_call(0x3000).ax) >= 3) return env != 0 && name_after_environment(env) ? open_file() : -1;
    return open_on_path(env);
}

// From the size, for every 32 bytes (an odd paragraph last, the build pads
// an overlay to whole paragraphs) the sum rotated left by 5 and their
// doublewords added: bytes changed in different places do not cancel out.
// One pass of the loop two paragraphs, eleven instructions for their eight
// doublewords, as the overlay is summed at every load and a report reads
// 40 KB.
uint32_t checksum(uint16_t seg, uint16_t bytes) {
    uint32_t h = bytes;
    uint16_t pairs = (uint16_t)(bytes / 32), off = 0;
    if (pairs != 0)
        asm volatile("movw %w3, %%fs\n"
                     "1:\troll $5, %0\n\t"
                     "addl %%fs:(%%si), %0\n\t"
                     "addl %%fs:4(%%si), %0\n\t"
                     "addl %%fs:8(%%si), %0\n\t"
                     "addl %%fs:12(%%si), %0\n\t"
                     "addl %%fs:16(%%si), %0\n\t"
                     "addl %%fs:20(%%si), %0\n\t"
                     "addl %%fs:24(%%si), %0\n\t"
                     "addl %%fs:28(%%si), %0\n\t"
                     "addw $32, %%si\n\t"
                     "loop 1b"
                     : "+r"(h), "+S"(off), "+c"(pairs) : "r"(seg) : "memory", "cc");
    if (bytes & 16)
        asm volatile("movw %w2, %%fs\n\t"
                     "roll $5, %0\n\t"
                     "addl %%fs:(%%si), %0\n\t"
                     "addl %%fs:4(%%si), %0\n\t"
                     "addl %%fs:8(%%si), %0\n\t"
                     "addl %%fs:12(%%si), %0"
                     : "+r"(h) : "S"(off), "r"(seg) : "memory", "cc");
    return h;
}

// Paragraphs of zeros from seg:0, a doubleword at a time.
void clear_memory(uint16_t seg, uint16_t paragraphs) {
    uint16_t dwords = (uint16_t)(paragraphs * 4u), off = 0;
    asm volatile("pushw %%es\n\tmovw %w2, %%es\n\trep stosl\n\tpopw %%es"
                 : "+D"(off), "+c"(dwords) : "r"(seg), "a"(0u) : "memory");
}

void free_block(uint16_t seg) {
    dos_call(0x4900, 0, 0, 0, data_segment(), seg);
    // An allocation no DOS can grant: on its way through the chain DOS joins
    // the freed block to the free ones beside it, so the chain reads as it
    // did before the overlay was loaded.
    dos_call(0x4800, 0xFFFF);
}

void bind(const CodeOverlay& o, uint16_t seg) {
    FarPtr* fp = far_pointers(o);
    const uint16_t* t = pairs(o);
    for (uint16_t i = 0; i < o.count; ++i) {
        fp[i].off = seg ? t[2 * i] : t[2 * i + 1];
        fp[i].seg = seg ? seg : code_segment();
    }
}

CodeLoad load(const CodeOverlay& o) {
    int32_t h = open_program_file();
    if (h < 0) return CODE_NO_FILE;
    const uint16_t handle = (uint16_t)h;
    CodeLoad result = CODE_FILE_DIFFERS;
    Registers r = dos_call(0x4200, handle, (uint16_t)(o.file_offset >> 16), (uint16_t)o.file_offset);
    uint16_t seg = 0;
    if (!carry(r) && r.ax == (uint16_t)o.file_offset && r.dx == (uint16_t)(o.file_offset >> 16)) {
        r = dos_call(0x4800, (uint16_t)(code_paragraphs(o) + memory_paragraphs(o)));
        if (carry(r)) {
            result = CODE_NO_MEMORY;
        } else {
            seg = r.ax;
            r = dos_call(0x3F00, handle, o.bytes, 0, seg);
            // DOS seeks past the end of a file: a file cut after its load
            // module reads short here.
            if (!carry(r) && r.ax < o.bytes) result = CODE_FILE_SHORT;
            else if (!carry(r) && checksum(seg, o.bytes) == o.checksum) result = CODE_READY;
            if (result == CODE_READY) clear_memory((uint16_t)(seg + code_paragraphs(o)), memory_paragraphs(o));
        }
    }
    dos_call(0x3E00, handle);
    if (result != CODE_READY) {
        if (seg) free_block(seg);
        return result;
    }
    loaded_segment[o.group] = seg;
    if (memory_paragraphs(o) != 0) code_memory_segment[o.group] = (uint16_t)(seg + code_paragraphs(o));
    bind(o, seg);
    return CODE_READY;
}

bool on_return_stack(uint16_t seg) {
    for (uint16_t at = 0; at < __rs_top; at = (uint16_t)(at + 4))
        if (*(const uint16_t*)(__rs_stack + at + 2) == seg) return true;
    return false;
}

}  // namespace

uint16_t code_memory_segment[CODE_GROUP_SLOTS];

CodeLoad hold_code(CodeGroup group) {
    const CodeOverlay* o = overlay_of(group);
    if (!o) return CODE_READY;   // linked with the program
    if (!loaded_segment[group]) {
        CodeLoad r = load(*o);
        if (r != CODE_READY) return r;
    }
    ++holds[group];
    return CODE_READY;
}

void release_code(CodeGroup group) {
    const CodeOverlay* o = overlay_of(group);
    if (!o || !loaded_segment[group]) return;
    if (holds[group] > 0) --holds[group];
    if (holds[group] > 0 || on_return_stack(loaded_segment[group])) return;
    uint16_t seg = loaded_segment[group];
    bind(*o, 0);
    loaded_segment[group] = 0;
    code_memory_segment[group] = 0;
    free_block(seg);
}

uint16_t code_block_paragraphs() {
    uint16_t most = 0;
    for (uint16_t i = 0; i < __code_overlay_count; ++i) {
        const CodeOverlay& o = __code_overlay_list[i];
        uint16_t p = (uint16_t)(code_paragraphs(o) + memory_paragraphs(o));
        if (p > most) most = p;
    }
    return most;
}

// The stubs' way in (glue.py): a call into an overlay that is not loaded.
extern "C" void load_code_or_stop(uint8_t group) {
    const CodeOverlay* o = overlay_of(group);
    if (o && load(*o) == CODE_READY) return;
    static const char message[] = "Fatal error: code could not be loaded from the program's file\r\n";
    dos_call(0x4000, 1, sizeof message - 1, (uint16_t)(uintptr_t)message);
    dos_call((uint16_t)(0x4C00 | EXIT_CODE_NOT_LOADED));
    halt_machine();
}
