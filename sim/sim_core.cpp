// The simulated PC's core: memory with the A20 gate, the handler registry,
// vectors, the machine contract's functions, reset, running and ending the
// program, hooks and observations.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dosaccess/machine/recording.h"
#include "sim/sim_internal.h"

namespace sim {

// The single State is built on the first call and shared by nearly every function here. reset()
// destroys and rebuilds it in the same storage, so a State& taken earlier still names the live
// state afterwards, but pointers into its old containers do not survive.
State& st() {
    static State s;
    return s;
}

// ---------------------------------------------------------------------------
// Memory

static bool extended_has(uint32_t physical) {
    // The first test keeps the unsigned subtraction from wrapping, and the 64-bit product keeps a
    // large extended_kb from overflowing. With extended_kb = 64 the valid range is MB up to MB +
    // 65535.
    return physical >= MB && physical - MB < (uint64_t)st().hw.extended_kb * 1024;
}

// Storage is in two pieces: image holds everything below IMAGE_SIZE, including the start of
// extended memory, and ext holds the rest, indexed from IMAGE_SIZE. Extended memory that the
// hardware does not have reads as 0xFF.
uint8_t read_physical(uint32_t address) {
    State& s = st();
    if (address < MB) return s.image[address];
    if (!extended_has(address)) return 0xFF;
    if (address < IMAGE_SIZE) return s.image[address];
    uint32_t i = address - IMAGE_SIZE;
    return i < s.ext.size() ? s.ext[i] : 0xFF;
}

// A write to absent extended memory is dropped before write_watch hears of it. For the rest the
// watch runs before the byte changes, so it can still read the old value. Image pages have a dirty
// flag each, while ext has one flag for the whole store.
void write_physical(uint32_t address, uint8_t value) {
    State& s = st();
    if (address >= MB && !extended_has(address)) return;
    if (s.write_watch) s.write_watch(address, 1, s.writer);
    if (address < IMAGE_SIZE) {
        s.image[address] = value;
        s.dirty[address >> PAGE_SHIFT] = 1;
        return;
    }
    uint32_t i = address - IMAGE_SIZE;
    if (i < s.ext.size()) {
        s.ext[i] = value;
        s.ext_dirty = true;
    }
}

void mark_dirty(uint32_t address, uint32_t n) {
    // With n = 0 the last address would be address - 1, which at address 0 wraps to 0xFFFFFFFF and
    // would mark the whole image dirty.
    if (n == 0) return;
    State& s = st();
    for (uint32_t p = address >> PAGE_SHIFT; p <= (address + n - 1) >> PAGE_SHIFT && p < s.dirty.size(); ++p)
        s.dirty[p] = 1;
}

// The part below MB is filled in one step with a single watch call; the rest goes through
// write_physical with its check for each byte. For address = MB - 4 and n = 10, i becomes 4 and
// the loop writes MB to MB + 5.
void fill_physical(uint32_t address, uint32_t n, uint8_t value) {
    State& s = st();
    uint32_t i = 0;
    if (address < MB) {
        i = std::min<uint32_t>(n, MB - address);
        if (s.write_watch) s.write_watch(address, i, s.writer);
        std::memset(s.image.data() + address, value, i);
        mark_dirty(address, i);
    }
    for (; i < n; ++i) write_physical(address + i, value);
}

uint8_t read_linear(uint32_t lin) {
    // With the A20 gate closed, address bits 20 and up are lost, so linear 0x100000 reads the byte
    // at 0.
    if (!st().a20) lin &= 0xFFFFF;
    return read_physical(lin);
}

void write_linear(uint32_t lin, uint8_t value) {
    if (!st().a20) lin &= 0xFFFFF;
    write_physical(lin, value);
}

// The flag and bit 1 of port92 describe the same gate and must change together.
void set_a20(bool on) {
    st().a20 = on;
    if (on)
        st().port92 |= 0x02;
    else
        st().port92 &= (uint8_t)~0x02;
}
bool a20() { return st().a20; }

const Bytes& memory_image() { return st().image; }
Bytes& extended_store() { return st().ext; }

// The offset of the high byte wraps inside the segment: at offset 0xFFFF it comes from offset 0 of
// the same segment, not from the next linear address.
uint16_t mem16(uint16_t seg, uint16_t off) {
    return (uint16_t)(mem8(seg, off) | (mem8(seg, (uint16_t)(off + 1)) << 8));
}
void set_mem8(uint16_t seg, uint16_t off, uint8_t v) { write_linear(linear(seg, off), v); }
void set_mem16(uint16_t seg, uint16_t off, uint16_t v) {
    set_mem8(seg, off, (uint8_t)v);
    set_mem8(seg, (uint16_t)(off + 1), (uint8_t)(v >> 8));
}

void poke_bytes(uint16_t seg, uint16_t off, std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
        set_mem8(seg, (uint16_t)(off + i), (uint8_t)bytes[i]);
}

std::string peek_bytes(uint16_t seg, uint16_t off, uint16_t n) {
    std::string out;
    for (uint16_t i = 0; i < n; ++i) out += (char)mem8(seg, (uint16_t)(off + i));
    return out;
}

// Stops at the first zero byte, which is not returned, or after max bytes when there is none, so a
// missing terminator cannot make it run on.
std::string peek_asciiz(uint16_t seg, uint16_t off, uint16_t max) {
    std::string out;
    for (uint16_t i = 0; i < max; ++i) {
        char c = (char)mem8(seg, (uint16_t)(off + i));
        if (c == 0) break;
        out += c;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Handlers and vectors

void set_handler(FarPtr at, Handler h) {
    // Handlers are keyed by linear address, so two seg:off pairs that name the same byte share one
    // handler, and a second registration replaces the first. The generation count must go up with
    // each change, because call_interrupt trusts its cached handlers while the count stands still.
    State& s = st();
    s.handlers[linear(at)] = std::make_shared<const Handler>(std::move(h));
    ++s.handler_generation;
}
void remove_handler(FarPtr at) {
    State& s = st();
    s.handlers.erase(linear(at));
    ++s.handler_generation;
}
bool has_handler(FarPtr at) { return st().handlers.count(linear(at)) != 0; }

namespace {
// Counts nested handler calls. The destructor also runs when ProgramEnded is thrown through a
// handler, so the count comes back down on that path too.
struct DepthGuard {
    DepthGuard() { ++st().depth; }
    ~DepthGuard() { --st().depth; }
};

// Returns null where nothing is registered, which run_handler treats as a bare return.
std::shared_ptr<const Handler> handler_at(uint32_t lin) {
    auto it = st().handlers.find(lin);
    return it == st().handlers.end() ? nullptr : it->second;
}

// The held pointer keeps the handler alive should it re-register itself.
void run_handler(std::shared_ptr<const Handler> h, Registers& r) {
    if (!h) return;  // IRET / RETF: nothing changes
    DepthGuard guard;
    (*h)(r);
}
}  // namespace

void run_at(FarPtr target, Registers& r) { run_handler(handler_at(linear(target)), r); }

int call_depth() { return st().depth; }

// Vector n lies at address 4n, offset word first, then segment, low bytes first: vector 0x21 takes
// 0x84 to 0x87.
FarPtr get_vector(uint8_t n) {
    FarPtr p;
    p.off = (uint16_t)(st().image[n * 4u] | (st().image[n * 4u + 1] << 8));
    p.seg = (uint16_t)(st().image[n * 4u + 2] | (st().image[n * 4u + 3] << 8));
    return p;
}

void set_vector(uint8_t n, FarPtr target) {
    // The writes below go straight to the image and not through write_physical, so the page is
    // marked by hand and write_watch is not called.
    st().dirty[0] = 1;
    st().image[n * 4u] = (uint8_t)target.off;
    st().image[n * 4u + 1] = (uint8_t)(target.off >> 8);
    st().image[n * 4u + 2] = (uint8_t)target.seg;
    st().image[n * 4u + 3] = (uint8_t)(target.seg >> 8);
}

// The handler object is shared with the new address, and the old address keeps it as well, so code
// that saved the old vector can still call it. If nothing was registered there, only the vector
// and the byte at the new address change.
void move_service(uint8_t n, FarPtr new_address) {
    FarPtr old = get_vector(n);
    auto it = st().handlers.find(linear(old));
    if (it != st().handlers.end()) {
        st().handlers[linear(new_address)] = it->second;
        ++st().handler_generation;
    }
    // 0xCF is the IRET opcode, so the new address also looks like a minimal interrupt handler to a
    // program that reads it.
    set_mem8(new_address.seg, new_address.off, 0xCF);
    set_vector(n, new_address);
}

// Reports failure the DOS way, with carry set and the code in AX, and keeps the code in last_error
// beyond this call.
void dos_error(Registers& r, uint16_t code) {
    r.ax = code;
    set_carry(r);
    st().last_error = code;
}

// The first entry with a matching number wins. On false no handler has run and the registers are
// untouched, so the caller can supply its own answer.
bool dispatch(const ServiceEntry* table, size_t n, uint8_t number, Registers& r) {
    for (size_t i = 0; i < n; ++i) {
        if (table[i].number == number) {
            table[i].handler(r);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Hooks, ending, observations

static void default_exit(int code) {
    std::fflush(stdout);
    std::exit(code);
}

Hooks& hooks() { return st().hooks; }

// Does not return to its caller. The end is recorded and files are closed first; then, inside
// run(), the exception unwinds through all active handlers to the catch there.
void end_program(int code) {
    State& s = st();
    s.ended = true;
    s.exit_code = code;
    close_all_files();
    if (!s.in_run) {
        // Outside run() nothing catches the program's end: the process ends.
        if (s.hooks.exit) s.hooks.exit(code);
        default_exit(code);
    }
    throw ProgramEnded{code};
}

// Gives the code passed to end_program, or -1 when entry simply returns. The previous in_run value
// is put back, so an inner run() leaves the outer one still marked as running.
int run(const std::function<void()>& entry) {
    State& s = st();
    bool was = s.in_run;
    s.in_run = true;
    int code = -1;
    try {
        entry();
    } catch (const ProgramEnded& e) {
        code = e.code;
    }
    s.in_run = was;
    s.depth = 0;
    return code;
}


bool program_ended() { return st().ended; }
int exit_code() { return st().exit_code; }
bool input_ran_out() { return st().input_out; }
const Screen& screen_when_input_ran_out() { return st().input_out_screen; }

void note_input_ran_out() {
    State& s = st();
    // Only the first call stores a screen; later ones must not overwrite the picture from the
    // moment input ended.
    if (s.input_out) return;
    s.input_out = true;
    s.input_out_screen = screen();
}

const std::string& standard_output() { return st().stdout_text; }
void clear_standard_output() { st().stdout_text.clear(); }

void emit_stdout(std::string_view bytes) {
    st().stdout_text.append(bytes);
    if (st().hooks.standard_output) st().hooks.standard_output(bytes);
}

const std::string& standard_error() { return st().stderr_text; }

void emit_stderr(std::string_view bytes) {
    st().stderr_text.append(bytes);
    if (st().hooks.standard_error) st().hooks.standard_error(bytes);
}

const std::vector<Beep>& beeps() { return st().beeps; }
size_t beep_count() { return st().beeps.size(); }

const Hardware& hardware() { return st().hw; }
Front& front() { return st().front; }
Dos& dos() { return st().dos; }

bool interrupts_enabled() { return st().interrupt_flag; }

// ---------------------------------------------------------------------------
// Reset

void reset(const Hardware& hw_in) {
    State& s = st();
    // Must come before the State is destroyed, since the record of open files goes with it.
    close_all_files();
    Hooks keep_default;
    // Hooks set by the caller do not survive a reset: only the default exit is carried over, so
    // others have to be installed again afterwards.
    keep_default.exit = default_exit;
    s.~State();
    new (&s) State();
    s.hooks = keep_default;
    s.hw = hw_in;
    // These three models lose the table whatever hw_in asks for.
    if (s.hw.has_system_config_table &&
        (s.hw.model == 0xFF || s.hw.model == 0xFE || s.hw.model == 0xFB))
        s.hw.has_system_config_table = false;
    // Fresh vectors: resize takes zeroed memory without writing it.
    s.image.resize(IMAGE_SIZE);
    // All pages start out dirty, so whoever reads the flags first takes in the whole image.
    s.dirty.assign((IMAGE_SIZE >> PAGE_SHIFT) + 1, 1);
    uint64_t ext_bytes = (uint64_t)s.hw.extended_kb * 1024;
    // The image already covers extended memory from MB to IMAGE_SIZE, so ext gets only the excess,
    // and stays empty when the extended memory fits in the image.
    uint64_t beyond = ext_bytes > IMAGE_SIZE - MB ? ext_bytes - (IMAGE_SIZE - MB) : 0;
    s.ext.resize((size_t)beyond);
    // The subsystems are reset last, when the hardware description and both memory stores have
    // their final form.
    reset_ports();
    reset_bios();
    reset_dos_services();
    reset_files();
    reset_ems();
}

}  // namespace sim

// ---------------------------------------------------------------------------
// The machine contract

using namespace sim;

uint8_t peek_byte(uint16_t seg, uint16_t off) {
    if (machine_recording) record_read(seg, off, 1);
    // The BIOS tick count is kept true when the program reads it directly,
    // so that loops polling 0040:006C see time pass.
    if (linear(seg, off) == 0x46C) {
        read_clock_us();
        refresh_bda_ticks();
    }
    return mem8(seg, off);
}

uint16_t peek_word(uint16_t seg, uint16_t off) {
    // The low byte is read first on purpose: at 0040:006C that read refreshes the tick count, and
    // the high byte at 0x46D then comes from the same refreshed count.
    uint8_t low = peek_byte(seg, off);
    return (uint16_t)(low | (peek_byte(seg, (uint16_t)(off + 1)) << 8));
}

FarPtr peek_far(uint16_t seg, uint16_t off) {
    FarPtr p;
    p.off = peek_word(seg, off);
    p.seg = peek_word(seg, (uint16_t)(off + 2));
    return p;
}

void poke_byte(uint16_t seg, uint16_t off, uint8_t value) {
    WriterScope program(Writer::program);
    set_mem8(seg, off, value);
}
void poke_word(uint16_t seg, uint16_t off, uint16_t value) {
    WriterScope program(Writer::program);
    set_mem16(seg, off, value);
}

// A block inside the first megabyte that does not wrap at 64 KB is one copy;
// anything else (a wrap, the HMA, the BIOS tick count) goes byte by byte.
static bool plain_block(uint16_t seg, uint16_t off, uint16_t n) {
    const uint32_t lin = linear(seg, off);
    // At 0040:0060 with n = 0x10 the block spans 0x460 to 0x46F, which includes 0x46C, so it is
    // not plain. Offset 0xFFF0 with n = 0x20 reaches 0x10010 and wraps, while ending at exactly
    // 0x10000 is still plain.
    return (uint32_t)off + n <= 0x10000u && lin + n <= MB && !(lin <= 0x46C && 0x46C < lin + n);
}

void peek_block(uint16_t seg, uint16_t off, void* dst, uint16_t n) {
    uint8_t* d = static_cast<uint8_t*>(dst);
    if (machine_recording) record_read(seg, off, n);
    if (plain_block(seg, off, n)) {
        std::memcpy(d, st().image.data() + linear(seg, off), n);
        return;
    }
    // Goes through peek_byte rather than mem8, so that a block covering the tick count gets it
    // refreshed.
    for (uint16_t i = 0; i < n; ++i) d[i] = peek_byte(seg, (uint16_t)(off + i));
}

void poke_block(uint16_t seg, uint16_t off, const void* src, uint16_t n) {
    WriterScope program(Writer::program);
    const uint8_t* p = static_cast<const uint8_t*>(src);
    if (plain_block(seg, off, n)) {
        // The single copy bypasses write_physical, so this branch must call the watch and mark the
        // pages itself. The watch gets one call for the whole block, before the copy; the loop
        // below leads to one call per byte.
        if (st().write_watch) st().write_watch(linear(seg, off), n, Writer::program);
        std::memcpy(st().image.data() + linear(seg, off), p, n);
        mark_dirty(linear(seg, off), n);
        return;
    }
    for (uint16_t i = 0; i < n; ++i) set_mem8(seg, (uint16_t)(off + i), p[i]);
}

// The vector table and the BIOS data area: no interrupt handler lives below.
static const uint32_t NO_HANDLER_BELOW = 0x500;

// Of the caller's flags only the FLAGS_LOADED bits get through. 0x0202 then sets the interrupt
// flag (bit 9) and bit 1, which always reads as one on x86.
static void enter_flags(Registers& r) { r.flags = (uint16_t)((r.flags & FLAGS_LOADED) | 0x0202); }

void call_interrupt(uint8_t number, Registers& r) {
    // Copied before enter_flags changes r, so that the recording shows the registers as the caller
    // passed them.
    const Registers in = r;
    if (machine_recording) record_call_before();
    enter_flags(r);
    State& s = st();
    Front& f = s.front;
    // The front is asked first, and if it returns true the vector is not looked at. Otherwise the
    // vector is read from memory on each call, so a program that rewrites the table takes effect
    // at once.
    if (!f.interrupt || !f.interrupt(number, r)) {
        const uint32_t lin = linear(get_vector(number));
        if (lin < NO_HANDLER_BELOW) {
            std::fprintf(stderr, "sim: INT %02Xh called through %04X:%04X, where no handler can be\n",
                         number, get_vector(number).seg, get_vector(number).off);
            end_program(EXIT_NO_HANDLER);
        }
        State::VectorHandler& v = s.vector_handlers[number];
        // The lookup is cached per interrupt number and holds only while both the target address
        // and the handler generation are unchanged. A null result is cached too, so an address
        // without a handler acts as a bare IRET without a new search.
        if (v.generation != s.handler_generation || v.lin != lin) {
            v.lin = lin;
            v.generation = s.handler_generation;
            v.handler = handler_at(lin);
        }
        // The pointer is passed by value: a nested call to the same interrupt may replace
        // v.handler while this handler is still running.
        run_handler(v.handler, r);
    }
    if (machine_recording) record_call(RECORD_INT, number, far_ptr(0, 0), in, r);
}

void call_far_entry(Registers& r, FarPtr entry) {
    const Registers in = r;
    if (machine_recording) record_call_before();
    enter_flags(r);
    Front& f = st().front;
    // Unlike call_interrupt, this path has no cache and no low-address check; an entry without a
    // handler just returns.
    if (!f.far_call || !f.far_call(entry, r)) run_at(entry, r);
    if (machine_recording) record_call(RECORD_FAR, 0, entry, in, r);
}

void halt_machine() {
    // The simulated processor stops: the program's run ends there.
    end_program(EXIT_HALTED);
}

void interrupts_off() { st().interrupt_flag = false; }
void interrupts_on() { st().interrupt_flag = true; }

FarPtr transfer_buffer() {
    // 512 bytes right after the current program's PSP; on a PC without a
    // current program (a test that laid out memory by hand), a fixed place
    // in conventional memory.
    uint16_t psp = st().dos.current_psp;
    // 0x10 paragraphs are the 256 bytes of the PSP, so with a PSP at segment 0x1000 the buffer
    // starts at 1010:0000.
    return psp ? far_ptr((uint16_t)(psp + 0x10), 0) : far_ptr(0x7F00, 0);
}

void release_tail_code() {}

namespace sim {

// Maps a group to its index in the code arrays. The four groups named here get 0 to 3, and
// whatever else is passed shares slot 4.
static int code_slot(CodeGroup group) {
    return group == CODE_SECTIONS ? 0 : group == CODE_VIEWERS ? 1 : group == CODE_PLAN ? 2 : group == CODE_CAPTURE ? 3 : 4;
}

// The answer stays in force for later hold_code calls until it is set again; CODE_READY lets the
// group load once more.
void refuse_code(CodeGroup group, CodeLoad why) { st().code_answer[code_slot(group)] = why; }
CodeHolds code_holds(CodeGroup group) { return st().code_holds[code_slot(group)]; }
void set_code_block_paragraphs(uint16_t paragraphs) { st().code_block_paras = paragraphs; }

}  // namespace sim

// The group's code memory, loaded with zeros where the code was not: a
// hold, or a call into code nobody held, loads the code on DOS.
static std::vector<uint8_t>& loaded_memory(CodeGroup group) {
    State& s = st();
    const int i = code_slot(group);
    if (!s.code_loaded[i]) {
        s.code_loaded[i] = true;
        // Each load starts from zeros, so what was written during an earlier load is gone. The
        // size is asked for anew each time.
        s.code_memory[i].assign(code_memory_bytes(group), 0);
    }
    return s.code_memory[i];
}

CodeLoad hold_code(CodeGroup group) {
    State& s = st();
    const int i = code_slot(group);
    CodeHolds& h = s.code_holds[i];
    // A refused hold raises only the refused count and loads nothing, so it must not be paired
    // with release_code.
    if (s.code_answer[i] != CODE_READY) {
        ++h.refused;
        return s.code_answer[i];
    }
    loaded_memory(group);
    ++h.held;
    ++h.granted;
    return CODE_READY;
}

void release_code(CodeGroup group) {
    State& s = st();
    const int i = code_slot(group);
    // After two holds the first release leaves the code loaded and the second unloads it.
    // Unloading only clears the flag; the next use refills the memory with zeros.
    if (--s.code_holds[i].held <= 0) s.code_loaded[i] = false;
}

// Bytes past the group's memory read as zeros and are not written, as on DOS.
void code_memory_read(CodeGroup group, uint16_t offset, void* dst, uint16_t n) {
    const std::vector<uint8_t>& m = loaded_memory(group);
    // The test covers the whole request: with 100 bytes of memory, reading 20 from offset 90 gives
    // 20 zeros, not 10 bytes of data and 10 zeros.
    if ((size_t)offset + n > m.size()) {
        std::memset(dst, 0, n);
        return;
    }
    std::memcpy(dst, m.data() + offset, n);
}

void code_memory_write(CodeGroup group, uint16_t offset, const void* src, uint16_t n) {
    std::vector<uint8_t>& m = loaded_memory(group);
    // A write that runs past the end is dropped whole, including the part that would have fitted.
    if ((size_t)offset + n > m.size()) return;
    std::memcpy(m.data() + offset, src, n);
}
uint16_t code_block_paragraphs() { return st().code_block_paras; }

bool memory_held(uint32_t physical) {
    const Front& f = st().front;
    // With no front callback installed, every address counts as held.
    return !f.memory_held || f.memory_held(physical);
}
