// What lsc /explain prints for a hand-edited file: names and values that a terminal or a JSON
// reader could take for something else, and more profiles than the section list holds.

#include "common/platform/local_time.h"
#include "tests/lsc/app/lsc_runner.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::string Hex(const std::string& bytes)
{
    std::string hex;
    for (const char c : bytes) {
        std::array<char, 3> digits{};
        std::snprintf(digits.data(), digits.size(), "%02x", static_cast<unsigned char>(c));
        hex += digits.data();
    }
    return hex;
}

// The first byte a terminal would act on (C0 controls but the line break, DEL, C1 controls
// in UTF-8), or npos.
std::size_t FirstControl(const std::string& out)
{
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto byte = static_cast<unsigned char>(out[i]);
        const auto next = i + 1 < out.size() ? static_cast<unsigned char>(out[i + 1]) : 0U;
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F || (byte == 0xC2 && next <= 0x9F))
            return i;
    }
    return std::string::npos;
}

// Each line of `path` read by Python's own UTF-8 decoder and JSON parser, which are strict:
// for each line, its profile's UTF-8 bytes in hex, its "ms" and its "held_back_until". Empty
// when a line is not UTF-8 or not JSON.
std::vector<std::string> ParsedByPython(const lsctest::LscWorld& world, const std::string& path)
{
    const std::string script = world.Root() + "/check.py";
    testsupport::WriteWholeFile(script,
                                "import json, sys\n"
                                "data = open(sys.argv[1], 'rb').read()\n"
                                "assert data.endswith(b'\\n')\n"
                                "for line in data[:-1].split(b'\\n'):\n"
                                "    row = json.loads(line.decode('utf-8'))\n"
                                "    print(row['profile'].encode('utf-8').hex(), row['ms'],\n"
                                "          row['held_back_until'])\n");
    FILE* python = popen(("python3 " + script + " " + path + " 2>&1").c_str(), "r");
    if (python == nullptr)
        return {};
    std::string out;
    std::array<char, 4096> buffer{};
    while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), python))
        out.append(buffer.data(), got);
    if (pclose(python) != 0) {
        ADD_FAILURE() << "python3 refused the JSON lines: " << out;
        return {};
    }
    return Lines(out);
}

