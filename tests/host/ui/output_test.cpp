/*
 * Checks where a finished report goes: to the list file, to the printer, or to the screen when
 * printing is given up. open_output() has to come before print_report(), and report_lines must
 * hold the number of emitted lines by then. The expected files are put together from small pieces
 * for the date line, banner, column header, body lines and end mark, and compared byte for byte.
 * Other tests make the disk or printer fail, or end the program, and check the message, the exit
 * code and the screen mode left behind. As in the menu tests, -1 means the code came to its end
 * and 4 that it wanted a key when none was left.
 */
#include "ui_fixture.h"

#include "dosaccess/services.h"
#include "frame/program.h"
#include "ui/screen_mode.h"

namespace {

using uitest::attr;

const std::string CRLF = "\r\n";
const std::string FORM_FEED_LINE = "\f\r\n";
const std::string HEADER =
    "MCB  PSP  SIZE FREE HANDLE TABLE   ENV. ENV. TERMINATE CTRL-BRK  CRITICAL  PA-\r\n"
    "SEGM SEGM PARA SEGM ADDRESS   SIZE SEGM USED ADDRESS   ADDRESS   ERR. EXIT RENT\r\n"
    "---- ---- ---- ---- --------- ---- ---- ---- --------- --------- --------- ----\r\n";

// The date is fixed, so it must agree with the simulated clock. 17 characters, 53 blanks and "Page
// : " put the page number at column 78.
std::string date_line(int page) {
    return "Date : 1994-06-15" + std::string(53, ' ') + "Page : " + std::to_string(page) + CRLF;
}
// The spaced name is 15 characters long, so 39 - 15 = 24 blanks follow it and the version starts
// at column 59, whatever the name. The second line end makes the empty line below the banner.
std::string banner() {
    return std::string(19, ' ') + "O R V A N T I S" + std::string(39 - 15, ' ') + "QUARN V6.00b" + CRLF + CRLF;
}
// The 13 characters of the mark are centred on 80 columns, rounded down to 33 blanks. A form feed
// comes after it, so the last page is put out as well.
const std::string END_OF_DATA = CRLF + std::string(33, ' ') + "<END-OF-DATA>" + CRLF + FORM_FEED_LINE;

std::vector<std::string> numbered(int n) {
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i) v.push_back("report line " + std::to_string(i));
    return v;
}
// Both ends are included, and the numbers match numbered(), which counts from 1: lines_of(56, 56)
// is the one line of a second page.
std::string lines_of(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "report line " + std::to_string(i) + CRLF;
    return s;
}

class Output : public uitest::UiTest {
protected:
    // The report of n lines printed to the list file or the printer.
    int print(int n, OutputDest dest, const std::string& keys = "") {
        return run(keys, [=] {
            sel.output_dest = dest;
            if (dest == OUTPUT_FILE) list_file_name = "QUARN.LST";
            open_output(list_file_name, dest);
            emit_lines(numbered(n));
            // screen_ix stands at the number of lines just emitted; taken before emit_lines() it
            // would give a report without these lines.
            report_lines = screen_ix;
            print_report();
        });
    }
};

