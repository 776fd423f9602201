/*
 * Checks the choice between conventional, extended and expanded memory against simulated machines
 * with different equipment. Each test builds a machine, passes keys to select_memory_type()
 * through choose(), and reads the screen left at the last key wait. Where only conventional memory
 * can be shown, the choice screen is skipped and the segment prompt comes at once.
 */
#include "viewer_fixture.h"

namespace {

using viewertest::SEGMENT_PROMPT;
using viewertest::user;

class ViewerSelectMemoryType : public viewertest::ViewerTest {
protected:
    // The ems option and driver_found are separate so that a machine can have expanded memory
    // without its driver being found.
    void machine(uint8_t id, uint32_t extended_kb, bool ems, bool driver_found) {
        sim::MachineOptions o;
        o.machine_id = id;
        o.extended_kb = extended_kb;
        o.ems = ems;
        build(o);
        // Must follow build(), which resets ems_present to false.
        ems_present = driver_found;
    }
    int choose(const viewertest::UserKeys& keys) { return run(keys, [] { select_memory_type(); }); }
};

TEST_F(ViewerSelectMemoryType, OffersTheMemoryTypesTheMachineHas) {
    struct Case {
        const char* name;
        uint8_t id;
        uint32_t extended_kb;
        bool ems, driver_found;
        std::vector<std::string> rows;   // rows 2 on; empty: no choice screen
    } cases[] = {
        {"AT with extended and expanded memory", 0xFC, 3072, true, true,
         {"Select memory type to display", "", "C - Conventional memory", "X - Extended memory",
          "E - Expanded memory", "", "Enter =>"}},
        {"no EMS driver in the chain", 0xFC, 3072, true, false,
         {"Select memory type to display", "", "C - Conventional memory", "X - Extended memory", "", "",
          "Enter =>"}},
        {"EMS on an AT without extended memory", 0xFC, 0, true, true,
         {"Select memory type to display", "", "C - Conventional memory", "E - Expanded memory", "", "",
          "Enter =>"}},
        {"XT with expanded memory", 0xFE, 0, true, true,
         {"Select memory type to display", "", "C - Conventional memory", "E - Expanded memory", "", "",
          "Enter =>"}},
        {"XT without expanded memory", 0xFE, 0, false, false, {}},
        {"AT without extended memory", 0xFC, 0, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine(c.id, c.extended_kb, c.ems, c.driver_found);
        choose(user());
        ASSERT_TRUE(ran_out);
        EXPECT_EQ(line(1), " DISPLAY RAM CONTENTS");
        if (c.rows.empty()) {
            // Straight to the conventional prompts.
            EXPECT_EQ(line(2), SEGMENT_PROMPT);
            continue;
        }
        // Blank strings are compared too, so Enter => has to stay on row 8 whether two or three
        // types are offered.
        for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(line((int)i + 2), c.rows[i]) << i + 2;
    }
}

TEST_F(ViewerSelectMemoryType, ChoiceKeysOpenTheirViewerUntilEnter) {
    // All three types are present here, so each letter has a viewer to open.
    machine(0xFC, 3072, true, true);
    // Letters not offered and other keys are asked again; lower case counts.
    choose(user().type("q").ext(59).type("c"));
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(line(2), SEGMENT_PROMPT);

    choose(user().type("x"));
    // 3072 KB of extended memory above the first 1024 KB makes 4 MB, numbered 0 to 3.
    EXPECT_EQ(line(2), "Start at Megabyte      [0-3] =>");

    choose(user().type("E"));
    EXPECT_EQ(line(1), " DISPLAY EMS CONTENTS");

    // Leaving a viewer brings the choices back; Enter ends.
    choose(user().type("c").enter());
    EXPECT_EQ(line(2), "Select memory type to display");
    // The first Enter leaves the conventional prompts, the second ends the choice screen; -1 means
    // the function returned by itself.
    EXPECT_EQ(choose(user().type("c").enter().enter()), -1);
}

TEST_F(ViewerSelectMemoryType, WithOnlyConventionalMemoryItReturnsWhenThePromptsEnd) {
    machine(0xFE, 0, false, false);
    // One Enter is enough here, as there is no choice screen to go back to.
    EXPECT_EQ(choose(user().enter()), -1);
    // No key left over proves that the prompt did wait for the Enter.
    EXPECT_EQ(keys_left, 0u);
}

}  // namespace
