#include "viewers_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dosaccess/services.h"
#include "frame/program.h"
#include "viewer/help_viewer.h"

namespace {

using viewers_test::padded;
using viewers_test::PLAIN;
using viewers_test::TITLE;

const char* const PATH = "C:\\HLP\\QUARN.HLP";

std::string numbered_lines(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\r\n";
    return s;
}

std::string title_row(int page, int pages, const std::string& path = PATH) {
    return padded(path + "      PgUp PgDn Home End Esc=quit        Page: " + std::to_string(page) + " of " +
                  std::to_string(pages));
}

class HelpViewer : public viewers_test::ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        build(5, 0);
        std::filesystem::create_directory(folder() + "/HLP");
    }

    void help_file(const std::string& bytes, const std::string& name = "HLP/QUARN.HLP") {
        std::ofstream(folder() + "/" + name, std::ios::binary) << bytes;
    }

    // Counts the viewer's rewinds of its file (INT 21h AX=4200h), each of
    // which rereads the file to the page it needs.
    int* count_rewinds() {
        static int rewinds;
        rewinds = 0;
        sim::install_resident(0x21, far_ptr(0x9E00, 0), [](Registers& r) {
            if (r.ax == 0x4200) ++rewinds;
            return false;
        });
        return &rewinds;
    }

    int view(const std::string& keys, uint16_t rows = 22, const std::string& path = PATH) {
        return run(keys, [&] {
            whole_screen();
            clear_screen();
            help_viewer(Text255(path.c_str()), rows);
        });
    }

    // The page rows 2..rows+1 show lines first.. of numbered_lines, or
    // blanks past last.
    void expect_page(int first, int last, uint16_t rows) {
        for (int r = 2; r <= rows + 1; ++r) {
            int n = first + r - 2;
            EXPECT_EQ(row(r), padded(n <= last ? "line " + std::to_string(n) : "")) << "row " << r;
            EXPECT_EQ(cell_attr(1, r), PLAIN) << "row " << r;
        }
    }
};

TEST_F(HelpViewer, PagesOfAFileWhoseLinesFillWholePages) {
    help_file(numbered_lines(44));
    EXPECT_EQ(view(""), 4);
    EXPECT_EQ(row(1), title_row(1, 3));
    EXPECT_EQ(cell_attr(1, 1), TITLE);
    EXPECT_EQ(cell_attr(80, 1), TITLE);
    expect_page(1, 44, 22);
    EXPECT_EQ(row(24), padded(""));
    EXPECT_EQ(row(25), padded(""));

    // The third page is empty.
    screen_array_release();
    build(5, 0);
    EXPECT_EQ(view(keys().end()), 4);
    EXPECT_EQ(row(1), title_row(3, 3));
    expect_page(45, 44, 22);
}

