/*
 * Drives option_menu() with scripted keys on a simulated screen and compares what the screen shows
 * with what the menu leaves in shared variables such as sel, geometry, list_file_name and pc_info.
 * The fixture's menu() tells how a script ended: -1 when an output choice ended the menu, 4 when
 * the keys ran out while it still waited for one. Tests with a table of cases make a FreshCase for
 * each, because the expected beeps, marks and selections are those of one script alone. Take care
 * with argument order: text() has the row first, cell_attr() and cell_char() the column.
 */
#include "ui_fixture.h"

#include <algorithm>

#include "ui/menu.h"

namespace {

using uitest::attr;

const uint8_t HIGHLIGHT = 0x70;  // black on light grey
// In the PC character set code 16 is a right-pointing triangle, so it cannot be taken for a letter
// of an item's text.
const char MARK = 16;

// Rows of the items, in item order.
const int item_rows[] = {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 17, 18, 20};

class Menu : public uitest::UiTest {
protected:
    // The screen has to be cleared to its full size before the menu draws, so that cells the menu
    // leaves alone compare as blanks. An empty key string gives the menu as first drawn.
    int menu(const std::string& keys) {
        return run(keys, [] {
            whole_screen();
            clear_screen();
            option_menu();
        });
    }
    // Items count from 1, so entry 0 of item_rows is only a filler: item 1 stands on row 3, item
    // 12 on row 16 and item 15 on row 20. Passing 0 would ask for row 0.
    bool marked(int item) const { return cell_char(26, item_rows[item]) == MARK; }
    bool highlighted(int item) const { return background(30, item_rows[item]) == LIGHT_GREY; }
    // Gives 0 when no item is highlighted and -1 when more than one is, so a bar left behind on
    // the old item fails the comparison just as a missing bar does. After a second hit the value
    // stays -1, since it is no longer 0.
    int highlighted_item() const {
        int found = 0;
        for (int i = 1; i <= 15; ++i)
            if (highlighted(i)) found = found == 0 ? i : -1;
        return found;
    }
};

TEST_F(Menu, Screen) {
    menu("");
    EXPECT_EQ(text(1, 1, 48), " ORVANTIS                           QUARN V6.00b");
    EXPECT_EQ(cell_attr(80, 1), attr(4, 7));
    EXPECT_EQ(text(3, 30, 50), "RAM Details (1:st MB)");
    EXPECT_EQ(text(8, 30, 59), "System Information            ");
    EXPECT_EQ(text(11, 30, 59), "Country Information           ");
    EXPECT_EQ(text(20, 30, 33), "Exit");
    // The hot key letter in yellow on the item's colours.
    EXPECT_EQ(cell_attr(30, 3), attr(14, 7));   // R of the highlighted item 1
    // This item is not highlighted, so its hot key letter stands on black, while the cell before
    // it keeps the ordinary light grey.
    EXPECT_EQ(cell_attr(34, 4), attr(14));      // T of "Adapter segment"
    EXPECT_EQ(cell_attr(33, 4), attr(7));
    EXPECT_EQ(cell_attr(31, 20), attr(14));     // X of "Exit"
    EXPECT_EQ(highlighted_item(), 1);
    EXPECT_EQ(text(23, 1, 62), " Keys : \x18 \x19 Home End  PgDn=Output Section  Enter=Select On/Off");
    EXPECT_EQ(cell_attr(80, 23), HIGHLIGHT);
}

// Item 1 is highlighted at the start, and each script is counted from there: two Downs reach item
// 3, from which PgDn jumps to item 12. The result is 4 in all cases, as moving about and toggling
// do not end the menu.
TEST_F(Menu, Navigation) {
    struct Case {
        const char* name;
        std::string keys;
        int item;
        // Only refused keys add to this count: Esc, '1', 'z' and F1 make four beeps, while Left
        // and Right are ignored without one.
        size_t beeps;
    } cases[] = {
        {"Up on item 1 wraps to Exit", keys().up(), 15, 0},
        {"Down on Exit wraps to item 1", keys().up().down(), 1, 0},
        {"End, Home", keys().end().home().down(), 2, 0},
        {"PgDn from anywhere: Screen Output", keys().down().down().pgdn(), 12, 0},
        {"PgUp beeps, Left and Right do nothing", keys().pgup().left().right(), 1, 1},
        {"Esc and other keys beep", keys().esc().ch('1').ch('z').f1(), 1, 4},
        {"Enter toggles and moves to the next item", keys().enter(), 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCase fresh(*this);
        EXPECT_EQ(menu(c.keys), 4);
        EXPECT_EQ(highlighted_item(), c.item);
        EXPECT_EQ(sim::beep_count(), c.beeps);
    }
}

// Holds the marks on the screen and the flags in sel against the same key script, so the two
// cannot drift apart. Items 1 and 3 exclude each other, and the later key wins: "re" leaves item
// 3, "er" leaves item 1.
TEST_F(Menu, SelectionsAndMarks) {
    struct Case {
        const char* name;
        std::string keys;
        std::vector<int> marks;  // items 1..10 that show the mark
        Selections expected;
    };
    // Starting from {} makes all flags false, so a flag not set below is expected to be off after
    // the script.
    Selections ram = {}, resident = {}, none = {}, all = {}, drivers = {}, info = {};
    ram.sel_ram_details = true;
    resident.sel_resident_software = true;
    // Select all leaves out resident software and memory contents, which is why items 3 and 10 are
    // missing from its marks.
    all.sel_ram_details = all.sel_adapter_segment = all.sel_interrupts = all.sel_device_drivers = true;
    all.sel_system_info = all.sel_drive_info = all.sel_screen_info = all.sel_country_info = true;
    all.all_selected = true;
    drivers.sel_device_drivers = true;
    // Four selected information items do not count as everything: all_selected stays false here.
    info.sel_system_info = info.sel_drive_info = info.sel_screen_info = info.sel_country_info = true;
    const Case cases[] = {
        {"RAM details", "r", {1}, ram},
        {"Resident software turns RAM details off", "re", {3}, resident},
        {"RAM details turns resident software off", "er", {1}, ram},
        {"toggled twice", "rr", {}, none},
        {"information items", "svnc", {6, 7, 8, 9}, info},
        {"select all", "a", {1, 2, 4, 5, 6, 7, 8, 9}, all},
        {"select all twice clears everything", "aa", {}, none},
        {"select all after marks clears items 1 to 10", "mea a", {}, none},
        {"drivers", "d", {5}, drivers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCase fresh(*this);
        menu(c.keys);
        // Unlisted items are checked too, which catches a mark that should have been cleared.
        for (int item = 1; item <= 10; ++item) {
            bool want = std::find(c.marks.begin(), c.marks.end(), item) != c.marks.end();
            EXPECT_EQ(marked(item), want) << "item " << item;
        }
        EXPECT_EQ(sel.sel_ram_details, c.expected.sel_ram_details);
        EXPECT_EQ(sel.sel_resident_software, c.expected.sel_resident_software);
        EXPECT_EQ(sel.sel_adapter_segment, c.expected.sel_adapter_segment);
        EXPECT_EQ(sel.sel_interrupts, c.expected.sel_interrupts);
        EXPECT_EQ(sel.sel_device_drivers, c.expected.sel_device_drivers);
        EXPECT_EQ(sel.sel_system_info, c.expected.sel_system_info);
        EXPECT_EQ(sel.sel_drive_info, c.expected.sel_drive_info);
        EXPECT_EQ(sel.sel_screen_info, c.expected.sel_screen_info);
        EXPECT_EQ(sel.sel_country_info, c.expected.sel_country_info);
        EXPECT_EQ(sel.sel_memory_contents, c.expected.sel_memory_contents);
        EXPECT_EQ(sel.all_selected, c.expected.all_selected);
    }
}

// The option is set before the menu runs. The highlight still goes on from item 9 to 10, so the
// key is taken although no mark appears.
TEST_F(Menu, CountryInformationUnderNoIncompatibleBlanksItsMark) {
    run_config.no_incompatible = true;
    menu("c");
    EXPECT_FALSE(marked(9));
    EXPECT_EQ(highlighted_item(), 10);
}

TEST_F(Menu, OutputItemsNeedAValidSelection) {
    struct Case {
        const char* name;
        std::string keys;
        std::string message;
    } cases[] = {
        {"nothing selected", keys().pgdn().enter(), " No option selected"},
        {"memory contents only to the printer", "mp", " Output option not valid"},
        {"memory contents only to a file", "mf", " Output option not valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCase fresh(*this);
        EXPECT_EQ(menu(c.keys), 4);  // the menu stays open
        // Each message begins with a blank, so its colour is read at column 2, on the first
        // letter.
        EXPECT_EQ(text(24, 1, (int)c.message.size()), c.message);
        EXPECT_EQ(cell_attr(2, 24), attr(12));
        EXPECT_EQ(sim::beep_count(), 1u);
        // Screen output has the value 0 as well, so only the result 4 above shows that the choice
        // was refused.
        EXPECT_EQ(sel.output_dest, 0);
    }
}

// The message appears on Enter; the "r" that follows must leave all 80 columns of row 24 blank,
// not just the first few.
TEST_F(Menu, TheMessageGoesWithTheNextKey) {
    menu(keys().pgdn().enter().ch('r'));
    EXPECT_EQ(row(24), std::string(80, ' '));
}

// Leaving through Screen Output moves some choices to other flags. With "dio" drivers and
// interrupts stand alone, so the two alone flags come on and sel_device_drivers and sel_interrupts
// go off; with "rdio" RAM details are there too and the selections stay. The adapter segment in
// "tio" is enough to keep interrupts from standing alone.
TEST_F(Menu, ScreenOutputEndsTheMenuAndDerivesTheSections) {
    struct Case {
        const char* name;
        std::string keys;
        bool drivers_alone, interrupts_alone, contents_only, sel_drivers, sel_interrupts;
        // The page is 19 rows with RAM details and 22 without, as the column header takes three
        // rows.
        int16_t page_rows;
    } cases[] = {
        {"RAM details with drivers and interrupts", "rdio", false, false, false, true, true, 19},
        {"drivers and interrupts alone", "dio", true, true, false, false, false, 22},
        {"interrupts with the adapter segment", "tio", false, false, false, false, true, 22},
        {"memory contents alone", "mo", false, false, true, false, false, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCase fresh(*this);
        EXPECT_EQ(menu(c.keys), -1);
        EXPECT_EQ(sel.output_dest, 0);
        EXPECT_EQ(sel.drivers_alone, c.drivers_alone);
        EXPECT_EQ(sel.interrupts_alone, c.interrupts_alone);
        EXPECT_EQ(sel.contents_only, c.contents_only);
        EXPECT_EQ(sel.sel_device_drivers, c.sel_drivers);
        EXPECT_EQ(sel.sel_interrupts, c.sel_interrupts);
        EXPECT_EQ(geometry.page_rows, c.page_rows);
    }
}

// Only the file name is answered, so the script runs out at the PC info question and both fields
// are still on the row to look at.
TEST_F(Menu, FileOutputAsksForTheListFileAndThePcInfo) {
    // "f" chooses File Output at once; Enter keeps the default name.
    EXPECT_EQ(menu(keys().ch('r').ch('f').enter()), 4);
    EXPECT_EQ(sel.output_dest, 2);
    EXPECT_EQ(highlighted_item(), 14);
    EXPECT_EQ(std::string(list_file_name.ch, list_file_name.length()), "QUARN.LST");
    EXPECT_EQ(text(24, 1, 19), " Enter listfile => ");
    // The field shows the default name without its extension, though list_file_name already holds
    // the whole name.
    EXPECT_EQ(text(24, 20, 24), "QUARN");
    EXPECT_EQ(text(24, 40, 51), " PC info => ");
    // The field covers columns 53 to 72, which makes 20 characters; column 73 is the first one
    // outside it.
    EXPECT_EQ(cell_attr(53, 24), HIGHLIGHT);   // the empty PC info field
    EXPECT_EQ(cell_attr(72, 24), HIGHLIGHT);
    EXPECT_EQ(cell_attr(73, 24), attr(7));
}

// Names are cut to 8 characters, put in upper case and given .LST. Ten letters therefore keep
// "abcdefgh" and beep twice, for "i" and "j". Right copies the default one character at a time:
// two of them give "QU", and "x" makes it "QUX".
TEST_F(Menu, ListFileNames) {
    struct Case {
        const char* name;
        std::string answer_keys;
        std::string file;
        size_t beeps;
    } cases[] = {
        {"default", keys().enter(), "QUARN.LST", 0},
        {"typed in lower case", "my_list1\r", "MY_LIST1.LST", 0},
        {"a hyphen beeps and asks again", keys().text("a-b\r").text("ok\r"), "OK.LST", 1},
        {"more than 8 characters beep", "abcdefghij\r", "ABCDEFGH.LST", 2},
        {"everything rubbed out gives the default", keys().text("ab").backspace().backspace().enter(), "QUARN.LST", 0},
        {"Right brings back the default", keys().right().right().ch('x').enter(), "QUX.LST", 0},
        {"a control character is not a name character", keys().ch('\x1b').enter().enter(), "QUARN.LST", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCase fresh(*this);
        // The "label" answer follows at once, so a name prompt that takes one Enter too many or
        // too few shows up in pc_info. The refused names need a second Enter for this reason.
        EXPECT_EQ(menu(keys().ch('r').ch('f').text(c.answer_keys).text("label\r")), -1);
        EXPECT_EQ(std::string(list_file_name.ch, list_file_name.length()), c.file);
        EXPECT_EQ(std::string(pc_info.ch, pc_info.length()), "label");
        EXPECT_EQ(sim::beep_count(), c.beeps);
    }
}

TEST_F(Menu, PrinterOutputAsksOnlyForThePcInfo) {
    EXPECT_EQ(menu(keys().ch('i').ch('p').text("Office PC with a long name\r")), -1);
    EXPECT_EQ(sel.output_dest, 1);
    // The typed name is longer than the field and is cut after 20 characters.
    EXPECT_EQ(std::string(pc_info.ch, pc_info.length()), "Office PC with a lon");
    EXPECT_EQ(list_file_name.length(), 0);
}

}  // namespace
