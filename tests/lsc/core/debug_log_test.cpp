#include "common/platform/local_time.h"
#include "lsc/core/debug_log.h"
#include "lsc/core/scan.h"
#ifndef _WIN32
#include "tests/support/http_server.h"
#include "tests/support/own_network.h"
#endif
#include "tests/support/temp_world.h"

#include <atomic>
#include <chrono>
#ifndef _WIN32
#include <fcntl.h>
#endif
#include <filesystem>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <stdexcept>
#include <thread>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <vector>

namespace {

using testsupport::ReadWholeFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;

const char* const kLocales[] = {"C", "en_US.UTF-8", "de_DE.UTF-8"};

bool LocaleInstalled(const char* name)
{
    const std::string old = std::setlocale(LC_TIME, nullptr);
    const bool installed = std::setlocale(LC_TIME, name) != nullptr;
    std::setlocale(LC_TIME, old.c_str());
    return installed;
}

class PerLocale : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        if (!LocaleInstalled(GetParam()))
            GTEST_SKIP() << "the locale " << GetParam() << " is not installed";
    }

    // The platform's date functions follow the environment, as the program's user sets it.
    ScopedEnv m_locale{"LC_ALL", std::string(GetParam())};
};

TEST_P(PerLocale, LogLineIsDateBlankTimeTabTextCrLf)
{
    TempDir dir;
    const std::string path = dir / "Lanscout.log";
    const std::string timeBefore = platform::Now().longTime;
    lsc::AppendLogLine(path, "Load : first");
    lsc::AppendLogLine(path, "Exec : /bin/true ");
    const std::string timeAfter = platform::Now().longTime;

    const std::string content = ReadWholeFile(path);
    const std::string date = platform::FormatShortDate(platform::Today());
    std::size_t start = 0;
    for (const char* text : {"Load : first", "Exec : /bin/true "}) {
        const std::size_t end = content.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << content;
        const std::string line = content.substr(start, end - start);
        ASSERT_EQ(line.rfind(date + " ", 0), 0u) << line;
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const std::string time = line.substr(date.size() + 1, tab - date.size() - 1);
        EXPECT_TRUE(time == timeBefore || time == timeAfter) << time;
        EXPECT_EQ(line.substr(tab + 1), text);
        // The date field is the form that LastRunDate takes, and reads back as today.
        EXPECT_TRUE(lsc::DateIsValid(date));
        EXPECT_EQ(platform::ParseShortDate(date), platform::Today());
        start = end + 2;
    }
    EXPECT_EQ(start, content.size());
}

TEST_P(PerLocale, DateIsValidAcceptsWhatTheScanWritesAndNothingElse)
{
    const platform::Date today = platform::Today();
    for (const platform::Date date :
         {platform::Date{1999, 12, 31}, platform::Date{2000, 2, 29}, platform::Date{2024, 1, 1},
          today, platform::AddDays(today, 400), platform::AddDays(today, -400)}) {
        const std::string written = platform::FormatShortDate(date);
        EXPECT_TRUE(lsc::DateIsValid(written)) << written;
        EXPECT_EQ(platform::ParseShortDate(written), date) << written;
    }
    for (const char* text : {"", " ", "garbage", "31.13.20xx", "99/99/99", "2024-02-30x"})
        EXPECT_FALSE(lsc::DateIsValid(text)) << "'" << text << "'";
}

