/*
 * Draws the fixed parts of the screen around a report and picks the colours of its lines. The
 * title, footer and free memory routines address absolute rows, so they need the whole screen as
 * window; draw_free_memory() continues the row that draw_footer() started and ends by setting the
 * page window. Line colours come from the first characters of a line, which occurs_in() looks up
 * in keyword lists.
 */
#include "ui/furniture.h"
#include "dosaccess/services.h"
#include "base/run_config.h"
#include "base/version.h"
#include "memmap/memmap.h"
#include "report/format.h"
#include "console/console.h"
#include "ui/help_file.h"
#include "console/out_channel.h"
#include "ui/pager.h"

namespace {

const char section_titles[] = "SYST-DRIV-OPER-SCRE-DEVI-ADAP-OTHE-INTE-MULT-ALTE-RESI-COUN-EXTE-DISK-HARD";
const char error_title[] = "ERRO";
// Keys of four characters run together without separators; the blank after "Dos" belongs to that
// key.
const char sub_headings[] = "ConvExpaExteDos EquiKeybMousMiscConfEnviEGA/Disk1:st2:ndVideCharNetw";

// A keyword list and the characters that occur in it: a piece whose first
// character is not among them occurs nowhere in the list, which settles
// most report lines (they start with a digit or a blank) at once.
struct KeywordList {
    const char* text;
    bool ready;
    uint8_t present[32];   // bit c: character c occurs in the text
};

KeywordList title_keys = {section_titles, false, {}};
KeywordList error_keys = {error_title, false, {}};
KeywordList sub_heading_keys = {sub_headings, false, {}};

// Plain substring search of the piece in the list: a match may straddle
// two keys of the list. An empty piece occurs everywhere.
template <uint16_t N>
bool occurs_in(KeywordList& list, const Text<N>& piece) {
    const uint16_t n = piece.length();
    if (n == 0) return true;
    // The map is filled at the first search of a list: 'D' is 68, so it sets bit 4 of byte 8.
    if (!list.ready) {
        for (const char* c = list.text; *c != 0; ++c)
            list.present[(uint8_t)*c >> 3] = (uint8_t)(list.present[(uint8_t)*c >> 3] | (1u << ((uint8_t)*c & 7)));
        list.ready = true;
    }
    const uint8_t first = (uint8_t)piece.ch[0];
    if ((list.present[first >> 3] & (1u << (first & 7))) == 0) return false;
    const char* text = list.text;
    for (uint16_t i = 0; text[i] != 0; ++i) {
        if (text[i] != piece.ch[0]) continue;
        // The first character has matched already. The test for the closing zero stops a piece
        // that would run past the end of the list.
        uint16_t j = 1;
        while (j < n && text[i + j] != 0 && text[i + j] == piece.ch[j]) ++j;
        if (j == n) return true;
    }
    return false;
}

// The halves are 55 and at most 24 characters wide, 79 together, so a header line fits an
// 80-column row.
const char* const header_lines[3][2] = {
    {"MCB  PSP  SIZE FREE HANDLE TABLE   ENV. ENV. TERMINATE ", "CTRL-BRK  CRITICAL  PA-"},
    {"SEGM SEGM PARA SEGM ADDRESS   SIZE SEGM USED ADDRESS   ", "ADDRESS   ERR. EXIT RENT"},
    {"---- ---- ---- ---- --------- ---- ---- ---- --------- ", "--------- --------- ----"},
};

}  // namespace

void write_key_arrows() {
    write_text("Keys : ");
    write_char((char)24);
    write_char(' ');
    write_char((char)25);
}

void draw_title_line() {
    goto_xy(1, 1);
    text_background(LIGHT_GREY);
    text_colour(RED);
    clear_eol();
    Text<48> title = " ORVANTIS";
    // Nine characters are padded to 36, so the version starts in column 37.
    title.pad_to(36);
    title += PROGRAM_VERSION;
    write_text(title);
    new_line();
    text_background(BLACK);
    text_colour(WHITE);
    if (run_config.debug_mode) {
        write_text(" *** DEBUG MODE ***");
        new_line();
    }
}

void draw_column_header() {
    text_colour(YELLOW);
    for (int i = 0; i < 3; ++i) {
        channel_write(header_lines[i][0]);
        channel_write(header_lines[i][1]);
        channel_end_line();
    }
    text_colour(WHITE);
}

void draw_footer() {
    goto_xy(1, (uint8_t)geometry.status_row);
    text_background(LIGHT_GREY);
    clear_eol();
    text_colour(RED);
    write_text("DOS reports : ");
    write_number(conventional_kb());
    write_text(" KB ");
    if (report_loading) {
        text_colour(RED | BLINK);
        write_text("  Loading ");
    }
    text_background(BLACK);
    goto_xy(1, (uint8_t)geometry.key_row);
    clear_eol();
    text_colour(YELLOW);
    write_key_arrows();
    write_text(" Home End PgUp PgDn ");
    if (lines_selectable()) write_text("Enter=Memory ");
    write_text("Esc=Exit ");
    help_available = help_file_present();
    if (help_available) write_text("F1=Hlp ");
    write_text("F2=ASC F3=SFT");
}

void draw_free_memory() {
    // "DOS reports : " takes 14 columns, a three-digit figure 3 and " KB " 4, so the next free
    // column is 22. "  Loading " was written there too and is covered now.
    goto_xy(22, (uint8_t)geometry.status_row);
    text_background(LIGHT_GREY);
    text_colour(RED);
    write_text("  Free memory : ");
    write_number(16u * (own_paragraphs + unallocated_paragraphs));
    write_text(" Bytes");
    write_char(' ');
    clear_eol();
    text_colour(RED);
    write_text(" Not allocated : ");
    write_number(16u * unallocated_paragraphs);
    write_text(" Bytes");
    text_background(BLACK);
    set_page_window();
}

void set_page_window() {
    window(1, sel.sel_ram_details ? 5 : 2, 80, (uint8_t)geometry.page_bottom);
}

bool lines_selectable() {
    // drivers_alone stands for the drivers section here: derive_selections() keeps
    // sel_device_drivers only together with RAM details, and those already answer true.
    return sel.sel_ram_details || sel.sel_adapter_segment || sel.drivers_alone || sel.sel_system_info ||
           sel.sel_drive_info || sel.sel_screen_info || sel.sel_country_info;
}

// The first list that matches decides. The sub-heading test needs a third character: without the
// length check a line of one or two characters would give an empty piece, which occurs in every
// list.
void line_colour(const Text79& line) {
    const Text<4> head = line.range1<4>(1, 4);
    if (occurs_in(title_keys, head))
        text_colour(YELLOW);
    else if (occurs_in(error_keys, head))
        text_colour(LIGHT_RED | BLINK);
    else if (line.length() > 2 && occurs_in(sub_heading_keys, line.range1<4>(3, 6)))
        text_colour(LIGHT_RED);
    else
        text_colour(LIGHT_GREY);
}

void draw_report_line(const Text79& line) {
    uint16_t p = line.find1("PSP");
    if (p != 0) {
        text_colour(WHITE);
        // find1() counts from 1, so p + 2 is the length up to and including "PSP": with p = 6,
        // eight characters are white and the rest starts at index 8.
        write_chars(line.ch, (uint16_t)(p + 2));
        text_colour(LIGHT_RED);
        write_chars(line.ch + p + 2, (uint16_t)(line.length() - (p + 2)));
        text_colour(LIGHT_GREY);
        return;
    }
    line_colour(line);
    write_text(line);
}
