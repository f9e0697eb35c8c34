// The freshen program as a whole process, with its build-time hosts on fixed loopback ports.
#include "freshen/core/pad_reader.h"
#include "tests/freshen/app/wizard_fixture.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace freshentest {

namespace {

struct ProgramRun
{
    int exitCode = -1;
    std::string err;
    std::chrono::milliseconds took{0};
};

// Runs the program without a display and with `tmp` as its TMPDIR, as cron or a script would.
ProgramRun RunFreshen(const std::vector<std::string>& arguments, const std::string& tmp)
{
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        for (const char* drop : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "TMPDIR="}) {
            if (variable.rfind(drop, 0) == 0)
                goto next;
        }
        env.push_back(variable);
    next:;
    }
    env.push_back("TMPDIR=" + tmp);
    std::vector<std::string> argv = {"timeout", "60", FRESHEN_LOOPBACK};
    argv.insert(argv.end(), arguments.begin(), arguments.end());

    const std::string errFile = (std::filesystem::path(tmp).parent_path() / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    ProgramRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "timeout", &actions, nullptr, args.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status))
            run.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    run.err = testsupport::ReadWholeFile(errFile);
    return run;
}

// The hosts the program was built with: the maker's site answers the probe, the archive's
// port stays closed.
class FreshenProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_tmp);
        try {
            m_maker.emplace(FRESHEN_TEST_MAKER_PORT);
        } catch (const std::exception& error) {
            GTEST_SKIP() << "the fixed test port is taken (" << error.what() << ")";
        }
    }

    std::string PadUrl() const { return m_maker->Url("/pad.xml"); }
    ProgramRun Silent(const std::string& version, const std::string& pad)
    {
        return RunFreshen({"-a=Tool", "-v=" + version, "-p=" + pad, "-s"}, m_tmp);
    }
    // What the program left in TMPDIR. Qt makes the session's runtime folder there when the
    // session has none ("runtime-" and the user); that one is Qt's, not ours.
    std::string TmpListing() const
    {
        std::string names;
        for (const auto& entry : std::filesystem::directory_iterator(m_tmp)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("runtime-", 0) != 0)
                names += name + " ";
        }
        return names;
    }

    testsupport::TempDir m_root;
    std::string m_tmp = m_root / "tmp";
    std::optional<testsupport::HttpServer> m_maker;
};

TEST_F(FreshenProgramTest, SilentOutcomesAreItsExitCodes)
{
    PadFields complete;
    complete.downloadUrl = m_maker->Url("/update.bin");
    PadFields noVersion = complete;
    noVersion.version.clear();
    const std::string deadPad =
        "http://127.0.0.1:" + std::to_string(FRESHEN_TEST_ARCHIVE_PORT) + "/pad.xml";
    struct Case
    {
        const char* name;
        const PadFields* pad;
        bool probeAnswers;
        std::string padUrl;
        std::string version;
        int exitCode;
    };
    const Case cases[] = {
        {"up to date", &complete, true, PadUrl(), "2.0", 0},
        {"nothing listening", nullptr, false, deadPad, "1.0", 254},
        {"PAD missing, maker's site answers", nullptr, true, PadUrl(), "1.0", 253},
        {"PAD without version", &noVersion, true, PadUrl(), "1.0", 252},
        {"newer, no display", &complete, true, PadUrl(), "1.0", freshen::kNoDisplayExitCode},
    };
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
        // The private temporary folder is gone with the program.
        EXPECT_EQ(TmpListing(), "") << c.name;
    }
}

TEST_F(FreshenProgramTest, APlantedPadFileInTheSharedTemporaryFolderIsNeverRead)
{
    m_maker->Serve("/pad.xml", 404, "not here");
    m_maker->Serve("/robots.txt", 200, "User-agent: *\n");
    PadFields planted;
    planted.version = "1.0";
    testsupport::WriteWholeFile(m_tmp + "/freshen.xml", PadText(planted));
    EXPECT_EQ(Silent("1.0", PadUrl()).exitCode, 253);
    EXPECT_EQ(testsupport::ReadWholeFile(m_tmp + "/freshen.xml"), PadText(planted));
}

TEST_F(FreshenProgramTest, VisibleRunWithoutADisplaySaysSo)
{
    const ProgramRun run = RunFreshen({"-a=Tool", "-v=1.0", "-p=" + PadUrl()}, m_tmp);
    EXPECT_EQ(run.exitCode, freshen::kNoDisplayExitCode);
    EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
    EXPECT_TRUE(m_maker->RequestedPaths().empty());
}

TEST_F(FreshenProgramTest, AnErrorInAStepGoesToStandardErrorWithoutADisplay)
{
    // A temporary folder that is a file: freshen cannot make its own folder there.
    const std::string notAFolder = m_root / "file";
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