TEST_F(Output, ListFilePages) {
    struct Case {
        const char* name;
        int lines;
        bool ram_details;
        std::string info;
        std::string file;
    } cases[] = {
        {"55 lines make one page", 55, false, "", date_line(1) + banner() + lines_of(1, 55) + END_OF_DATA},
        {"56 lines make two pages", 56, false, "",
         date_line(1) + banner() + lines_of(1, 55) + FORM_FEED_LINE + date_line(2) + banner() + lines_of(56, 56) +
             END_OF_DATA},
        {"PC info centred, column header with RAM details", 56, true, "12345678901234567890",
         std::string(30, ' ') + "12345678901234567890" + CRLF + date_line(1) + banner() + HEADER + lines_of(1, 55) +
             FORM_FEED_LINE + date_line(2) + banner() + HEADER + lines_of(56, 56) + END_OF_DATA},
        {"an odd PC info length rounds the blanks down", 1, false, "abc",
         std::string(38, ' ') + "abc" + CRLF + date_line(1) + banner() + lines_of(1, 1) + END_OF_DATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCase fresh(*this);
        sel.sel_ram_details = c.ram_details;
        pc_info = c.info.c_str();
        // Starts from the height used without RAM details, so the 19 expected below shows that
        // printing set it back.
        geometry.page_rows = 22;
        EXPECT_EQ(print(c.lines, OUTPUT_FILE), -1);
        EXPECT_EQ(file("QUARN.LST"), c.file);
        EXPECT_EQ(geometry.page_rows, 19);
        // print_report() closes the output itself; the test does not do it.
        EXPECT_FALSE(channel_is_open());
        EXPECT_EQ(sim::beep_count(), 0u);
    }
}

// An empty line is written as a bare line end, without blanks, and is not dropped.
TEST_F(Output, EmptyReportLinesAreEmptyLines) {
    run("", [] {
        sel.output_dest = OUTPUT_FILE;
        list_file_name = "EMPTY.LST";
        open_output(list_file_name, OUTPUT_FILE);
        emit_lines({"a", "", "b"});
        report_lines = screen_ix;
        print_report();
    });
    EXPECT_EQ(file("EMPTY.LST"), date_line(1) + banner() + "a\r\n\r\nb\r\n" + END_OF_DATA);
}

// Bytes a line took from memory reach the file as blanks: only CR, LF and
// the form feed of a new page are control characters there.
TEST_F(Output, ListFilesHoldNoControlCharacters) {
    run("", [] {
        sel.output_dest = OUTPUT_FILE;
        list_file_name = "CTRL.LST";
        open_output(list_file_name, OUTPUT_FILE);
        // The length 17 is given because the text holds zero bytes, which would end it after
        // "HIMEM". Each control byte, 0x7F included, becomes one blank, so columns keep their
        // places, while 0xB0 above that range is kept.
        out_line.assign("HIMEM\0\0\0|\x07\x1B\x7F\r\n\f|\xB0", 17);
        emit_line();
        report_lines = screen_ix;
        print_report();
    });
    EXPECT_EQ(file("CTRL.LST"), date_line(1) + banner() + "HIMEM   |      |\xB0\r\n" + END_OF_DATA);
}

TEST_F(Output, WriteErrorIsReportedAndNothingIsWritten) {
    sim::set_disk_full(true);
    // No keys are given, so the error screen is still up when the script ends and its rows can be
    // read.
    EXPECT_EQ(print(10, OUTPUT_FILE), 4);  // waits at the key prompt
    EXPECT_EQ(file("QUARN.LST"), "");
    EXPECT_EQ(text(8, 1, 28), "Error during write operation");
    EXPECT_EQ(cell_attr(1, 8), attr(4, 7));
    EXPECT_EQ(cell_attr(80, 8), attr(4, 7));
    EXPECT_EQ(text(24, 1, 20), " Press any key . . .");
    EXPECT_EQ(cell_attr(1, 24), attr(4, 7));
    EXPECT_EQ(sim::beep_count(), 1u);
}

TEST_F(Output, WriteErrorOnAFullDiskMidwayIsReportedOnce) {
    // The first 100 bytes fit and later writes fail. Many more lines follow, yet one beep is
    // expected, so the report is given up at the first error.
    sim::set_disk_free(100);
    EXPECT_EQ(print(60, OUTPUT_FILE, "x"), -1);
    EXPECT_EQ(file("QUARN.LST").size(), 100u);
    EXPECT_EQ(sim::beep_count(), 1u);
    // The key was taken; the screen is cleared for the next cycle.
    EXPECT_EQ(screen.all_text(), std::string(24, '\n'));
    // The error has been used up and cannot be reported again for the next output.
    EXPECT_FALSE(channel_take_error());
}

TEST_F(Output, ListFileThatCannotBeCreatedEndsWithCode6) {
    sim::set_current_folder("");
    // open_output() ends the program here, so the lines after it in print() do not run.
    EXPECT_EQ(print(1, OUTPUT_FILE), EXIT_LIST_FILE);
    EXPECT_EQ(text(1, 1, 46), "Error => Check disk, listfile cannot be opened");
    EXPECT_EQ(cell_attr(1, 1), attr(15));
}

// Started in 25 rows and shown in 50: the error exit sets the start mode
// back, as Exit does, and then shows its message.
TEST_F(Output, ListFileErrorExitRestoresTheStartMode) {
    sim::set_command_tail(sim::basic_machine().quarn_psp, " /50");
    sim::set_current_folder("");
    // Off beforehand, so that finding it on afterwards shows that the exit path set it.
    sim::dos().ctrl_break = false;
    int code = run("", [] {
        set_screen_mode();
        hide_cursor();
        sel.output_dest = OUTPUT_FILE;
        list_file_name = "QUARN.LST";
        open_output(list_file_name, OUTPUT_FILE);
    });
    EXPECT_EQ(code, EXIT_LIST_FILE);
    sim::Screen s = sim::screen();
    EXPECT_EQ(s.mode, 3);
    EXPECT_EQ(s.rows, 25);
    EXPECT_FALSE(s.cursor_hidden);
    EXPECT_EQ(s.text(1, 1, 46), "Error => Check disk, listfile cannot be opened");
    EXPECT_TRUE(sim::dos().ctrl_break);
}

// On 50 rows the prompt stands on the status row, over a cleared row.
TEST_F(Output, PrinterPromptOnTheStatusRowOf50Rows) {
    sim::set_command_tail(sim::basic_machine().quarn_psp, " /50");
    sim::set_printer_status(0x90 | 0x08);
    EXPECT_EQ(run("a", [] {
        set_screen_mode();
        // Leaves text at column 40 as the PC info question would. The prompt is 38 characters
        // long, so without clearing the row this text would remain behind it.
        goto_xy(40, (uint8_t)geometry.status_row);
        write_text(" PC info => MY PC");
        open_output(list_file_name, OUTPUT_PRINTER);
    }), -1);
    sim::Screen s = sim::screen();
    EXPECT_EQ(s.rows, 50);
    EXPECT_EQ(s.text(49, 1, 80), " Printer not ready - Abort or Retry ? " + std::string(42, ' '));
    // Row 24 is the status row on 25 rows; nothing may be written there now.
    EXPECT_EQ(s.text(24, 1, 38), std::string(38, ' '));
}

TEST_F(Output, PrinterReadyPrintsThePages) {
    EXPECT_EQ(print(2, OUTPUT_PRINTER), -1);
    // The printer gets the same bytes as a list file would.
    EXPECT_EQ(sim::printer_bytes(), date_line(1) + banner() + lines_of(1, 2) + END_OF_DATA);
    EXPECT_EQ(sim::beep_count(), 0u);
}

// Each prompt beeps once, so the beeps count the prompts. In "rqa" both "r" and "q" lead to
// another prompt and "a" ends it, which makes three.
TEST_F(Output, PrinterNotReady) {
    struct Case {
        const char* name;
        std::string keys;
        bool ready_after_first_prompt;
        size_t prompts;
        bool printed;
    } cases[] = {
        {"Abort sends the report to the screen", "a", false, 1, false},
        {"Retry asks again while the printer is not ready", "rqa", false, 3, false},
        {"Retry prints once the printer is ready", "R", true, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCase fresh(*this);
        sim::set_printer_status(0x90 | 0x08);  // I/O error
        // The beep comes with the prompt and before the key is read, so the printer is ready by
        // the time "R" is looked at.
        if (c.ready_after_first_prompt)
            sim::hooks().beep = [](const sim::Beep&) { sim::set_printer_status(0x90); };
        EXPECT_EQ(run(c.keys, [] { open_output(list_file_name, OUTPUT_PRINTER); }), -1);
        EXPECT_EQ(sim::beep_count(), c.prompts);
        EXPECT_EQ(text(24, 1, 38), " Printer not ready - Abort or Retry ? ");
        EXPECT_EQ(cell_attr(2, 24), attr(12));
        // Giving up printing changes two things that must agree: to_screen and the kind of the
        // open channel.
        EXPECT_EQ(to_screen, !c.printed);
        EXPECT_EQ(channel_kind(), c.printed ? OUTPUT_PRINTER : OUTPUT_SCREEN);
    }
}

// Runs the whole start from the menu: RAM details, printer, an empty PC info, then Abort at the
// prompt. The printer's start screen must leave no trace.
TEST_F(Output, AbortedPrintingShowsTheReportOnTheScreen) {
    sim::set_printer_status(0x90 | 0x20);  // out of paper
    EXPECT_EQ(run(keys().ch('r').ch('p').enter().ch('a'), [] { start_output(); }), -1);
    EXPECT_TRUE(to_screen);
    EXPECT_EQ(screen.all_text().find("Printing..."), std::string::npos);
    EXPECT_EQ(text(2, 1, 22), "MCB  PSP  SIZE FREE HA");   // the column header, as for the screen
    EXPECT_EQ(cell_attr(1, 2), attr(14));
}

TEST_F(Output, StartScreens) {
    struct Case {
        const char* name;
        std::string keys;
        std::string row2;
    } cases[] = {
        {"printer", keys().ch('r').ch('p').enter(), "Printing..."},
        {"file", keys().ch('r').ch('f').enter().enter(), "Dumping to file QUARN.LST"},
        {"screen with RAM details", "ro", "MCB  PSP  SIZE FREE HANDLE TABLE"},
        {"screen without RAM details", "io", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCase fresh(*this);
        EXPECT_EQ(run(c.keys, [] { start_output(); }), -1);
        EXPECT_EQ(text(1, 1, 9), " ORVANTIS");
        // One column more than the text is compared, so the row must go on with a blank; for an
        // empty row2 this checks column 1 alone.
        EXPECT_EQ(text(2, 1, (int)c.row2.size() + 1), c.row2 + " ");
        EXPECT_TRUE(screen.cursor_hidden);
    }
}

// The same restoring as after a list file error, but with a blank screen and no message.
TEST_F(Output, ExitRestoresTheStartModeAndEndsWith3) {
    sim::set_command_tail(sim::basic_machine().quarn_psp, " /50");
    sim::dos().ctrl_break = false;
    int code = run("", [] {
        set_screen_mode();
        hide_cursor();
        exit_requested = true;
        exit_program();
    });
    EXPECT_EQ(code, EXIT_NORMAL);
    sim::Screen s = sim::screen();
    EXPECT_EQ(s.mode, 3);
    EXPECT_EQ(s.rows, 25);
    EXPECT_FALSE(s.cursor_hidden);
    // Blank rows come out as nothing but their line breaks, so 25 empty rows give 24 of them.
    EXPECT_EQ(s.all_text(), std::string(24, '\n'));
    EXPECT_TRUE(sim::dos().ctrl_break);
}

}  // namespace