INSTANTIATE_TEST_SUITE_P(Locales, PerLocale, ::testing::ValuesIn(kLocales),
                         [](const ::testing::TestParamInfo<const char*>& testInfo) {
                             std::string name;
                             for (const char* p = testInfo.param; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(AppendLogLine, CreatesTheFileAndAppendsAfterTheLastByte)
{
    TempDir dir;
    const std::string path = dir / "Lanscout.log";
    lsc::AppendLogLine(path, "Load : a");
    ASSERT_TRUE(std::filesystem::exists(path));
    // An earlier line without a line end stays as it is; the file only grows.
    testsupport::WriteWholeFile(path, "kept");
    lsc::AppendLogLine(path, "Load : b");
    const std::string content = ReadWholeFile(path);
    EXPECT_EQ(content.rfind("kept", 0), 0u);
    EXPECT_EQ(content.substr(content.size() - 10), "Load : b\r\n");
    EXPECT_EQ(content.find('\t'), content.find("Load : b") - 1);
}

TEST(AppendLogLine, SwallowsEveryFailure)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    struct Case
    {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"empty path", ""},
        {"a folder", dir / "folder"},
        {"a missing folder", dir / "missing/Lanscout.log"},
        {"a full disk", "/dev/full"},
    };
    for (const Case& c : cases) {
        lsc::AppendLogLine(c.path, "Load : lost");
        EXPECT_FALSE(std::filesystem::exists(dir / "missing")) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
}

// The event texts of a log, in file order, without their date and time.
std::vector<std::string> LoggedTexts(const std::string& log)
{
    std::vector<std::string> texts;
    for (std::size_t start = 0, end; (end = log.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        const std::size_t tab = log.find('\t', start);
        texts.push_back(log.substr(tab + 1, end - tab - 1));
    }
    return texts;
}

// A scan holds its lines back only while it loads and judges profiles: the lines of a scan
// that a failure or a stop ends in that moment still reach the file.
TEST(ScanLog, LinesOfAScanThatEndsEarlyStillReachTheFile)
{
    const testsupport::TempWorld world;
    const std::string folder = world.ConfigHome() + "/Lanscout";
    std::filesystem::create_directories(folder);
    testsupport::WriteWholeFile(folder + "/Lanscout.ini", "[first]\nHostName=" + folder
                                                              + "\nExecute=/bin/true\nDoIfFound=0\n"
                                                                "[second]\nHostName="
                                                              + folder + "\nExecute=/bin/true\n");
    lsc::Store store;
    const lsc::ScanHooks hooks{[](const lsc::TIniRec& rec) {
                                   if (rec.ProfileName == "second")
                                       throw std::runtime_error("stopped");
                               },
                               true};
    EXPECT_THROW(lsc::RunScan(store, hooks), std::runtime_error);
    EXPECT_EQ(LoggedTexts(ReadWholeFile(folder + "/Lanscout.log")),
              (std::vector<std::string>{"Load : first", "Ping : " + folder, "Found: -1"}));
}

#ifndef _WIN32
// The test HTTP server is built on Linux sockets.
// A probe may wait long or for ever (a network, a path on a dead file server): while it waits,
// every line before it is in the file, so the log shows which profile the scan is busy with.
TEST(ScanLog, EveryLineBeforeAProbeIsInTheFileWhileTheProbeWaits)
{
    std::string why;
    if (!testsupport::EnterOwnNetwork(why))
        GTEST_SKIP() << why;
    const testsupport::TempWorld world;
    const std::string folder = world.ConfigHome() + "/Lanscout";
    std::filesystem::create_directories(folder);
    testsupport::HttpServer server;
    server.Hold("/slow", 200, "up");
    // Both identifiers are found and neither profile runs when found: nothing is launched.
    testsupport::WriteWholeFile(folder + "/Lanscout.ini",
                                "[settings]\nHideBatch=1\n[local]\nHostName=" + folder
                                    + "\nExecute=/bin/true\nDoIfFound=0\n[held]\nHostName="
                                    + server.Url("/slow") + "\nExecute=/bin/true\nDoIfFound=0\n");
    const std::string log = folder + "/Lanscout.log";

    const std::vector<std::string> before = {"Load : settings", "Load : local", "Ping : " + folder,
                                             "Found: -1", "Load : held"};

    lsc::Store store;
    std::thread scan([&] { lsc::RunScan(store, {{}, true}); });
    const bool asked = server.WaitForRequest("/slow");
    // The log's writer appends them while the probe waits, a moment after it began.
    std::vector<std::string> whileWaiting;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (asked && (whileWaiting = LoggedTexts(ReadWholeFile(log))) != before
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.Release("/slow");
    scan.join();

    ASSERT_TRUE(asked);
    EXPECT_EQ(whileWaiting, before);
    std::vector<std::string> all = before;
    all.insert(all.end(), {"Ping : " + server.Url("/slow"), "Found: -1"});
    EXPECT_EQ(LoggedTexts(ReadWholeFile(log)), all);
}

// Windows has no FIFOs in the file system.
// A FIFO, or a device, in the log's place takes no line and never holds up the scan: the line
// is lost, also when a reader waits at the FIFO's other end.
TEST(AppendLogLine, SpecialFilesTakeNoLineAndNeverBlock)
{
    TempDir dir;
    const std::string fifo = dir / "Lanscout.log";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const bool withReader : {false, true}) {
        const int reader = withReader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        std::atomic<bool> returned{false};
        std::thread writer([&] {
            lsc::AppendLogLine(fifo, "Load : lost");
            returned = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!returned && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const bool blocked = !returned;
        // A writer caught in the FIFO's open is let go by a reader, so the test ends either way.
        const int release = withReader ? reader : open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        writer.join();
        char line[64];
        const ssize_t length = read(release, line, sizeof line);
        close(release);
        EXPECT_FALSE(blocked) << (withReader ? "with" : "without") << " a reader";
        EXPECT_LE(length, 0) << "a line went into the FIFO";
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    lsc::AppendLogLine("/dev/null", "Load : lost");
}
#endif

} // namespace
