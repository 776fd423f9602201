/*
 * Carries a report run from the menu to its destination and back, and holds two of the ways out of
 * the program. start_output runs the menu, opens the channel and prepares the screen; print_report
 * then writes the finished report slots as pages and ends in close_output, which also reports
 * write errors. The flag to_screen tells whether the report stays on the screen, and
 * exit_requested makes close_output give back the screen mode found at the start.
 */
#include "ui/output.h"
#include "dosaccess/services.h"
#include "base/exit_codes.h"
#include "base/version.h"
#include "base/run_config.h"
#include "ui/screen_mode.h"
#include "report/format.h"
#include "report/screen_array.h"
#include "console/console.h"
#include "ui/furniture.h"
#include "ui/menu.h"
#include "console/out_channel.h"
#include "ui/pager.h"
#include "ui/prompts.h"

bool to_screen;
bool exit_requested;

namespace {

const uint16_t LINES_PER_PAGE = 55;

void write_form_feed_line() {
    channel_form_feed();
    channel_end_line();
}

// Asks until the printer is ready or the user gives up; true when it is
// ready.
bool printer_ready() {
    // Starting with R lets the first test reach the printer; if it is ready, no question is asked
    // and the result is true.
    char answer = 'R';
    while (printer_not_ready() && answer == 'R') {
        do {
            // On the status row, whatever the screen's height, cleared of
            // the prompt that stood there.
            goto_xy(1, (uint8_t)geometry.status_row);
            text_colour(LIGHT_RED);
            clear_eol();
            beep();
            write_text(" Printer not ready - Abort or Retry ? ");
            uint8_t key = read_key();
            if (key == 0) {
                read_key();  // an extended key answers neither
                // Zero is neither A nor R, so the question is put again.
                answer = 0;
            } else {
                answer = upper_char((char)key);
            }
        } while (answer != 'A' && answer != 'R');
        text_background(BLACK);
        text_colour(WHITE);
    }
    // R is still in place when the printer became ready; A ended the loop with the printer not
    // ready.
    return answer == 'R';
}

[[noreturn]] void cannot_open() {
    // The text mode the program found, as Exit leaves it, then the message.
    whole_screen();
    restore_start_mode();
    show_cursor();
    text_background(BLACK);
    text_colour(WHITE);
    write_line("Error => Check disk, listfile cannot be opened");
    text_colour(LIGHT_GREY);
    // DOS's Ctrl-Break setting outlives the program: give it back as the
    // normal Exit does.
    set_break_checking(true);
    screen_array_release();
    sync_cursor();
    dos_exit(EXIT_LIST_FILE);
}

void write_date_line(const Date& d, uint16_t page) {
    Text79 line = "Date : ";
    line += dec_text(d.year);
    line += "-";
    line += dec_2(d.month);
    line += "-";
    line += dec_2(d.day);
    // With a four-digit year and two-digit month and day the date part is 17 characters, so 53
    // spaces put the page label in column 71.
    line += spaces(53);
    line += "Page : ";
    line += dec_text(page);
    channel_write_line(line);
}

void write_pc_info_line() {
    // Centres the label on 80 columns: 20 characters get 30 spaces before them.
    Text79 line = spaces((int16_t)((80 - pc_info.length()) / 2));
    line += pc_info;
    channel_write_line(line);
}

}  // namespace

void start_output() {
    hide_cursor();
    option_menu();
    // Must follow the menu, which settles the destination and the list file name.
    open_output(list_file_name, sel.output_dest);
    whole_screen();
    clear_screen();
    draw_title_line();
    // The channel is checked as well as the choice, because an abort at the printer question opens
    // the screen instead.
    if (sel.output_dest == OUTPUT_PRINTER && channel_kind() == OUTPUT_PRINTER) {
        write_text("Printing...");
        new_line();
    }
    if (sel.output_dest == OUTPUT_FILE) {
        write_text("Dumping to file ");
        write_text(list_file_name);
        new_line();
    }
    if (to_screen) {
        goto_xy(1, 2);
        if (sel.sel_ram_details) draw_column_header();
    }
    text_colour(LIGHT_GREY);
}

void open_output(const Text<12>& list_file, OutputDest output_dest) {
    // The screen is the fallback: these two values stand when the user gives up on the printer,
    // and the report is then shown rather than printed.
    to_screen = true;
    OutputDest kind = OUTPUT_SCREEN;
    if (output_dest == OUTPUT_PRINTER) {
        new_line();
        if (printer_ready()) {
            to_screen = false;
            kind = OUTPUT_PRINTER;
        }
    } else if (output_dest == OUTPUT_FILE) {
        to_screen = false;
        kind = OUTPUT_FILE;
    }
    // Room for the 12 characters list_file can hold and the closing zero.
    char name[13];
    uint16_t n = list_file.length();
    for (uint16_t i = 0; i < n; ++i) name[i] = list_file.ch[i];
    name[n] = 0;
    if (!channel_open(kind, name)) cannot_open();
}

void write_banner() {
    Text79 line = spaces(19);
    line += "O R V A N T I S";
    line.pad_to(19 + 39);
    line += PROGRAM_VERSION;
    channel_write_line(line);
    channel_end_line();
}

void print_report() {
    Date d = today();
    // Any value above the page limit works here: the first report line then starts page 1 with its
    // heading.
    uint16_t line = 99;
    uint16_t page = 1;
    for (int16_t k = 1; k <= report_lines; ++k) {
        ++line;
        // Report lines on a page count from 0 to 54; the 56th raises the count to 55 and opens the
        // next page. Heading lines are not counted.
        if (line > LINES_PER_PAGE - 1) {
            // A form feed ends the page before, so page 1 has none; it gets the PC info label
            // instead, if one was entered.
            if (page > 1)
                write_form_feed_line();
            else if (!pc_info.empty())
                write_pc_info_line();
            write_date_line(d, page);
            write_banner();
            if (sel.sel_ram_details) draw_column_header();
            ++page;
            line = 0;
        }
        channel_write_line(read_slot(k));
    }
    channel_end_line();
    Text79 end = spaces(33);
    end += "<END-OF-DATA>";
    channel_write_line(end);
    write_form_feed_line();
    geometry.page_rows = (int16_t)(run_config.screen_lines - 6);
    // With the flag off, close_output clears the screen but keeps the current text mode, as the
    // program goes on.
    exit_requested = false;
    close_output(true);
}

void close_output(bool close) {
    // Closing comes before the error is asked for, since the close itself can fail and set it.
    if (close) channel_close();
    // The message and the key prompt go to rows of the whole screen,
    // whatever window the report left.
    whole_screen();
    if (channel_take_error()) {
        beep();
        goto_xy(1, 8);
        text_background(LIGHT_GREY);
        text_colour(RED);
        clear_eol();
        write_text("Error during write operation");
        press_any_key((uint8_t)geometry.status_row);
    }
    whole_screen();
    clear_screen();
    if (exit_requested) {
        show_cursor();
        restore_start_mode();
        text_background(BLACK);
        text_colour(LIGHT_GREY);
        set_break_checking(true);
    }
}

void exit_program() {
    // The start mode and the Ctrl-Break setting come back only if exit_requested is already true
    // at this call.
    close_output(false);
    screen_array_release();
    sync_cursor();
    dos_exit(EXIT_NORMAL);
}
