#include "viewer/help_viewer.h"
#include "ui/screen_mode.h"
#include "dosaccess/machine/machine.h"
#include "dosaccess/services.h"
#include "base/exit_codes.h"
#include "base/run_config.h"
#include "report/format.h"
#include "report/screen_array.h"
#include "console/console.h"
#include "ui/pager.h"
#include "dosaccess/dos_file.h"

namespace {

const uint16_t PAGE_SLOTS = 3;
const uint16_t MAX_PAGE_LINES = 50;
// The file is read a transfer buffer at a time in any case, so a larger
// buffer would only hold more of the same reads.
const uint16_t TEXT_BUFFER_BYTES = TRANSFER_SIZE;
const uint16_t LINE_BYTES = sizeof(Text79);
const uint8_t END_OF_TEXT = 0x1A;       // Ctrl-Z: the end of a DOS text file
// The viewer reads at most the first megabyte of a file (the help text is
// some 17 KB): a DOS whose reads say bytes came for ever, or a device in
// the file's place, then ends the text there instead of never.
const uint32_t TEXT_MOST_BYTES = 0x100000;

// A text file read line by line through the one text buffer. Only one file
// is read at a time: count_lines reads its file to the end before the
// viewer reads its own, and every reload rewinds, which empties the buffer.
struct TextFile {
    uint16_t handle;
    uint16_t fill;        // bytes in the buffer
    uint16_t pos;         // next byte to take
    bool dos_end;         // DOS has no more bytes
    uint32_t taken;       // bytes read from DOS since the start of the file
};

char text_buffer[TEXT_BUFFER_BYTES];
// Pages first .. last of the file, rows lines a slot, Text79 records one
// after the other in a memory block taken from DOS while the viewer is
// open (up to 12000 bytes the rest of the program does not need).
uint16_t slots_segment;

bool text_open(TextFile& f, const Text255& path) {
    if (!file_open_read(path, f.handle)) return false;
    f.fill = 0;
    f.pos = 0;
    f.dos_end = false;
    f.taken = 0;
    return true;
}

void text_close(TextFile& f) { file_close(f.handle); }

void text_rewind(TextFile& f) {
    file_rewind(f.handle);
    f.fill = 0;
    f.pos = 0;
    f.dos_end = false;
    f.taken = 0;
}

// Refills the buffer, one transfer buffer at a time. A read error counts
// as the end of the file.
void fill_buffer(TextFile& f) {
    f.fill = 0;
    f.pos = 0;
    while (!f.dos_end && f.fill < TEXT_BUFFER_BYTES) {
        uint16_t want = (uint16_t)(TEXT_BUFFER_BYTES - f.fill);
        if (want > TRANSFER_SIZE) want = TRANSFER_SIZE;
        if (want > TEXT_MOST_BYTES - f.taken) want = (uint16_t)(TEXT_MOST_BYTES - f.taken);
        uint16_t got = want ? file_read(f.handle, text_buffer + f.fill, want) : 0;
        f.fill = (uint16_t)(f.fill + got);
        f.taken += got;
        if (got < want || f.taken >= TEXT_MOST_BYTES) f.dos_end = true;
    }
}

// The next byte without taking it; -1 at the end of the text.
int16_t next_byte(TextFile& f) {
    if (f.pos == f.fill) {
        if (f.dos_end) return -1;
        fill_buffer(f);
        if (f.fill == 0) return -1;
    }
    uint8_t b = (uint8_t)text_buffer[f.pos];
    return b == END_OF_TEXT ? -1 : b;
}

bool text_end(TextFile& f) { return next_byte(f) < 0; }

// One line without its end (CR LF, or a lone CR or LF), cut to 79
// characters; an empty line at the end of the file.
Text79 read_line(TextFile& f) {
    Text79 line;
    for (;;) {
        int16_t b = next_byte(f);
        if (b < 0) break;
        ++f.pos;
        if (b == '\r') {
            if (next_byte(f) == '\n') ++f.pos;
            break;
        }
        if (b == '\n') break;
        line.append((char)b);
    }
    return line;
}

[[noreturn]] void help_file_missing(const Text255& path) {
    // The text mode the program found, as Exit leaves it, then the message.
    whole_screen();
    restore_start_mode();
    text_background(BLACK);
    text_colour(LIGHT_GREY);
    write_text("Error : file ");
    write_text(path);
    write_text(" not found.");
    new_line();
    // The title screen hid the cursor; the DOS prompt gets it back.
    show_cursor();
    set_break_checking(true);
    screen_array_release();
    sync_cursor();
    dos_exit(EXIT_HELP_MISSING);
}

struct HelpState {
    uint16_t pages;   // lines div rows + 1
    uint16_t page;    // the page shown, from 1
    uint16_t first;   // the first and last page held
    uint16_t last;
    uint16_t rows;    // lines a page
};

uint16_t slot_offset(const HelpState& s, uint16_t slot, uint16_t line) {
    return (uint16_t)(((uint32_t)slot * s.rows + line) * LINE_BYTES);
}

// Rereads the file so that the page before the one shown lands in the
// first slot: one step either way then needs no reading.
void reload(TextFile& f, HelpState& s) {
    s.first = s.page > 1 ? (uint16_t)(s.page - 1) : 1;
    text_rewind(f);
    uint32_t skip = (uint32_t)(s.first - 1) * s.rows;
    for (uint32_t i = 0; i < skip; ++i) read_line(f);
    uint16_t slot = 0;
    while (slot < PAGE_SLOTS && (uint32_t)s.first + slot <= s.pages) {
        for (uint16_t i = 0; i < s.rows; ++i) {
            const Text79 line = read_line(f);
            poke_block(slots_segment, slot_offset(s, slot, i), &line, LINE_BYTES);
        }
        ++slot;
    }
    s.last = (uint16_t)(s.first + slot - 1);
}

void draw_help_page(const Text255& path, const HelpState& s) {
    clear_screen();
    goto_xy(1, 1);
    text_background(LIGHT_GREY);
    text_colour(RED);
    clear_eol();
    Text255 title = path;
    title += "      PgUp PgDn Home End Esc=quit        Page: ";
    title += dec_text(s.page);
    title += " of ";
    title += dec_text(s.pages);
    // The title keeps to its row, however long the path is.
    title.truncate(80);
    write_text(title);
    text_background(BLACK);
    text_colour(LIGHT_GREY);
    const uint16_t slot = (uint16_t)(s.page - s.first);
    for (uint16_t i = 0; i < s.rows; ++i) {
        // Fast paging does not wait for whole pages. Keys from a file are
        // not typed ahead of the screen, so every page they reach is drawn.
        if (!keys_redirected() && key_waiting()) break;
        Text79 line;
        peek_block(slots_segment, slot_offset(s, slot, i), &line, LINE_BYTES);
        goto_xy(1, (uint8_t)(i + 2));
        write_text(line);
    }
}

// Reads keys until Esc (false) or an extended key, and moves by it.
// Returns whether the viewer goes on.
bool help_key(HelpState& s, bool& need_reload) {
    uint8_t key;
    do {
        key = read_key();
        if (key == KEY_ESC) return false;
    } while (key != 0);
    switch (read_key()) {
    case SCAN_PGDN:
    case SCAN_DOWN:
        if (s.page < s.pages) {
            ++s.page;
            need_reload = s.page > s.last;
        }
        break;
    case SCAN_PGUP:
    case SCAN_UP:
        if (s.page > 1) {
            --s.page;
            need_reload = s.page < s.first;
        }
        break;
    case SCAN_END:
        s.page = s.pages;
        need_reload = s.pages > s.last;
        break;
    case SCAN_HOME:
        s.page = 1;
        need_reload = s.first > 1;
        break;
    default:
        break;  // only redraws the page
    }
    return true;
}

}  // namespace