TEST(LscExplainText, EveryNameGivesValidJsonAndNoControlReachesTheTerminal)
{
    if (std::system("python3 -c '' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3 is not installed; it is the JSON parser of this test";
    // A decimal comma would break both the JSON and the time column.
    const lsctest::ScopedLocale locale("de_DE.UTF-8");
    if (!locale.Ok())
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/make-locales.sh)";
    lsctest::LscWorld world;
    struct Case
    {
        const char* name;
        std::string section;
        std::string shown; // the profile's text in the JSON
        std::string cell;  // and in the table
    };
    const std::string ellipsis = "\xE2\x80\xA6";
    const Case cases[] = {
        {"quotes", R"(say "hi")", R"(say "hi")", R"(say "hi")"},
        {"backslashes", R"(\\server\share\)", R"(\\server\share\)", R"(\\server\share\)"},
        {"escape sequences", "a\x1b]0;owned\x07\x1b[2J", "a\x1b]0;owned\x07\x1b[2J",
         R"(a\x1b]0;owned\x07\x1b[2J)"},
        {"TAB, ^A and DEL", "t\tb\x01\x7F", "t\tb\x01\x7F", R"(t\tb\x01\x7f)"},
        {"C1 control",
         "c\xC2\x9B"
         "2J",
         "c\xC2\x9B"
         "2J",
         R"(c\x9b2J)"},
        {"Latin-1", "caf\xE9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"invalid UTF-8", "bad\xC3(", "bad\xC3\x83(", "bad\xC3\x83("},
        {"2,000 bytes", std::string(2000, 'L'), std::string(2000, 'L'),
         std::string(79, 'L') + ellipsis},
    };
    std::string ini = "[settings]\n";
    for (const Case& c : cases)
        ini += "[" + c.section + "]\nExecute=x\n";
    // A folder is found at once, so its probe takes a fraction of a millisecond.
    ini += "[probed]\nHostName=" + world.Files() + "\nExecute=x\n";
    ini += "[far]\nHostName=" + world.Files()
           + "\nOnceAday=1\nNumberOfDays=2147483647\nLastRunDate=" + lsctest::ShortDate() + "\n";
    world.WriteIni(ini);
    const platform::Date far = platform::AddDays(platform::Today(), INT_MAX);
    const std::map<std::string, std::string> env = {{"LC_ALL", "de_DE.UTF-8"}};

    const lsctest::RunResult json = world.Run({"/explain", "--json"}, env);
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(FirstControl(json.out), std::string::npos) << json.out;
    const std::string jsonPath = world.Root() + "/explain.json";
    testsupport::WriteWholeFile(jsonPath, json.out);
    const std::vector<std::string> parsed = ParsedByPython(world, jsonPath);
    ASSERT_EQ(parsed.size(), std::size(cases) + 2) << json.out;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(parsed[i], Hex(cases[i].shown) + " None None") << cases[i].name;
    EXPECT_TRUE(
        std::regex_match(parsed[std::size(cases)], std::regex("[0-9a-f]+ [0-9]+\\.[0-9] None")))
        << parsed[std::size(cases)];
    // The JSON adds the day with every digit of its far year.
    EXPECT_NE(parsed.back().find(" +" + std::to_string(far.year) + "-"), std::string::npos)
        << parsed.back();

    const lsctest::RunResult table = world.Run({"/explain"}, env);
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_EQ(FirstControl(table.out), std::string::npos) << table.out;
    const std::vector<std::string> lines = Lines(table.out);
    // The header and the rows, then a blank line and the sentence on the log-on scan's wait.
    ASSERT_EQ(lines.size(), std::size(cases) + 5) << table.out;
    const std::string& lastRow = lines[lines.size() - 3];
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[i + 1].rfind(cases[i].cell + "  ", 0), 0U) << cases[i].name;
    EXPECT_TRUE(std::regex_search(lines[std::size(cases) + 1], std::regex(" [0-9]+\\.[0-9] ms ")))
        << lines[std::size(cases) + 1];
    // The table keeps the user's short date.
    EXPECT_NE(lastRow.find("held back until " + platform::FormatShortDate(far)), std::string::npos)
        << lastRow;
}

TEST(LscExplainText, ProfilesBeyondTheSectionListAreNamedAndTheScanSaysHowMany)
{
    lsctest::LscWorld world;
    // 1,300 names of 12 characters: with their NULs and the list's own, 1,260 fit in the list.
    const std::string program = world.WriteMarkerScript(world.Files(), "ran");
    std::string ini;
    for (int i = 1; i <= 1300; ++i) {
        std::array<char, 16> name{};
        std::snprintf(name.data(), name.size(), "profile %04d", i);
        ini += "["s + name.data() + "]\n";
    }
    ini += "[last]\nHostName=" + world.Files() + "\nExecute=" + program + "\n";
    world.WriteIni(ini);

    const lsctest::RunResult table = world.Run({"/explain"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    const std::vector<std::string> lines = Lines(table.out);
    // The header, 1,301 rows, then a blank line and the sentence on the log-on scan's wait.
    ASSERT_EQ(lines.size(), 1304U);
    EXPECT_TRUE(lines[1260].ends_with("no identifier")) << lines[1260];
    EXPECT_EQ(lines[1261].rfind("profile 1261 ", 0), 0U) << lines[1261];
    EXPECT_TRUE(lines[1261].ends_with("beyond the section list")) << lines[1261];
    EXPECT_EQ(lines[1301].rfind("last ", 0), 0U) << lines[1301];
    EXPECT_TRUE(lines[1301].ends_with("beyond the section list")) << lines[1301];

    const lsctest::RunResult json = world.Run({"/explain", "--json"});
    const std::vector<std::string> rows = Lines(json.out);
    ASSERT_EQ(rows.size(), 1301U);
    EXPECT_EQ(rows.back(), "{\"profile\":\"last\",\"kind\":null,\"found\":null,\"ms\":null,"
                           "\"day_limit\":null,\"held_back_until\":null,"
                           "\"verdict\":\"beyond the section list\"}");

    // The scan never reaches the last profile, whose program would run, and its log says why.
    const lsctest::RunResult scan = world.Run({"/execute", "/debug"});
    EXPECT_EQ(scan.exitCode, 0) << scan.err;
    EXPECT_FALSE(world.MarkerExists("ran"));
    const std::vector<std::string> log = world.ReadLogTexts();
    ASSERT_EQ(log.size(), 1261U);
    EXPECT_EQ(log.front(), "Limit: 41 sections lie beyond the section list of 16384 bytes and are"
                           " not scanned (lsc /explain names them)");
    EXPECT_EQ(log.back(), "Load : profile 1260");
}

} // namespace