// 100 lines in pages of 10: 11 pages, the last one empty. Three pages are
// held; leaving them rereads the file so that the wanted page is the middle
// one.
TEST_F(HelpViewer, PagingAndRereading) {
    struct Case {
        const char* what;
        std::string keys;
        int page;
        int rewinds;
    } cases[] = {
        {"the first page", "", 1, 1},
        {"pages 2 and 3 are held", keys().pgdn().pgdn(), 3, 1},
        {"page 4 rereads, holding 3 to 5", keys().pgdn().pgdn().pgdn(), 4, 2},
        {"back to 3 is held", keys().down().down().down().up(), 3, 2},
        {"page 2 is not", keys().down().down().down().up().up(), 2, 3},
        {"End holds the last two", keys().end(), 11, 2},
        {"then one page back", keys().end().pgup(), 10, 2},
        {"and one more", keys().end().pgup().pgup(), 9, 3},
        {"Home from the end", keys().end().home(), 1, 3},
        {"Home near the start", keys().pgdn().home(), 1, 1},
        {"nothing before the first page", keys().pgup().up(), 1, 1},
        {"nothing after the last", keys().end().pgdn().down(), 11, 2},
        {"ordinary and other keys only redraw", keys().ch('a').ch(' ').enter().f1().ext(77), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshCase fresh(*this);
        help_file(numbered_lines(100));
        int* rewinds = count_rewinds();
        EXPECT_EQ(view(c.keys, 10), 4);
        EXPECT_EQ(row(1), title_row(c.page, 11));
        expect_page((c.page - 1) * 10 + 1, 100, 10);
        EXPECT_EQ(row(12), padded(""));
        EXPECT_EQ(*rewinds, c.rewinds);
        EXPECT_EQ(sim::beep_count(), 0u);
    }
}

TEST_F(HelpViewer, AShortFileIsOnePage) {
    help_file(numbered_lines(10));
    EXPECT_EQ(view(keys().pgdn().pgup()), 4);
    EXPECT_EQ(row(1), title_row(1, 1));
    expect_page(1, 10, 22);
}

// Lines end with CR LF, or a lone CR or LF; Ctrl-Z ends the text; a line
// is shown cut to 79 characters.
TEST_F(HelpViewer, LineEndsLongLinesAndTheEndOfText) {
    help_file(std::string(100, 'A') + "\r\nsecond\nthird\rfourth\r\n\x1A" + "after the end\r\n");
    EXPECT_EQ(count_lines(Text255(PATH)), 4u);
    EXPECT_EQ(view(""), 4);
    EXPECT_EQ(row(2), std::string(79, 'A') + " ");
    EXPECT_EQ(row(3), padded("second"));
    EXPECT_EQ(row(4), padded("third"));
    EXPECT_EQ(row(5), padded("fourth"));
    EXPECT_EQ(row(6), padded(""));
}

TEST_F(HelpViewer, AnEmptyFileIsOneEmptyPage) {
    help_file("");
    EXPECT_EQ(count_lines(Text255(PATH)), 0u);
    EXPECT_EQ(view(keys().end()), 4);
    EXPECT_EQ(row(1), title_row(1, 1));
    expect_page(1, 0, 22);
}

// A DOS whose reads of the file say bytes came for ever (here "ab" CR LF
// again and again): the viewer reads the first megabyte of it and ends the
// text there, 262,144 lines in 11,916 pages, instead of never.
TEST_F(HelpViewer, AFileThatNeverEndsEndsAfterItsFirstMegabyte) {
    help_file(numbered_lines(3));
    sim::install_resident(0x21, far_ptr(0x9E00, 0), [](Registers& r) {
        if (hi(r.ax) != 0x3F || r.bx < 5) return false;
        for (uint16_t i = 0; i < r.cx; ++i) sim::write_linear(linear(far_ptr(r.ds, (uint16_t)(r.dx + i))), "ab\r\n"[i % 4]);
        r.ax = r.cx;
        r.flags &= (uint16_t)~FLAG_CARRY;
        return true;
    });
    EXPECT_EQ(count_lines(Text255(PATH)), 262144u);
    EXPECT_EQ(view(keys().end()), 4);
    EXPECT_EQ(row(1), title_row(11916, 11916));
}

TEST_F(HelpViewer, EscClearsTheScreenAndLetsTheFileGo) {
    help_file(numbered_lines(30));
    auto next_handle = [] {
        FarPtr t = transfer_buffer();
        sim::put_asciiz(t, "C:\\HLP\\QUARN.HLP");
        Registers r{};
        r.ax = 0x3D00;
        r.ds = t.seg;
        r.dx = t.off;
        call_interrupt(0x21, r);
        uint16_t h = r.ax;
        r.ax = 0x3E00;
        r.bx = h;
        call_interrupt(0x21, r);
        return h;
    };
    uint16_t before = next_handle();
    EXPECT_EQ(view(keys().pgdn().esc()), -1);
    EXPECT_EQ(screen.all_text(), std::string(24, '\n'));
    EXPECT_EQ(next_handle(), before);
}

// The pages are held in memory taken from DOS while the viewer is open;
// without it the viewer beeps and does not open.
TEST_F(HelpViewer, PagesLiveInADosBlockWhileTheViewerIsOpen) {
    help_file(numbered_lines(30));
    static uint16_t before, after;
    static bool take_all;
    auto largest = [] {
        Registers r{};
        r.ax = 0x4800;
        r.bx = 0xFFFF;
        call_interrupt(0x21, r);
        return r.bx;
    };
    auto session = [&] {
        whole_screen();
        clear_screen();
        before = largest();
        if (take_all) {
            Registers r{};
            r.ax = 0x4800;
            r.bx = before;
            call_interrupt(0x21, r);
        }
        help_viewer(Text255(PATH), 22);
        after = largest();
    };
    take_all = false;
    EXPECT_EQ(run(keys().pgdn().esc(), session), -1);
    EXPECT_EQ(after, before);
    EXPECT_EQ(sim::beep_count(), 0u);

    take_all = true;
    EXPECT_EQ(run(keys().pgdn().esc(), session), -1);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(sim::beep_count(), 1u);
    EXPECT_EQ(screen.all_text(), std::string(24, '\n'));
}

TEST_F(HelpViewer, AMissingFileEndsTheProgram) {
    int code = run("", [] {
        hide_cursor();
        whole_screen();
        clear_screen();
        help_viewer(Text255("C:\\NONE\\QUARN.HLP"), 22);
    });
    EXPECT_EQ(code, EXIT_HELP_MISSING);
    sim::Screen s = sim::screen();
    EXPECT_EQ(s.row_text(1), padded("Error : file C:\\NONE\\QUARN.HLP not found."));
    EXPECT_EQ(s.attr(1, 1), PLAIN);
    EXPECT_EQ(s.row_text(2), padded(""));
    EXPECT_EQ(s.cursor_row, 2);
    EXPECT_FALSE(s.cursor_hidden);
}

// The key row offers F1 when the help file is there as a normal file: in
// the folder the variable QUARN names, else in the program's own folder
// (DOS 3 and later say where its file is), else in the current folder (the
// root on the simulated PC). A copy in the root never wins over the one
// beside the program.
TEST_F(HelpViewer, WhereTheHelpFileIsLookedFor) {
    struct Case {
        const char* dir;
        std::vector<const char*> files;  // created in the folder that stands for the root
        bool directory;                  // the first of them created as a folder
        const char* program;             // the program's file after its environment
        uint8_t dos_major;
        const char* path;
        bool present;
    } cases[] = {
        {"C:\\HLP", {"HLP/QUARN.HLP"}, false, "C:\\QUARN.EXE", 5, "C:\\HLP\\QUARN.HLP", true},
        {"C:\\HLP\\", {"HLP/QUARN.HLP"}, false, "C:\\QUARN.EXE", 5, "C:\\HLP\\QUARN.HLP", true},
        {"C:\\", {"QUARN.HLP"}, false, "C:\\QUARN.EXE", 5, "C:\\QUARN.HLP", true},
        // No variable: beside the program, not in the root.
        {"", {"BIN/QUARN.HLP", "QUARN.HLP"}, false, "C:\\BIN\\QUARN.EXE", 5, "C:\\BIN\\QUARN.HLP", true},
        {"", {"BIN/QUARN.HLP"}, false, "C:\\BIN\\QUARN.EXE", 3, "C:\\BIN\\QUARN.HLP", true},
        // The variable's folder first, the program's folder next.
        {"C:\\HLP", {"HLP/QUARN.HLP", "BIN/QUARN.HLP"}, false, "C:\\BIN\\QUARN.EXE", 5, "C:\\HLP\\QUARN.HLP", true},
        {"C:\\NONE", {"BIN/QUARN.HLP"}, false, "C:\\BIN\\QUARN.EXE", 5, "C:\\BIN\\QUARN.HLP", true},
        // Last the current folder.
        {"", {"QUARN.HLP"}, false, "C:\\BIN\\QUARN.EXE", 5, "QUARN.HLP", true},
        // DOS 2 does not say where the program is.
        {"", {"BIN/QUARN.HLP", "QUARN.HLP"}, false, "", 2, "QUARN.HLP", true},
        {"", {"BIN/QUARN.HLP"}, false, "", 2, "QUARN.HLP", false},
        {"C:\\HLP", {}, false, "C:\\BIN\\QUARN.EXE", 5, "C:\\HLP\\QUARN.HLP", false},
        {"", {}, false, "C:\\BIN\\QUARN.EXE", 5, "C:\\BIN\\QUARN.HLP", false},
        {"C:\\HLP", {"HLP/QUARN.HLP"}, true, "C:\\QUARN.EXE", 5, "C:\\HLP\\QUARN.HLP", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dir) + " " + c.program + " DOS " + std::to_string(c.dos_major));
        FreshCase fresh(*this);
        build(c.dos_major, c.dos_major == 2 ? 11 : 0, [&](sim::MachineOptions& o) { o.program_path = c.program; });
        std::filesystem::create_directory(folder() + "/BIN");
        for (size_t i = 0; i < c.files.size(); ++i) {
            if (i == 0 && c.directory)
                std::filesystem::create_directory(folder() + "/" + c.files[i]);
            else
                help_file("help\r\n", c.files[i]);
        }
        help_dir = c.dir;
        Text255 p = help_file_path();
        EXPECT_EQ(std::string(p.ch, p.length()), c.path);
        EXPECT_EQ(help_file_present(), c.present);
    }
}