uint32_t count_lines(const Text255& path) {
    TextFile f;
    if (!text_open(f, path)) return 0;
    uint32_t n = 0;
    while (!text_end(f)) {
        read_line(f);
        ++n;
    }
    text_close(f);
    return n;
}

void help_viewer(const Text255& path, uint16_t rows) {
    TextFile f;
    if (!text_open(f, path)) help_file_missing(path);
    HelpState s;
    s.rows = rows < 1 ? 1 : rows > MAX_PAGE_LINES ? MAX_PAGE_LINES : rows;
    // Without the memory for its pages the viewer does not open: a beep,
    // and the pager stays as it was.
    const uint32_t slot_bytes = (uint32_t)PAGE_SLOTS * s.rows * LINE_BYTES;
    slots_segment = dos_allocate((uint16_t)((slot_bytes + 15) / 16));
    if (slots_segment == 0) {
        text_close(f);
        beep();
        return;
    }
    uint32_t pages = count_lines(path) / s.rows + 1;
    s.pages = pages > 0xFFFF ? 0xFFFF : (uint16_t)pages;
    s.page = 1;
    s.first = 1;
    s.last = 0;
    bool need_reload = true;
    do {
        if (need_reload) {
            need_reload = false;
            reload(f, s);
        }
        draw_help_page(path, s);
    } while (help_key(s, need_reload));
    clear_screen();
    text_close(f);
    dos_free(slots_segment);
    slots_segment = 0;
}

void show_help() { help_viewer(help_file_path(), (uint16_t)(run_config.screen_lines - 3)); }
