/*
 * Builds a simulated machine for each DOS version, first with a command tail and a QUARN variable
 * and then with neither, and checks what the parameter and environment readers return.
 */
#include <gtest/gtest.h>

#include <string>

#include "dosaccess/environment.h"
#include "sim/builder.h"
#include "sim/sim.h"

namespace {

template <uint16_t N>
std::string str(const Text<N>& t) {
    return std::string(t.ch, t.length());
}

// The command tail and the environment are the program's own on every DOS,
// DOS 2 included.
TEST(Environment, ParametersAndTheHelpVariableOnEachVersion) {
    struct Version {
        uint8_t major, minor;
    } versions[] = {{2, 11}, {3, 0}, {3, 30}, {4, 1}, {5, 0}, {6, 22}};
    for (const Version& v : versions) {
        std::string what = std::to_string(v.major) + "." + std::to_string(v.minor);
        sim::MachineOptions o;
        o.dos_major = v.major;
        o.dos_minor = v.minor;
        // Two blanks and a tab stand between the arguments, so a run of separators must count as
        // one and give no empty parameter.
        o.arguments = "/D  /x\t/43";
        o.quarn_variable = true;
        o.quarn_value = "C:\\HELP";
        sim::build_basic_machine(o);
        EXPECT_EQ(parameter_count(), 3) << what;
        EXPECT_EQ(str(parameter(1)), "/D") << what;
        EXPECT_EQ(str(parameter(2)), "/x") << what;
        EXPECT_EQ(str(parameter(3)), "/43") << what;
        // An index past the last parameter gives an empty string.
        EXPECT_EQ(str(parameter(4)), "") << what;
        EXPECT_EQ(str(environment_value("QUARN")), "C:\\HELP") << what;

        o.arguments = "";
        o.quarn_variable = false;
        // The options take effect only when a machine is built, so the changed ones need a second
        // build.
        sim::build_basic_machine(o);
        EXPECT_EQ(parameter_count(), 0) << what;
        EXPECT_EQ(str(environment_value("QUARN")), "") << what;
    }
}

}  // namespace
