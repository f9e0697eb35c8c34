// The freshen program as a whole process, with its build-time hosts on fixed loopback ports.
#include "freshen/core/pad_reader.h"
#include "freshen/core/wizard_machine.h"
#include "tests/freshen/app/freshen_program.h"
#include "tests/freshen/core/wizard_machine_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace freshentest {

namespace {

// Each case sets what the server answers for the PAD file and for the probe, runs the program
// silently and compares the exit code. The same run must also be quiet on standard error, except
// where a newer version is found, and leave its TMPDIR empty.
TEST_F(FreshenProgramTest, SilentOutcomesAreItsExitCodes)
{
    // The default fields announce version 2.0, so a program at 2.0 is up to date and one at 1.0 is
    // not.
    PadFields complete;
    complete.downloadUrl = m_maker->Url("/update.bin");
    PadFields noVersion = complete;
    noVersion.version.clear();
    // Nothing listens on the archive's port, so the connection is refused at once instead of
    // timing out.
    const std::string deadPad =
        "http://127.0.0.1:" + std::to_string(FRESHEN_TEST_ARCHIVE_PORT) + "/pad.xml";
    struct Case
    {
        const char* name;
        // Null means that the server answers the PAD request with 404.
        const PadFields* pad;
        bool probeAnswers;
        std::string padUrl;
        std::string version;
        int exitCode;
    };
    // The second and third cases both lack a PAD file and differ in the probe: without an answer
    // the result is 254, no connection, and with one it is 253, PAD not downloaded. The fourth
    // gets its PAD file, but one with no version, which gives 252.
    const Case cases[] = {
        {"up to date", &complete, true, PadUrl(), "2.0", 0},
        {"nothing listening", nullptr, false, deadPad, "1.0", 254},
        {"PAD missing, maker's site answers", nullptr, true, PadUrl(), "1.0", 253},
        {"PAD without version", &noVersion, true, PadUrl(), "1.0", 252},
        {"newer, no display", &complete, true, PadUrl(), "1.0", freshen::kNoDisplayExitCode},
    };
    // Both paths are set again in every pass, because the cases share one server and would
    // otherwise see the answers of the case before.
    for (const Case& c : cases) {
        if (c.pad != nullptr)
            m_maker->Serve("/pad.xml", 200, PadText(*c.pad));
        else
            m_maker->Serve("/pad.xml", 404, "not here");
        m_maker->Serve("/robots.txt", c.probeAnswers ? 200 : 404, "User-agent: *\n");
        const ProgramRun run = Silent(c.version, c.padUrl);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        if (c.exitCode == freshen::kNoDisplayExitCode)
            EXPECT_NE(run.err.find("a newer version of Tool (2.0) is available"), std::string::npos)
                << run.err;
        else
            EXPECT_EQ(run.err, "") << c.name;
        // The private temporary folder is gone with the program, and nothing else is left.
        EXPECT_EQ(TmpListing(), "") << c.name;
    }
}

// A hostile server must not retitle or clear the user's terminal, nor flood it.
TEST_F(FreshenProgramTest, AVersionFromTheServerReachesStandardErrorEscapedAndCut)
{
    using namespace std::string_literals;
    // The UTF-8 bytes of U+2026, a single character on screen.
    const std::string ellipsis = "\xE2\x80\xA6";
    struct Case
    {
        const char* name;
        // A std::string and not a char pointer, because one version contains a zero byte that
        // would end a C string early.
        std::string version;
        std::string shown;
    };
    // The raw strings hold the escapes as printable text: \x1b is four characters there, not the
    // control byte. In the long case "4." and 77 letters make 79 characters, and the ellipsis
    // brings the shown version to 80.
    const Case cases[] = {
        {"title and clear sequences", "2.0\x1b]0;owned\x07\x1b[2J",
         R"(2.0\x1b]0;owned\x07\x1b[2J)"},
        {"NUL", "3.0\0beta"s, R"(3.0\x00beta)"},
        {"800 KB", "4." + std::string(800 * 1024, 'x'), "4." + std::string(77, 'x') + ellipsis},
    };
    m_maker->Serve("/robots.txt", 200, "User-agent: *\n");
    for (const Case& c : cases) {
        PadFields pad;
        pad.version = c.version;
        pad.downloadUrl = m_maker->Url("/update.bin");
        m_maker->Serve("/pad.xml", 200, PadText(pad));
        const ProgramRun run = Silent("1.0", PadUrl());
        EXPECT_EQ(run.exitCode, freshen::kNoDisplayExitCode) << c.name;
        // The whole of standard error is compared, so a raw control byte or an uncut tail anywhere
        // in it fails the test.
        EXPECT_EQ(run.err, "freshen: a newer version of Tool (" + c.shown
                               + ") is available, but there is no display to show the wizard on.\n")
            << c.name;
    }
}

// The window is a module that only a run with a window loads: a silent check that finds the
// program up to date loads none of Qt's libraries. The dynamic loader itself lists every
// library that the process loads, at start and later, into a file of the test's.
TEST_F(FreshenProgramTest, ASilentCheckThatShowsNothingLoadsNoQtLibrary)
{
    PadFields complete;
    complete.downloadUrl = m_maker->Url("/update.bin");
    m_maker->Serve("/pad.xml", 200, PadText(complete));
    // The loader adds a dot and the process id to this name, so each process writes a file of its
    // own. RunFreshen starts the program through timeout, which inherits the variables, hence the
    // search for every "loader." file below.
    const std::string log = m_root / "loader";
    const ProgramRun run =
        RunFreshen({"-a=Tool", "-v=2.0", "-p=" + PadUrl(), "-s"}, m_tmp, std::chrono::seconds{60},
                   {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + log});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string mapped;
    for (const auto& entry : std::filesystem::directory_iterator(m_root.Path())) {
        if (entry.path().filename().string().starts_with("loader."))
            mapped += testsupport::ReadWholeFile(entry.path().string());
    }
    // This is the control for the two checks after it: an empty or missing log would also contain
    // no Qt library, but it would not contain libcurl either.
    EXPECT_NE(mapped.find("libcurl"), std::string::npos) << "the transfer library was not seen";
    EXPECT_EQ(mapped.find("libQt"), std::string::npos) << mapped;
    EXPECT_EQ(mapped.find("freshen-window"), std::string::npos) << mapped;
    // The PAD file arrived, so the probe was not needed and robots.txt was never requested.
    EXPECT_EQ(m_maker->RequestedPaths(), std::vector<std::string>{"/pad.xml"});
}

TEST_F(FreshenProgramTest, APlantedPadFileInTheSharedTemporaryFolderIsNeverRead)
{
    m_maker->Serve("/pad.xml", 404, "not here");
    m_maker->Serve("/robots.txt", 200, "User-agent: *\n");
    PadFields planted;
    // The planted file announces the very version that the run passes in. If it were read, the
    // result would be 0, up to date; 253 shows that only the server's 404 counted.
    planted.version = "1.0";
    testsupport::WriteWholeFile(m_tmp + "/freshen.xml", PadText(planted));
    EXPECT_EQ(Silent("1.0", PadUrl()).exitCode, 253);
    EXPECT_EQ(testsupport::ReadWholeFile(m_tmp + "/freshen.xml"), PadText(planted));
}

TEST_F(FreshenProgramTest, VisibleRunWithoutADisplaySaysSo)
{
    // Without -s the wizard itself is wanted, so the missing display is reported before anything
    // is fetched.
    const ProgramRun run = RunFreshen({"-a=Tool", "-v=1.0", "-p=" + PadUrl()}, m_tmp);
    EXPECT_EQ(run.exitCode, freshen::kNoDisplayExitCode);
    EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
    EXPECT_TRUE(m_maker->RequestedPaths().empty());
}

TEST_F(FreshenProgramTest, AnErrorInAStepGoesToStandardErrorWithoutADisplay)
{
    // A temporary folder that is a file: freshen cannot make its own folder there.
    const std::string notAFolder = m_root / "file";
    // RunFreshen puts its stderr.txt in the parent of the given folder, here m_root, so the
    // message can still be captured although TMPDIR is a plain file.
    testsupport::WriteWholeFile(notAFolder, "x");
    const ProgramRun run = RunFreshen({"-a=Tool", "-v=1.0", "-p=" + PadUrl(), "-s"}, notAFolder);
    EXPECT_EQ(run.exitCode, freshen::kStepErrorExitCode);
    EXPECT_EQ(run.err, "freshen: Unable to create a temporary folder in " + notAFolder + "/\n");
    EXPECT_TRUE(m_maker->RequestedPaths().empty());
}

TEST_F(FreshenProgramTest, EveryPadSampleWithItsOwnVersionIsUpToDateOrIncomplete)
{
    if (!std::filesystem::is_directory(LANSCOUT_PAD_SAMPLES))
        GTEST_SKIP() << "the PAD samples folder was not found when the build was configured";
    m_maker->Serve("/robots.txt", 200, "User-agent: *\n");
    for (const auto& entry : std::filesystem::directory_iterator(LANSCOUT_PAD_SAMPLES)) {
        if (entry.path().extension() != ".xml")
            continue;
        const std::string pad = testsupport::ReadWholeFile(entry.path().string());
        m_maker->Serve("/pad.xml", 200, pad);
        // The sample's own version is passed back as the installed one, so a complete sample
        // compares as equal and gives 0. A sample lacking the version or the primary download
        // address gives 252; when the version is the missing part, any installed version will do,
        // and 1.0 is used.
        const std::string version =
            freshen::TagText(pad, "<Program_Version>", "</Program_Version>");
        const bool complete =
            !version.empty()
            && !freshen::TagText(pad, "<Primary_Download_URL>", "</Primary_Download_URL>").empty();
        const ProgramRun run = Silent(version.empty() ? "1.0" : version, PadUrl());
        EXPECT_EQ(run.exitCode, complete ? 0 : 252) << entry.path().filename();
    }
}

} // namespace

} // namespace freshentest
