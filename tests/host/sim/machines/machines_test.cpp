// The demo machines: each is consistent the way a real PC is, and each runs
// the program from start to the menu and out through Exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/builder.h"
#include "sim/sim.h"
#include "sim/machines/machine_check.h"
#include "sim/machines/machines.h"
#include "support/session.h"

namespace {

std::vector<std::string> machine_names() {
    std::vector<std::string> names;
    for (const machines::MachineEntry& m : machines::all_machines()) names.push_back(m.name);
    return names;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += "\n  " + l;
    return s;
}

std::function<void()> machine(const std::string& name) {
    return [name] { machines::find_machine(name)->build(); };
}

class DemoMachine : public ::testing::TestWithParam<std::string> {};

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string n = info.param;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
}

}  // namespace

TEST(DemoMachines, NamesAndDefault) {
    EXPECT_EQ(std::string(machines::default_machine().name), "at386");
    EXPECT_EQ(machine_names(), (std::vector<std::string>{"at386", "xt", "pc", "at-dos4", "at-dos5",
                                                          "qemm", "windows", "damaged"}));
    EXPECT_EQ(machines::find_machine("none"), nullptr);
}

TEST_P(DemoMachine, IsConsistent) {
    machines::find_machine(GetParam())->build();
    std::vector<std::string> faults = machines::machine_faults();
    if (GetParam() == "damaged") {
        // Exactly the two faults it was built with.
        ASSERT_EQ(faults.size(), 2u) << joined(faults);
        EXPECT_EQ(faults[0], "MCB chain: no MCB at 9CFF");
        EXPECT_NE(faults[1].find("device chain"), std::string::npos) << faults[1];
        EXPECT_NE(faults[1].find("does not end"), std::string::npos) << faults[1];
    } else {
        EXPECT_TRUE(faults.empty()) << GetParam() << ":" << joined(faults);
    }
}

// Home moves the menu's bar to its first item; the input then runs out at
// the menu, so the screen is the menu.
TEST_P(DemoMachine, StartsAndShowsTheMenu) {
    SessionResult r = run_session({.machine = machine(GetParam()), .keys = keys().home()});
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, 4);
    ASSERT_TRUE(r.input_ran_out);
    EXPECT_NE(r.screen.find_row("RAM Details (1:st MB)"), 0) << r.screen.all_text();
    int exit_row = r.screen.find_row("Exit");
    ASSERT_NE(exit_row, 0) << r.screen.all_text();
    EXPECT_EQ(r.row_text(exit_row).find("Exit"), 29u);
}

TEST_P(DemoMachine, EndsWithExit) {
    SessionResult r = run_session({.machine = machine(GetParam()), .keys = keys().ch('x')});
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_FALSE(r.input_ran_out);
}

INSTANTIATE_TEST_SUITE_P(All, DemoMachine, ::testing::ValuesIn(machine_names()), test_name);
