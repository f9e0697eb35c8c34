// End-to-end runs of the built lsc program: each test writes a Lanscout.ini, runs
// `lsc /execute /debug` and checks what the launched scripts recorded, the debug log and the
// INI file afterwards.

#include "common/platform/launch.h"
#include "common/platform/user.h"
#include "tests/lsc/app/lsc_runner.h"
#include "tests/support/http_server.h"
#include "tests/support/own_network.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

using lsctest::LscWorld;
using lsctest::ShortDate;

using Keys = std::vector<std::pair<std::string, std::string>>;

// The keys are an ordered list of pairs and not a map, because the tests compare the INI file as
// one whole text, where the place of a key counts as much as its value.
struct Section
{
    std::string name;
    Keys keys;
};

// Builds both the file a test starts from and the text it expects afterwards, so the two can
// differ only where a test changed a section. There are no blank lines between sections and no
// blanks around the equals sign: a section "a" with the key k set to 1 becomes "[a]\nk=1\n". An
// empty list gives an empty text.
std::string IniText(const std::vector<Section>& sections)
{
    std::string text;
    for (const Section& section : sections) {
        text += "[" + section.name + "]\n";
        for (const auto& [key, value] : section.keys)
            text += key + "=" + value + "\n";
    }
    return text;
}

// What a launch attempt makes of a section: its LastRunDate becomes today, in place, or as a
// new key at the section's end; every other key stays as it was.
Section Stamped(Section section, const std::string& today)
{
    // The section came in by value, so the caller's own copy keeps the state from before the run.
    // The first LastRunDate met is overwritten and the search ends there; a second one further
    // down would stay untouched.
    for (auto& [key, value] : section.keys) {
        if (key == "LastRunDate") {
            value = today;
            return section;
        }
    }
    section.keys.emplace_back("LastRunDate", today);
    return section;
}