// ---------------------------------------------------------------------------
// The help file that ships with the program

std::string shipped_help() {
    std::filesystem::path p = std::filesystem::path(__FILE__).parent_path() / "../../../help/QUARN.HLP";
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> help_lines() {
    std::vector<std::string> lines;
    std::string text = shipped_help();
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Plain DOS text: CR LF after every line, none longer than the 79
// characters the viewer shows, printable ASCII only.
TEST(ShippedHelpFile, IsPlainTextThatTheViewerShowsWhole) {
    std::string text = shipped_help();
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    std::vector<std::string> lines = help_lines();
    size_t bytes = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        bytes += l.size() + 2;
        EXPECT_LE(l.size(), 79u) << "line " << i + 1;
        for (char c : l) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "line " << i + 1;
    }
    EXPECT_EQ(bytes, text.size()) << "a line ends without CR LF";
}

TEST_F(HelpViewer, ShippedFileOpensOnItsFirstPage) {
    std::vector<std::string> lines = help_lines();
    help_file(shipped_help());
    EXPECT_EQ(view("", 22), 4);
    EXPECT_EQ(row(1), title_row(1, (int)lines.size() / 22 + 1));
    for (int r = 2; r <= 23; ++r) EXPECT_EQ(row(r), padded(lines[r - 2])) << r;
}

// Every switch of the usage text, /V, and every exit code of the program
// is explained.
TEST(ShippedHelpFile, CoversTheSwitchesAndTheExitCodes) {
    std::string help = shipped_help();
    SessionResult usage = run_session({.command_line = "/?"});
    ASSERT_TRUE(usage.completed) << usage.failure;
    std::vector<std::string> switches = {"/V"};
    const std::string& u = usage.standard_output;
    for (size_t p = u.find('/'); p != std::string::npos; p = u.find('/', p + 1)) {
        size_t e = u.find_first_of(" ]|\r\n", p);
        switches.push_back(u.substr(p, e - p));
    }
    EXPECT_GT(switches.size(), 15u);
    for (const std::string& s : switches) EXPECT_NE(help.find(s), std::string::npos) << s;

    size_t codes = help.find("\r\nEXIT CODES\r\n");
    ASSERT_NE(codes, std::string::npos);
    for (int code : std::initializer_list<int>{EXIT_USAGE, EXIT_DOS_VERSION, EXIT_NORMAL, EXIT_END_OF_INPUT, EXIT_HELP_MISSING,
                     EXIT_LIST_FILE, 8})
        EXPECT_NE(help.find("\r\n  " + std::to_string(code) + "  ", codes), std::string::npos) << code;
}

}  // namespace
