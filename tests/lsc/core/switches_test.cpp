/*
 * Feeds whole parameter lists to ReadSwitches and compares the two flags it returns with those in
 * a table, so a new spelling needs only a new row.
 */
#include "lsc/core/switches.h"

#include <gtest/gtest.h>

namespace {

struct SwitchCase
{
    const char* name;
    // Parameters alone, without a program name in front: the "slash" row has its switch at index
    // 0.
    std::vector<std::string> args;
    bool execute;
    bool debug;
};

const SwitchCase kCases[] = {
    {"none", {}, false, false},
    {"slash", {"/execute"}, true, false},
    {"minus, mixed case", {"-Execute"}, true, false},
    {"vertical bar, capitals", {"|EXECUTE"}, true, false},
    {"both, any order", {"-DEBUG", "/execute"}, true, true},
    {"debug alone", {"/debug"}, false, true},
    {"among other parameters", {"file.txt", "/debug", "x"}, false, true},
    {"two switch characters", {"--execute", "//debug"}, false, false},
    {"no switch character", {"execute", "debug"}, false, false},
    {"shortened", {"/exec", "/deb"}, false, false},
    {"value appended", {"/execute:1", "/debug=yes"}, false, false},
    {"blank inside", {"/ execute", "/debug "}, false, false},
    {"switch character alone", {"/", "-", "|"}, false, false},
    {"empty parameter", {""}, false, false},
    {"other switch character", {"\\execute", "+debug"}, false, false},
    // Only A to Z fold; a dotless capital I in UTF-8 is not "i".
    {"non-ASCII letter", {"/exec\xc4\xb0te"}, false, false},
};

// EXPECT rather than ASSERT lets the loop go on after a bad row, and the row's name in the message
// tells which one failed.
TEST(Switches, RecognisesTheSwitchCharactersAndTheExactName)
{
    for (const SwitchCase& c : kCases) {
        const lsc::Switches got = lsc::ReadSwitches(c.args);
        EXPECT_EQ(got.execute, c.execute) << c.name;
        EXPECT_EQ(got.debug, c.debug) << c.name;
    }
}

} // namespace