// Test names from the cases' own descriptions.
std::string CaseName(const char* description)
{
    std::string name;
    // GoogleTest takes only letters, digits and underscores in the name of a parameterised case,
    // so "N of 0" becomes "N_of_0". Two descriptions in one table that differ only in punctuation
    // would end up with the same name, which GoogleTest refuses. The cast is needed because
    // isalnum is undefined for negative char values.
    for (const char* p = description; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// The tests use this name as a HostName that counts as found, which gives them a true condition
// with no server involved. An unreadable name becomes an empty string, which SetUp turns into a
// skip.
std::string UserName()
{
    return platform::GetUserName().value_or("");
}

class LscRun : public ::testing::Test
{
protected:
    // A skip in SetUp keeps the test body from running, so the bodies can use UserName() without
    // looking at it for emptiness again.
    void SetUp() override
    {
        if (UserName().empty())
            GTEST_SKIP() << "the name of the user we run as cannot be read";
    }

    // DefaultExecDir is the folder where the tests put most of their marker scripts, and it is
    // also the working folder the scripts are expected to report. The section has neither HostName
    // nor Execute, so by itself it adds just "Load : settings" to the log.
    Section Settings() const
    {
        return {"settings", {{"HideBatch", "1"}, {"DefaultExecDir", world.Files()}}};
    }

    /// An identifier that no probe finds, without waiting on the network.
    std::string Absent() const { return world.Root() + "/absent"; }

    // The program runs with LC_ALL=C unless a test says otherwise; the expected dates follow.
    lsctest::ScopedLocale locale{"C"};
    LscWorld world;
};

// The log lines of a section whose condition holds with the identifier found and whose launch is
// tried, in the order the scan writes them. The log says -1 for found and 0 for not found. The
// blank after the program is there even with no parameters, so "/bin/true" alone is logged as
// "Exec : /bin/true " with a blank at the end.
std::vector<std::string> Launched(const std::string& name, const std::string& identifier,
                                  const std::string& execute, const std::string& parameters = "")
{
    return {"Load : " + name, "Ping : " + identifier, "Found: -1",
            "Exec : " + execute + " " + parameters};
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& lines)
{
    to.insert(to.end(), lines.begin(), lines.end());
}

// Each profile stops at a different stage, and the log shows how far it came. Without an
// identifier there is no ping, a false condition ends at "Found: 0", a missing program replaces
// the Exec line's usual text, a failed launch adds an Error line, and a profile held back by its
// date is not even probed.
TEST_F(LscRun, LogShowsEverySequenceInFileOrder)
{
    const std::string user = UserName();
    const std::string launched = world.WriteMarkerScript(world.Files(), "launched.sh");
    const std::string conditionFalse = world.WriteMarkerScript(world.Files(), "condition.sh");
    const std::string held = world.WriteMarkerScript(world.Files(), "held.sh");
    // The file exists, so the lookup of the program succeeds and it is the launch itself that
    // fails. That separates this case from missing.sh, which is not found at all.
    const std::string document = world.Files() + "/notes.txt";
    testsupport::WriteWholeFile(document, "not a program\n");
    const std::string missing = world.Files() + "/missing.sh";

    const std::vector<Section> before = {
        Settings(),
        {"no identifier", {{"Execute", launched}}},
        {"condition false", {{"HostName", Absent()}, {"Execute", conditionFalse}}},
        {"program missing", {{"HostName", user}, {"Execute", missing}}},
        // Only some keys: the launch writes the missing ones with their defaults.
        {"launched",
         {{"HostName", user}, {"Execute", launched}, {"Parameters", "one \"two words\""}}},
        {"launch failed",
         {{"HostName", user},
          {"Execute", document},
          {"Parameters", ""},
          {"DoIfFound", "1"},
          {"OnceAday", "0"},
          {"NumberOfDays", "1"},
          {"LastRunDate", "garbage"}}},
        {"held back",
         {{"HostName", user},
          {"Execute", held},
          {"OnceAday", "1"},
          {"NumberOfDays", "1"},
          {"LastRunDate", ShortDate()}}},
    };
    world.WriteIni(IniText(before));

    // A PATH without any program, so the document finds no application to open it.
    const std::string emptyPath = world.Root() + "/empty-path";
    std::filesystem::create_directories(emptyPath);
    const lsctest::RunResult run = world.Run({"/execute", "/debug"}, {{"PATH", emptyPath}});
    // Neither a missing program nor a failed launch makes the run itself fail; both are left to
    // the log.
    ASSERT_EQ(run.exitCode, 0) << run.err;

    std::vector<std::string> expected = {"Load : settings",
                                         "Load : no identifier",
                                         "Load : condition false",
                                         "Ping : " + Absent(),
                                         "Found: 0",
                                         "Load : program missing",
                                         "Ping : " + user,
                                         "Found: -1",
                                         "Exec : Batch file not found"};
    Append(expected, Launched("launched", user, launched, "one \"two words\""));
    Append(expected, Launched("launch failed", user, document));
    // The message comes from the platform layer, so the test does not depend on how the system
    // words it.
    expected.push_back("Error: " + platform::ErrorMessage(ENOENT));
    expected.push_back("Load : held back");
    EXPECT_EQ(world.ReadLogTexts(), expected);

    // Every line starts with today's date, one blank and the time of day in the C locale.
    const std::regex prefixShape(ShortDate() + " [0-9]{2}:[0-9]{2}:[0-9]{2}");
    for (const lsctest::LogLine& line : world.ReadLog())
        EXPECT_TRUE(std::regex_match(line.prefix, prefixShape)) << line.prefix;

    // The script is a process of its own and may still be at work when lsc has ended, so the test
    // waits for its marker and does not just look for it. The quotes in the parameters group "two
    // words" into one argument and are gone when it arrives.
    EXPECT_EQ(world.WaitForMarker("launched.sh"),
              "cwd=" + world.Files() + "\narg=one\narg=two words\n");
    EXPECT_FALSE(world.MarkerExists("condition.sh"));
    EXPECT_FALSE(world.MarkerExists("held.sh"));

    // Index 0 is the settings section, so 4 is "launched" and 5 is "launch failed". The first has
    // no LastRunDate and gets one at its end; the second has its "garbage" replaced in place,
    // since a failed launch is stamped too. The profiles with a missing program, a false condition
    // or a held date stay exactly as they were.
    std::vector<Section> after = before;
    after[4] = Stamped(after[4], ShortDate());
    after[5] = Stamped(after[5], ShortDate());
    EXPECT_EQ(testsupport::ReadWholeFile(world.IniPath()), IniText(after));
}

// One row of the date limit table: the values written to the profile and whether the scan should
// launch it. The days value goes into NumberOfDays as it is, and zero and negative numbers are
// part of the cases.
struct DateCase
{
    const char* name;
    bool onceAday;
    int days;
    /// LastRunDate as days from today, or the literal text when there is no offset.
    std::optional<int> lastOffset;
    // Used only when lastOffset is empty; the rows with an offset leave it as "" and it has no
    // effect there.
    const char* lastText;
    bool launched;
    // Goes to the test process, which works out the expected dates, and to the program as LC_ALL.
    // Both must use the same locale, or the dates they write would not match. The default lets the
    // other rows leave it out.
    const char* locale = "C";
};

// GoogleTest finds this by argument lookup and shows the case's description in its messages;
// without it, it would dump the bytes of the struct.
void PrintTo(const DateCase& c, std::ostream* os)
{
    *os << c.name;
}

class DateLimit : public LscRun, public ::testing::WithParamInterface<DateCase>
{
};

TEST_P(DateLimit, DecidesFromWholeDays)
{
    const DateCase& c = GetParam();
    // Takes over from the fixture's "C" locale before any date is made, so that ShortDate() below
    // writes the format the program will read and write under the same LC_ALL.
    lsctest::ScopedLocale caseLocale(c.locale);
    if (!caseLocale.Ok())
        GTEST_SKIP() << "the locale " << c.locale << " is not installed";

    const std::string user = UserName();
    const std::string script = world.WriteMarkerScript(world.Files(), "limited.sh");
    // The keys are all written out, so a launch can change nothing but the value of LastRunDate.
    // An offset of -7 becomes the date of seven days ago, in the short format of the case's
    // locale.
    const std::vector<Section> before = {
        Settings(),
        {"limited",
         {{"HostName", user},
          {"Execute", script},
          {"Parameters", ""},
          {"DoIfFound", "1"},
          {"OnceAday", c.onceAday ? "1" : "0"},
          {"NumberOfDays", std::to_string(c.days)},
          {"LastRunDate", c.lastOffset ? ShortDate(*c.lastOffset) : c.lastText}}},
    };
    world.WriteIni(IniText(before));

    const lsctest::RunResult run = world.Run({"/execute", "/debug"}, {{"LC_ALL", c.locale}});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    std::vector<std::string> expected = {"Load : settings"};
    std::vector<Section> after = before;
    // The date limit is decided before the probe, so a profile that is held back leaves just its
    // Load line, with no Ping or Found, and its section is not touched.
    if (c.launched) {
        Append(expected, Launched("limited", user, script));
        after[1] = Stamped(after[1], ShortDate());
        EXPECT_FALSE(world.WaitForMarker("limited.sh").empty()) << c.name;
    } else {
        expected.push_back("Load : limited");
        EXPECT_FALSE(world.MarkerExists("limited.sh")) << c.name;
    }
    EXPECT_EQ(world.ReadLogTexts(), expected) << c.name;
    EXPECT_EQ(testsupport::ReadWholeFile(world.IniPath()), IniText(after)) << c.name;
}

// The rows fit one rule: with the limit on, a launch is due when the days since the last run are
// at least N. For N = 7, seven days pass and six do not. A date three days ahead counts as -3,
// which is below 1 but not below -5, so it holds back N = 1 and lets N = -5 through. A date that
// is empty or cannot be read does not hold a launch back, and with the limit off the date does not
// matter.
const DateCase kDateCases[] = {
    {"N of 7, last run 7 days ago", true, 7, -7, "", true},
    {"N of 7, last run 6 days ago", true, 7, -6, "", false},
    {"N of 1, last run yesterday", true, 1, -1, "", true},
    {"N of 1, last run today", true, 1, 0, "", false},
    {"future date, N of 1", true, 1, 3, "", false},
    {"future date, N negative", true, -5, 3, "", true},
    {"N of 0", true, 0, 0, "", true},
    {"N negative", true, -3, 0, "", true},
    {"unreadable date", true, 7, std::nullopt, "31.13.20xx", true},
    {"empty date", true, 7, std::nullopt, "", true},
    {"limit off, last run today", false, 7, 0, "", true},
    {"German dates, 7 days ago", true, 7, -7, "", true, "de_DE.UTF-8"},
    {"German dates, 6 days ago", true, 7, -6, "", false, "de_DE.UTF-8"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DateLimit, ::testing::ValuesIn(kDateCases),
                         [](const ::testing::TestParamInfo<DateCase>& testInfo) {
                             return CaseName(testInfo.param.name);
                         });

// The four combinations of found or missing with DoIfFound 1 or 0. A launch is expected exactly
// when the two agree, which is the first and the last row.
TEST_F(LscRun, RunConditionDecidesTheLaunch)
{
    const std::string user = UserName();
    struct Condition
    {
        const char* section;
        std::string identifier;
        bool doIfFound;
        bool launched;
    };
    const Condition conditions[] = {
        {"found, run if found", user, true, true},
        {"found, run if missing", user, false, false},
        {"missing, run if found", Absent(), true, false},
        {"missing, run if missing", Absent(), false, true},
    };

    std::vector<Section> before = {Settings()};
    for (int i = 0; i < 4; ++i) {
        // Condition i has its own script c<i>.sh, so a marker tells which profile was launched,
        // and its section stands at index i + 1, after the settings. Without a LastRunDate key, a
        // stamp shows up as a new last line.
        before.push_back(
            {conditions[i].section,
             {{"HostName", conditions[i].identifier},
              {"Execute", world.WriteMarkerScript(world.Files(), "c" + std::to_string(i) + ".sh")},
              {"DoIfFound", conditions[i].doIfFound ? "1" : "0"}}});
    }
    world.WriteIni(IniText(before));
    const lsctest::RunResult run = world.Run({"/execute", "/debug"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    std::vector<Section> after = before;
    // The launched scripts are waited for first, and the look at the others comes in a second
    // loop. The last profile, c3, is one that is launched, so a script started by mistake before
    // it has had its chance to leave a marker by then. Checking all in one loop could look at c1
    // too early and miss it.
    for (int i = 0; i < 4; ++i) {
        const std::string marker = "c" + std::to_string(i) + ".sh";
        if (conditions[i].launched) {
            EXPECT_FALSE(world.WaitForMarker(marker).empty()) << conditions[i].section;
            after[i + 1] = Stamped(after[i + 1], ShortDate());
        }
    }
    for (int i = 0; i < 4; ++i) {
        if (!conditions[i].launched) {
            EXPECT_FALSE(world.MarkerExists("c" + std::to_string(i) + ".sh"))
                << conditions[i].section;
        }
    }
    const std::vector<std::string> log = world.ReadLogTexts();
    // Two of the conditions use the user's name, which is found, and two use the absent path. The
    // counts show that the probe's answer does not depend on DoIfFound.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Found: -1"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Found: 0"), 2);
    EXPECT_EQ(testsupport::ReadWholeFile(world.IniPath()), IniText(after));
}

// All three profiles meet their condition, so what differs is only whether the program is found.
// The log keeps the Execute value as stored, "relative.sh" and not the full path where it was
// found.
TEST_F(LscRun, ProgramIsLookedForAsStoredThenUnderDefaultExecDir)
{
    const std::string user = UserName();
    // The script exists only in DefaultExecDir, not in the program's working folder.
    world.WriteMarkerScript(world.Files(), "relative.sh");
    const std::vector<Section> before = {
        Settings(),
        {"relative", {{"HostName", user}, {"Execute", "relative.sh"}}},
        // Found on the search path only, which the scan does not search.
        {"search path", {{"HostName", user}, {"Execute", "sh"}}},
        {"web address", {{"HostName", user}, {"Execute", "http://127.0.0.1/relative.sh"}}},
    };
    world.WriteIni(IniText(before));
    const lsctest::RunResult run = world.Run({"/execute", "/debug"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    EXPECT_EQ(world.WaitForMarker("relative.sh"), "cwd=" + world.Files() + "\n");
    std::vector<std::string> expected = {"Load : settings"};
    Append(expected, Launched("relative", user, "relative.sh"));
    Append(expected,
           {"Load : search path", "Ping : " + user, "Found: -1", "Exec : Batch file not found",
            "Load : web address", "Ping : " + user, "Found: -1", "Exec : Batch file not found"});
    EXPECT_EQ(world.ReadLogTexts(), expected);

    std::vector<Section> after = before;
    // Only the profile whose program was found is stamped. "Batch file not found" does not count
    // as a launch attempt, so the other two sections get no LastRunDate.
    after[1] = Stamped(after[1], ShortDate());
    EXPECT_EQ(testsupport::ReadWholeFile(world.IniPath()), IniText(after));
}

// The settings section is scanned like a profile as soon as it has both HostName and Execute. It
// is the only section here, so the lines from Launched() must be the whole log, and its stamp goes
// after the keys that hold settings.
TEST_F(LscRun, SettingsSectionWithBothKeysIsLaunchedAndStamped)
{
    const std::string user = UserName();
    const std::string script = world.WriteMarkerScript(world.Files(), "settings.sh");
    Section settings = Settings();
    settings.keys.emplace_back("HostName", user);
    settings.keys.emplace_back("Execute", script);
    const std::vector<Section> before = {settings};
    world.WriteIni(IniText(before));

    const lsctest::RunResult run = world.Run({"/execute", "/debug"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(world.WaitForMarker("settings.sh").empty());
    EXPECT_EQ(world.ReadLogTexts(), Launched("settings", user, script));
    EXPECT_EQ(testsupport::ReadWholeFile(world.IniPath()),
              IniText({Stamped(settings, ShortDate())}));
}

// The stamp is written after the launch, so when the write is refused the first script has already
// run. The scan then ends with exit code 1 and does not go on to the second profile.
TEST_F(LscRun, RefusedWriteEndsTheScanAfterTheLaunch)
{
    if (!std::filesystem::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "setpriv is missing, and as root the read-only folder would be written";
    const std::string user = UserName();
    const std::string first = world.WriteMarkerScript(world.Files(), "first.sh");
    const std::string second = world.WriteMarkerScript(world.Files(), "second.sh");
    const std::string ini = IniText({Settings(),
                                     {"first", {{"HostName", user}, {"Execute", first}}},
                                     {"second", {{"HostName", user}, {"Execute", second}}}});
    world.WriteIni(ini);
    // The files stay writable, so the store and the log can open them, but the folder
    // refuses the replacement file that every INI write makes.
    testsupport::WriteWholeFile(world.LogPath(), "");
    std::filesystem::permissions(world.DataDir(), std::filesystem::perms(0555));

    // The last argument is a command put before lsc. Root passes over permission bits by way of
    // these capabilities; once setpriv has taken them out of the bounding set, the program it
    // starts does not get them and meets the read-only folder like an ordinary user.
    const lsctest::RunResult run =
        world.Run({"/execute", "/debug"}, {},
                  {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"});

    // Given back before the first check, because entries cannot be removed from a folder without
    // write permission, and whatever the checks find, the folder must be fit for cleaning up.
    std::filesystem::permissions(world.DataDir(), std::filesystem::perms::owner_all);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "LSC: Unable to write to " + world.IniPath() + "\n");
    EXPECT_FALSE(world.WaitForMarker("first.sh").empty());
    std::vector<std::string> expected = {"Load : settings"};
    Append(expected, Launched("first", user, first));
    // The log ends with the Exec line of the first profile. There is no "Load : second", so the
    // scan stopped before it loaded the next section.
    EXPECT_EQ(world.ReadLogTexts(), expected);
    EXPECT_FALSE(world.MarkerExists("second.sh"));
    EXPECT_EQ(testsupport::ReadWholeFile(world.IniPath()), ini);
}

TEST_F(LscRun, ShellMetacharactersInParametersArriveAsPlainArguments)
{
    const std::string user = UserName();
    const std::string script = world.WriteMarkerScript(world.Files(), "plain.sh");
    const std::string x = world.Root() + "/x";
    const std::string y = world.Root() + "/y";
    const std::string z = world.Root() + "/z";
    // Quotes group words and are removed, and nothing else has a meaning: ";" and "|" are
    // arguments of their own, while "$(touch y)" and '`touch z`' arrive as one argument each with
    // the blank inside. This makes nine arguments in all.
    const std::string parameters =
        "; touch " + x + " \"$(touch " + y + ")\" '`touch " + z + "`' $(id) `id` | cat";
    world.WriteIni(IniText(
        {Settings(),
         {"plain", {{"HostName", user}, {"Execute", script}, {"Parameters", parameters}}}}));

    const lsctest::RunResult run = world.Run({"/execute", "/debug"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(world.WaitForMarker("plain.sh"),
              "cwd=" + world.Files() + "\narg=;\narg=touch\narg=" + x + "\narg=$(touch " + y
                  + ")\narg=`touch " + z + "`\narg=$(id)\narg=`id`\narg=|\narg=cat\n");
    // Each file stands for one way a shell could have taken part: x appears if ";" started a new
    // command, y if the $( ) was carried out, z if the backticks were.
    EXPECT_FALSE(std::filesystem::exists(x));
    EXPECT_FALSE(std::filesystem::exists(y));
    EXPECT_FALSE(std::filesystem::exists(z));
}

// What is expected is split into separate flags because they do not follow from each other: a run
// that stays in memory finishes its scan and still ends with 1 for want of a display.
struct EntryCase
{
    const char* name;
    std::vector<std::string> args;
    bool stayInMemory;
    bool scans;
    bool logs;
    /// Without a display: the window and the resident mode say so and end with 1.
    bool needsDisplay;
};

void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgramEntry : public LscRun, public ::testing::WithParamInterface<EntryCase>
{
};

TEST_P(ProgramEntry, SwitchesChooseTheMode)
{
    const EntryCase& c = GetParam();
    const std::string user = UserName();
    const std::string script = world.WriteMarkerScript(world.Files(), "entry.sh");
    Section settings = Settings();
    settings.keys.emplace_back("StayInMemory", c.stayInMemory ? "1" : "0");
    world.WriteIni(IniText({settings, {"entry", {{"HostName", user}, {"Execute", script}}}}));

    const lsctest::RunResult run = world.Run(c.args);
    EXPECT_EQ(run.exitCode, c.needsDisplay ? 1 : 0) << c.name << ": " << run.err;
    if (c.scans) {
        EXPECT_FALSE(world.WaitForMarker("entry.sh").empty()) << c.name;
    } else {
        EXPECT_FALSE(world.MarkerExists("entry.sh")) << c.name;
    }
    if (c.logs) {
        // One Load line for the settings and the four lines of a launched profile, as in
        // Launched(). The log is checked by its length here, since its texts are covered by the
        // other tests.
        EXPECT_EQ(world.ReadLogTexts().size(), 5u) << c.name;
    } else {
        EXPECT_FALSE(std::filesystem::exists(world.LogPath())) << c.name;
    }
    // Compares both ways: the message must appear when a display is needed and must not appear
    // when it is not.
    EXPECT_EQ(run.err.find("needs a display") != std::string::npos, c.needsDisplay) << c.name;
}

// A word counts as a switch after one of "/", "|" or "-", in capitals or not. Without that
// character "debug" is passed over, so the scan runs but leaves no log. "execute" without it, or
// with two of them, starts no scan, and the program goes for its window instead. "/debug" without
// a scan creates no log either.
const EntryCase kEntryCases[] = {
    {"execute and debug", {"/execute", "/debug"}, false, true, true, false},
    {"vertical bar and capitals", {"|EXECUTE", "-Debug"}, false, true, true, false},
    {"debug without a switch character", {"/execute", "debug"}, false, true, false, false},
    {"execute without a switch character", {"execute", "/debug"}, false, false, false, true},
    {"two switch characters", {"--execute"}, false, false, false, true},
    {"no parameters", {}, false, false, false, true},
    {"stay in memory", {"/execute"}, true, true, false, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProgramEntry, ::testing::ValuesIn(kEntryCases),
                         [](const ::testing::TestParamInfo<EntryCase>& testInfo) {
                             return CaseName(testInfo.param.name);
                         });

// The scan comes first and the need for a display is noticed afterwards, so exit code 1 does not
// mean that nothing happened: the script has run and its section is stamped. The run also returns
// in spite of RepeatMinutes, as there is no resident mode to repeat the scan.
TEST_F(LscRun, ResidentModeWithoutADisplayScansStampsAndSaysWhyItEnds)
{
    const std::string user = UserName();
    const std::string script = world.WriteMarkerScript(world.Files(), "resident.sh");
    Section settings = Settings();
    settings.keys.emplace_back("StayInMemory", "1");
    settings.keys.emplace_back("RepeatMinutes", "1");
    const Section profile{"resident", {{"HostName", user}, {"Execute", script}}};
    world.WriteIni(IniText({settings, profile}));

    const lsctest::RunResult run = world.Run({"/execute"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("LSC: the scan is done, but staying resident (StayInMemory) needs a"
                           " display"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(world.WaitForMarker("resident.sh").empty());
    EXPECT_EQ(testsupport::ReadWholeFile(world.IniPath()),
              IniText({settings, Stamped(profile, ShortDate())}));
}

// Without "/execute" the program wants its window. The log belongs to the scan, so "/debug" alone
// must not leave a log file behind.
TEST_F(LscRun, WindowWithoutADisplaySaysHowToScan)
{
    world.WriteIni(IniText({Settings()}));
    const lsctest::RunResult run = world.Run({"/debug"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("To scan the profiles without a window, run `lsc /execute`."),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(world.LogPath()));
}

// A file with no sections gives the scan nothing to do. No log is started in spite of "/debug",
// and no settings or defaults are written into the file, which stays empty.
TEST_F(LscRun, EmptyIniEndsAtOnce)
{
    world.WriteIni("");
    const lsctest::RunResult run = world.Run({"/execute", "/debug"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(std::filesystem::exists(world.LogPath()));
    EXPECT_EQ(testsupport::ReadWholeFile(world.IniPath()), "");
}

TEST_F(LscRun, HelpAndVersionPrintAndTouchNothing)
{
    // The data folder is taken away first, so that anything the two runs create there shows in the
    // last check. Help is asked for together with "/execute" to show that it wins over a scan.
    std::filesystem::remove_all(world.DataDir());
    const lsctest::RunResult help = world.Run({"/execute", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    // With a start position of 0, rfind can match only at the very beginning, so this tests that
    // the output starts with the text.
    EXPECT_EQ(help.out.rfind("Usage: lsc", 0), 0u) << help.out;

    const lsctest::RunResult version = world.Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("lsc ") + LANSCOUT_VERSION + "\n");
    EXPECT_FALSE(std::filesystem::exists(world.DataDir()));
}

// Web addresses probed by the whole program against servers that misbehave, and by two
// instances that share one temporary folder.
class LscWebProbe : public LscRun
{
protected:
    void SetUp() override
    {
        // Comes first because it holds the check of the user's name. A skip there returns from the
        // base method alone, so the line below still runs, but GoogleTest leaves out the test
        // body.
        LscRun::SetUp();
        server.Serve("/page", 200, "<html>here</html>");
    }

    // The order of a directory listing is not specified, so comparing the result with a list is
    // reliable for no entry or one entry, as the tests here do.
    std::vector<std::string> TmpEntries(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // A proxy named in the environment must not stand between lsc and the test's server.
    testsupport::ScopedEnv noProxy{"no_proxy", "127.0.0.1"};
    testsupport::HttpServer server;
};

TEST_F(LscWebProbe, TricklingServerIsNotFoundAfterThirtySeconds)
{
    // Two bytes a second never trip a stall limit; only the time limit ends the probe.
    server.Trickle("/trickle", std::chrono::milliseconds(500));
    const std::string script = world.WriteMarkerScript(world.Files(), "found.sh");
    world.WriteIni(IniText(
        {Settings(), {"slow", {{"HostName", server.Url("/trickle")}, {"Execute", script}}}}));
    // A steady clock, so that a change of the system time during the long wait cannot bend the
    // measurement.
    const auto start = std::chrono::steady_clock::now();
    const lsctest::RunResult run = world.Run({"/execute", "/debug"});
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(world.ReadLogTexts(),
              (std::vector<std::string>{"Load : settings", "Load : slow",
                                        "Ping : " + server.Url("/trickle"), "Found: 0"}));
    // The bounds lie around a limit of thirty seconds: one second less for rounding, and fifteen
    // more for starting the program on a busy machine. A probe that gave up early on the slow
    // server would fail the first check, one without a time limit the second. The test itself
    // therefore takes about half a minute.
    EXPECT_GE(took, std::chrono::seconds(29));
    EXPECT_LT(took, std::chrono::seconds(45));
    EXPECT_FALSE(world.MarkerExists("found.sh"));
}

TEST_F(LscWebProbe, EndlessServerIsFoundAndLeavesNothingEvenWhenKilled)
{
    // An answer that never ends still counts as found, so the probe has to stop reading by itself.
    // If it waited for the end of the body, it would run into its time limit.
    server.ServeEndless("/endless");
    server.Trickle("/trickle", std::chrono::milliseconds(100));
    // A temporary folder of its own, so that whatever the listing shows was left by the program
    // under test.
    const std::string tmp = world.Root() + "/own-tmp";
    std::filesystem::create_directories(tmp);
    const std::string script = world.WriteMarkerScript(world.Files(), "found.sh");
    world.WriteIni(IniText(
        {Settings(), {"endless", {{"HostName", server.Url("/endless")}, {"Execute", script}}}}));
    const lsctest::RunResult run = world.Run({"/execute", "/debug"}, {{"TMPDIR", tmp}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(world.WaitForMarker("found.sh").empty());
    EXPECT_EQ(TmpEntries(tmp), std::vector<std::string>{});

    // Killed in the middle of a download: nothing of it stays in the temporary folder.
    world.WriteIni(IniText(
        {Settings(), {"killed", {{"HostName", server.Url("/trickle")}, {"Execute", script}}}}));
    // SIGKILL cannot be caught, so lsc gets no chance to tidy up. At one byte every 100
    // milliseconds the download is still going on after two seconds, well inside the probe's time
    // limit. An empty folder afterwards means that no cleanup at exit was needed.
    const lsctest::RunResult killed = world.Run({"/execute", "/debug"}, {{"TMPDIR", tmp}},
                                                {"/usr/bin/timeout", "-s", "KILL", "2"});
    // Shows that the run really was cut off and did not end normally before the signal.
    EXPECT_NE(killed.exitCode, 0);
    EXPECT_EQ(TmpEntries(tmp), std::vector<std::string>{});
}

TEST_F(LscWebProbe, TwoInstancesSharingTheTemporaryFolderGiveNoWrongAnswer)
{
    // Each instance has its own INI file and log, and both probe at the same time with one
    // temporary folder, where another user's lsc.tmp stands.
    const std::string tmp = world.Root() + "/shared-tmp";
    std::filesystem::create_directories(tmp);
    testsupport::WriteWholeFile(tmp + "/lsc.tmp", "someone else's");
    // Only root can give a file to another user. Without root the file keeps our own user as its
    // owner, and the test still checks that its content is left alone.
    if (geteuid() == 0) {
        ASSERT_EQ(chown((tmp + "/lsc.tmp").c_str(), 65534, 65534), 0);
    }
    lsctest::LscWorld second;
    constexpr int kProfiles = 20;
    std::vector<Section> sections{Settings()};
    std::vector<std::string> expected{"Load : settings"};
    // Even numbers ask for the page that exists and odd ones for an address that is not served, so
    // neighbours expect opposite answers. If one instance picked up a result of the other while
    // they were a step apart, a Found line would come out wrong.
    for (int i = 0; i < kProfiles; ++i) {
        const std::string url = server.Url(i % 2 == 0 ? "/page" : "/missing");
        sections.push_back(
            {"p" + std::to_string(i), {{"HostName", url}, {"Execute", "/bin/true"}}});
        Append(expected, {"Load : p" + std::to_string(i), "Ping : " + url,
                          i % 2 == 0 ? "Found: -1" : "Found: 0"});
        if (i % 2 == 0)
            expected.push_back("Exec : /bin/true ");
    }
    world.WriteIni(IniText(sections));
    second.WriteIni(IniText(sections));
    // Each world set XDG_CONFIG_HOME for the process when it was made; each run names its own.
    const auto environment = [&](const lsctest::LscWorld& of) {
        return std::map<std::string, std::string>{
            {"TMPDIR", tmp},
            {"XDG_CONFIG_HOME", std::filesystem::path(of.DataDir()).parent_path().string()}};
    };
    // Written by the second thread and read after the join, so no lock is needed.
    lsctest::RunResult other;
    std::thread secondRun([&] { other = second.Run({"/execute", "/debug"}, environment(second)); });
    const lsctest::RunResult run = world.Run({"/execute", "/debug"}, environment(world));
    // Must stay ahead of the assertions: a failed ASSERT returns from the test, and destroying a
    // thread that has not been joined ends the whole process.
    secondRun.join();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(other.exitCode, 0) << other.err;
    EXPECT_EQ(world.ReadLogTexts(), expected);
    EXPECT_EQ(second.ReadLogTexts(), expected);
    // The other user's file must keep its content, and the listing below must show it as the sole
    // entry, so neither instance used that name or left a file of its own.
    EXPECT_EQ(testsupport::ReadWholeFile(tmp + "/lsc.tmp"), "someone else's");
    EXPECT_EQ(TmpEntries(tmp), std::vector<std::string>{"lsc.tmp"});
}

// A web address whose server holds its answer keeps the scan in the probe while the test edits
// the profile, as another instance's window or a text editor would; the stamp keeps the edits.
TEST_F(LscRun, EditsMadeDuringAProbeAreKept)
{
    std::string why;
    // Has to come before the server is made, because a socket belongs to the network in which it
    // was opened.
    if (!testsupport::EnterOwnNetwork(why))
        GTEST_SKIP() << why;
    testsupport::HttpServer server;
    constexpr int kProfiles = 20;
    std::vector<Section> before = {Settings()};
    for (int i = 0; i < kProfiles; ++i) {
        const std::string page = "/slow-" + std::to_string(i);
        server.Hold(page, 200, "up");
        before.push_back({"p" + std::to_string(i),
                          {{"HostName", server.Url(page)},
                           {"Execute", "/bin/true"},
                           {"Parameters", "as loaded"}}});
    }
    world.WriteIni(IniText(before));

    // Filled by the thread when the program has ended. It is still empty if no result came back,
    // which the first assertion after the join would show.
    std::optional<lsctest::RunResult> run;
    std::thread lsc([&] { run = world.Run({"/execute", "/debug"}); });
    std::vector<Section> expected = before;
    for (int i = 0; i < kProfiles; ++i) {
        const std::string page = "/slow-" + std::to_string(i);
        // The request tells the test that lsc has loaded this profile and is now waiting in its
        // probe, which is the moment the edit is meant for.
        if (server.WaitForRequest(page)) {
            // The reference goes into the expected list, so the edit made to the file below is
            // recorded there too. The 1 skips the settings section, and key 2 is Parameters.
            Section& edited = expected[static_cast<std::size_t>(i) + 1];
            edited.keys[2].second = "edited while probed";
            edited.keys.emplace_back("OnceAday", "1");
            // As a text editor saves: the whole file, written beside it and renamed over it.
            std::string text = testsupport::ReadWholeFile(world.IniPath());
            const std::string old = "Parameters=as loaded\n";
            // The inner search finds the section's header and the outer one the first matching
            // line after it. Later profiles still have the same line, so the start position picks
            // the right one. The closing bracket in the search text keeps "[p1]" from matching
            // "[p10]".
            const std::size_t at = text.find(old, text.find("[" + edited.name + "]\n"));
            text.replace(at, old.size(), "Parameters=edited while probed\nOnceAday=1\n");
            testsupport::WriteWholeFile(world.Root() + "/edited.ini", text);
            // A rename within one file system replaces the file in one step, so lsc sees either
            // the old text or the new one and no half-written file.
            std::filesystem::rename(world.Root() + "/edited.ini", world.IniPath());
        }
        // Released even when the request did not come; otherwise a late probe would hang on the
        // held page and the join below would have to wait for it.
        server.Release(page);
    }
    lsc.join();
    ASSERT_TRUE(run);
    ASSERT_EQ(run->exitCode, 0) << run->err;

    // The stamp comes last in each section, after the OnceAday line that was added during the
    // probe. Had lsc written back the section as it was loaded, that line and the new parameters
    // would be gone.
    for (int i = 1; i <= kProfiles; ++i)
        expected[static_cast<std::size_t>(i)] =
            Stamped(expected[static_cast<std::size_t>(i)], ShortDate());
    EXPECT_EQ(testsupport::ReadWholeFile(world.IniPath()), IniText(expected));
    const std::vector<std::string> log = world.ReadLogTexts();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Found: -1"), kProfiles);
}

// Names and values as a user writes them by hand: brackets in a section name, a byte-order
// mark before the settings, quotes around a program path and around each parameter.
TEST_F(LscRun, HandWrittenNamesAndQuotesAreScannedAsWritten)
{
    const std::string user = UserName();
    const std::string folder = world.Files() + "/my tools";
    std::filesystem::create_directories(folder);
    const std::string quoted = world.WriteMarkerScript(folder, "quoted.sh");
    const std::string relative = world.WriteMarkerScript(world.Files(), "relative.sh");
    const std::string after = world.WriteMarkerScript(world.Files(), "after.sh");
    // The names are written between brackets as they are, giving "[Office [2nd floor]]", "[a]b]"
    // and "[[x]]" in the file. The name must therefore run to the last bracket of the line, or the
    // stamp would miss its section. In Parameters, the outer pair of quotes surrounds two quoted
    // file names, and the script gets the two names without any quotes.
    const std::vector<Section> before = {
        Settings(),
        {"Office [2nd floor]",
         {{"HostName", user},
          {"Execute", "\"" + quoted + "\""},
          {"Parameters", "\"\"file one.txt\" \"file two.txt\"\""}}},
        {"a]b", {{"HostName", user}, {"Execute", "relative.sh"}}},
        {"[x]", {{"HostName", user}, {"Execute", after}}},
    };
    // The settings' DefaultExecDir is what finds relative.sh; a hidden [settings] would not.
    world.WriteIni("\xef\xbb\xbf" + IniText(before));

    const lsctest::RunResult run = world.Run({"/execute", "/debug"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The working folder is DefaultExecDir even though this script lies in "my tools", so it does
    // not follow the place of the program.
    EXPECT_EQ(world.WaitForMarker("quoted.sh"),
              "cwd=" + world.Files() + "\narg=file one.txt\narg=file two.txt\n");
    EXPECT_FALSE(world.WaitForMarker("relative.sh").empty());
    EXPECT_FALSE(world.WaitForMarker("after.sh").empty());

    std::vector<Section> stamped = before;
    for (std::size_t i = 1; i < stamped.size(); ++i)
        stamped[i] = Stamped(stamped[i], ShortDate());
    // The byte-order mark is expected at the start again, since writing the stamps must keep it.
    EXPECT_EQ(testsupport::ReadWholeFile(world.IniPath()), "\xef\xbb\xbf" + IniText(stamped));
}

TEST_F(LscRun, ReadOnlyIniFileIsToldOnStandardError)
{
    if (!std::filesystem::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "setpriv is missing, and root would write the read-only file";
    world.WriteIni(IniText({Settings()}));
    // Here the file is read-only and its folder is not, the reverse of the test with the refused
    // write. The run does not fail over it: it names the file it uses instead and ends with 0.
    std::filesystem::permissions(world.IniPath(), std::filesystem::perms::owner_read);

    const lsctest::RunResult run =
        world.Run({"/execute"}, {},
                  {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "LSC: cannot open " + world.IniPath() + " for writing; using "
                           + world.WorkDir() + "/Lanscout.ini instead\n");
}

} // namespace
