#include "freshen/core/pad_reader.h"
#include "freshen/core/private_temp_folder.h"
#include "freshen/core/transfers.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_world.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using freshen::TIniRec;
using freshen::UpdateSaveResult;
using testsupport::HttpServer;

using testsupport::SortedEntries;

// An address on 127.0.0.1 where nothing listens: the port of a server that has stopped.
std::string DeadUrl(const std::string& path)
{
    // The server lives until the return value has been built, so the address holds a port that was
    // really in use and is given up as the function ends.
    const HttpServer gone;
    return gone.Url(path);
}

// GoogleTest builds a new fixture for each test, so a test may change the limits, hooks or record
// without undoing it. The hooks capture this and write into the members below, which is how a test
// sees the order and arguments of the calls.
class Transfers : public testing::Test
{
protected:
    Transfers()
    {
        m_rec.TempFolder = m_temp.Path();
        // Short bounds, so that a test of a bound ends in seconds.
        m_limits.small = {
            .connectTime = 5s, .stallTime = 2s, .totalTime = 2s, .maxBytes = 64 * 1024};
        // Zero for totalTime and maxBytes means no bound: tests below save hundreds of KiB under
        // these values. An update that hangs is therefore ended by stallTime alone.
        m_limits.update = {.connectTime = 5s, .stallTime = 2s, .totalTime = 0s, .maxBytes = 0};
        m_hooks.processEvents = [this] { ++m_events; };
        m_hooks.transferStarted = [this] { m_calls.push_back("started"); };
        m_hooks.transferEnded = [this] { m_calls.push_back("ended"); };
        m_hooks.progress = [this](std::int64_t received, std::int64_t total) {
            m_lastReceived = received;
            m_lastTotal = total;
        };
        // Stands in for the folder picker. An empty m_chosenFolder plays the part of a user who
        // cancels.
        m_hooks.browseForFolder = [this](const std::string& title) {
            m_calls.push_back("browse: " + title);
            return m_chosenFolder;
        };
    }

    // The order counts: the second address is asked only when the first gives no answer, and the
    // tests prove it by counting requests to /maker.
    std::vector<std::string> Probes() { return {m_server.Url("/archive"), m_server.Url("/maker")}; }
    // Counts exact matches in the server's list of requests, so it shows a repeated fetch as well
    // as one that never happened.
    int Requests(const std::string& path) const
    {
        const auto paths = m_server.RequestedPaths();
        return static_cast<int>(std::count(paths.begin(), paths.end(), path));
    }

    // A proxy named in the environment must not stand between the test and its own server.
    testsupport::ScopedEnv m_noProxy{"no_proxy", "127.0.0.1"};
    // Must stay ahead of m_temp: members are built in the order of declaration, and the private
    // folder is made inside m_world.Tmp(). Destruction runs the other way, so the private folder
    // goes before the world around it.
    testsupport::TempWorld m_world;
    freshen::PrivateTempFolder m_temp;
    HttpServer m_server;
    TIniRec m_rec;
    freshen::TransferLimits m_limits;
    freshen::TransferHooks m_hooks;
    int m_events = 0;
    std::vector<std::string> m_calls;
    // Both counters start at -1, a value no transfer reports, so a test that expects 0 cannot pass
    // when the progress hook was never called.
    std::int64_t m_lastReceived = -1;
    std::int64_t m_lastTotal = -1;
    testsupport::TempDir m_saveDir;
    // Reads m_saveDir, so it has to be declared after it. By default the picker thus returns a
    // folder that exists and is empty.
    std::string m_chosenFolder = m_saveDir.Path().string();
};

TEST_F(Transfers, PrivateTempFolderIsOursAloneAndGoesAway)
{
    // Declared outside the inner block, because the path is needed again after the folder object
    // has been destroyed.
    std::string path;
    {
        const freshen::PrivateTempFolder folder;
        path = folder.Path();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.back(), '/');
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // path begins with this prefix.
        EXPECT_EQ(path.rfind(m_world.Tmp() + "/freshen-", 0), 0U) << path;
        struct stat info
        {
        };
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // The mask drops the file type bits and leaves the permissions: 0700 gives the owner
        // everything and group and others nothing.
        EXPECT_EQ(info.st_mode & 0777, 0700U);
        EXPECT_NE(path, m_temp.Path());
        // What it holds goes with it; a symlink inside is removed, never followed.
        testsupport::WriteWholeFile(path + "freshen.xml", "x");
        std::filesystem::create_directory(path + "sub");
        testsupport::WriteWholeFile(m_world.Tmp() + "/outside", "keep");
        // The link leads back to the folder that holds both "outside" and the private folder. A
        // cleanup that followed it would delete "outside", which the last check would notice.
        std::filesystem::create_symlink(m_world.Tmp(), path + "sub/link");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(testsupport::ReadWholeFile(m_world.Tmp() + "/outside"), "keep");
}

TEST_F(Transfers, PrivateTempFolderIsEmptyWhenItCannotBeMade)
{
    // The fixture's m_temp was made before this change, so only the folder built on the next line
    // meets the missing TMPDIR. Failure shows as an empty path, not as an exception.
    const testsupport::ScopedEnv tmp("TMPDIR", m_world.Root() / "missing");
    const freshen::PrivateTempFolder folder;
    EXPECT_EQ(folder.Path(), "");
}

TEST_F(Transfers, CheckConnectionFetchesThePadFileAndStopsThere)
{
    m_server.Serve("/pad.xml", 200, "<Program_Version>2</Program_Version>");
    m_server.Serve("/archive", 200, "User-agent: *");
    m_rec.PadFile = m_server.Url("/pad.xml");
    EXPECT_TRUE(freshen::CheckConnection(m_rec, m_hooks, m_limits, Probes()));
    EXPECT_EQ(testsupport::ReadWholeFile(freshen::PadFilePath(m_rec)),
              "<Program_Version>2</Program_Version>");
    // The archive would have answered, so zero requests show that a fetched PAD file is proof
    // enough of a connection.
    EXPECT_EQ(Requests("/archive"), 0);
    EXPECT_GE(m_events, 1);
}

TEST_F(Transfers, CheckConnectionFallsBackToTheProbes)
{
    struct Case
    {
        const char* name;
        bool archiveAnswers;
        bool makerAnswers;
        bool connected;
        int makerRequests;
    };
    // The last column follows from the order of the probes. With the archive answering, the maker
    // is not asked (0); in the other two cases the archive fails first, so the maker is asked
    // once, whether or not it answers.
    const Case cases[] = {
        {"archive answers", true, true, true, 0},
        {"only the maker answers", false, true, true, 1},
        {"nobody answers", false, false, false, 1},
    };
    for (const Case& c : cases) {
        // A server for each case keeps the request counts apart; on a shared one the counts of
        // earlier cases would add up.
        HttpServer server;
        if (c.archiveAnswers)
            server.Serve("/archive", 200, "User-agent: *");
        if (c.makerAnswers)
            server.Serve("/maker", 200, "User-agent: *");
        // A PAD file left from an earlier run must not survive the failed download.
        testsupport::WriteWholeFile(freshen::PadFilePath(m_rec), "stale");
        m_rec.PadFile = server.Url("/missing.xml");
        EXPECT_EQ(freshen::CheckConnection(m_rec, m_hooks, m_limits,
                                           {server.Url("/archive"), server.Url("/maker")}),
                  c.connected)
            << c.name;
        EXPECT_FALSE(std::filesystem::exists(freshen::PadFilePath(m_rec))) << c.name;
        const auto paths = server.RequestedPaths();
        EXPECT_EQ(std::count(paths.begin(), paths.end(), "/maker"), c.makerRequests) << c.name;
    }
}

TEST_F(Transfers, CheckConnectionWithoutAnyServer)
{
    m_rec.PadFile = DeadUrl("/pad.xml");
    const auto started = Clock::now();
    EXPECT_FALSE(freshen::CheckConnection(m_rec, m_hooks, m_limits,
                                          {DeadUrl("/robots.txt"), DeadUrl("/robots.txt")}));
    // There are three attempts, the PAD file and two probes. Even if each used up the 2 s of
    // totalTime, that makes about 6 s, so 10 s leaves room for a slow machine.
    EXPECT_LT(Clock::now() - started, 10s);
    EXPECT_FALSE(std::filesystem::exists(freshen::PadFilePath(m_rec)));
}

// Another user can write to the shared temporary folder but not into ours, so a planted PAD
// file is never the one that the wizard reads.
TEST_F(Transfers, PlantedPadFileInTheSharedTempFolderIsNotSeen)
{
    testsupport::WriteWholeFile(m_world.Tmp() + "/freshen.xml",
                                "<Program_Version>99</Program_Version>");
    m_server.Serve("/archive", 200, "User-agent: *");
    m_rec.PadFile = m_server.Url("/missing.xml");
    EXPECT_TRUE(freshen::CheckConnection(m_rec, m_hooks, m_limits, Probes()));
    EXPECT_FALSE(std::filesystem::exists(freshen::PadFilePath(m_rec)));
    EXPECT_NE(freshen::PadFilePath(m_rec), m_world.Tmp() + "/freshen.xml");
    // The one entry is the answer of the archive probe, which is saved as freshen.tmp. The failed
    // PAD download adds nothing to the folder.
    EXPECT_EQ(SortedEntries(m_temp.Path()), std::vector<std::string>{"freshen.tmp"});
}

TEST_F(Transfers, SmallTransfersAreBounded)
{
    struct Case
    {
        const char* name;
        void (*serve)(HttpServer&, const std::string&);
    };
    // Each case is meant to meet a particular bound. The trickle sends something every 100 ms,
    // well within the 2 s of stallTime, so it takes totalTime to end it.
    const Case cases[] = {
        {"endless body hits the cap",
         [](HttpServer& server, const std::string& path) { server.ServeEndless(path); }},
        {"trickle hits the time limit",
         [](HttpServer& server, const std::string& path) { server.Trickle(path, 100ms); }},
        {"stall hits the time limit",
         [](HttpServer& server, const std::string& path) { server.Stall(path); }},
        {"body one byte over the cap",
         [](HttpServer& server, const std::string& path) {
             // 64 * 1024 + 1 is 65537 bytes, one more than the maxBytes of 65536 in
             // m_limits.small.
             server.ServeGenerated(path, 64 * 1024 + 1);
         }},
    };
    for (const Case& c : cases) {
        HttpServer server;
        c.serve(server, "/pad.xml");
        m_rec.PadFile = server.Url("/pad.xml");
        const auto started = Clock::now();
        // Both probes are dead, so the result hangs on the PAD download alone: a transfer wrongly
        // accepted would return true here.
        EXPECT_FALSE(
            freshen::CheckConnection(m_rec, m_hooks, m_limits, {DeadUrl("/a"), DeadUrl("/m")}))
            << c.name;
        EXPECT_LT(Clock::now() - started, 10s) << c.name;
        EXPECT_FALSE(std::filesystem::exists(freshen::PadFilePath(m_rec))) << c.name;
        // The folder must be quite empty: neither a partial PAD file nor a freshen.tmp from a
        // probe may stay behind.
        EXPECT_EQ(SortedEntries(m_temp.Path()), std::vector<std::string>{}) << c.name;
    }
}

TEST_F(Transfers, ProbeThatSendsTooMuchStillShowsAConnection)
{
    // The body runs past the 64 KiB cap, yet a server that sends too much has been reached. The
    // probe counts as answered, and /maker is not tried.
    m_server.ServeEndless("/archive");
    m_rec.PadFile = m_server.Url("/missing.xml");
    EXPECT_TRUE(freshen::CheckConnection(m_rec, m_hooks, m_limits, Probes()));
    EXPECT_EQ(Requests("/maker"), 0);
}

TEST_F(Transfers, DownloadUrlTargets)
{
    m_server.Serve("/robots.txt", 200, "User-agent: *");
    // An empty target stands for freshen.tmp in the record's TempFolder, as the next check shows.
    EXPECT_TRUE(freshen::DownloadUrl(m_rec, m_server.Url("/robots.txt"), "", false, m_hooks,
                                     m_limits.small));
    EXPECT_EQ(testsupport::ReadWholeFile(m_temp.Path() + "freshen.tmp"), "User-agent: *");

    // An existing target is deleted first, also when the transfer then fails.
    const std::string target = m_temp.Path() + "named.txt";
    testsupport::WriteWholeFile(target, "old");
    EXPECT_FALSE(freshen::DownloadUrl(m_rec, m_server.Url("/missing"), target, false, m_hooks,
                                      m_limits.small));
    EXPECT_FALSE(std::filesystem::exists(target));

    // Without a folder of its own, nothing is fetched into the current folder.
    const testsupport::ScopedWorkingDirectory cwd(m_world.Root().Path());
    // Joined to an empty folder, "freshen.tmp" would be a relative path and land in the current
    // folder. The working directory was moved into the test's world so that the last check looks
    // exactly there.
    m_rec.TempFolder.clear();
    EXPECT_FALSE(freshen::DownloadUrl(m_rec, m_server.Url("/robots.txt"), "", false, m_hooks,
                                      m_limits.small));
    EXPECT_FALSE(std::filesystem::exists(m_world.Root() / "freshen.tmp"));
}

TEST_F(Transfers, DownloadUpdateSavesIntoTheChosenFolder)
{
    // 300 * 1024 + 5 is 307205 bytes, an odd number, so the body cannot end on the edge of an
    // even-sized block. A copy that lost the last partial block would fail the comparison.
    const std::string body = HttpServer::GeneratedBody(300 * 1024 + 5);
    m_server.ServeGenerated("/files/tool-2.0.zip", body.size());
    m_rec.UpdateUrl = m_server.Url("/files/tool-2.0.zip");
    m_rec.UpdateFileName = "tool-2.0.zip";
    // A file of the same name in the chosen folder is replaced without a question, and kept.
    testsupport::WriteWholeFile(m_saveDir / "tool-2.0.zip", "old release");

    EXPECT_EQ(freshen::DownloadUpdate(m_rec, m_hooks, m_limits), UpdateSaveResult::usSaved);
    EXPECT_EQ(m_rec.SaveFolder, m_chosenFolder);
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both bodies of 300 KiB on a
    // mismatch.
    EXPECT_TRUE(testsupport::ReadWholeFile(m_saveDir / "tool-2.0.zip") == body);
    EXPECT_EQ(testsupport::ReadWholeFile(m_saveDir / "tool-2.0.zip.previous"), "old release");
    EXPECT_EQ(SortedEntries(m_saveDir.Path().string()),
              (std::vector<std::string>{"tool-2.0.zip", "tool-2.0.zip.previous"}));
    // The downloaded file stays in the temporary folder.
    EXPECT_TRUE(testsupport::ReadWholeFile(m_temp.Path() + "tool-2.0.zip") == body);
    // The order matters: the transfer is over before the picker opens, so the user chooses a
    // folder for a file that has already arrived.
    const std::vector<std::string> calls = {"started", "ended",
                                            "browse: Select a folder to save tool-2.0.zip"};
    EXPECT_EQ(m_calls, calls);
    EXPECT_EQ(m_lastReceived, static_cast<std::int64_t>(body.size()));
    EXPECT_EQ(m_lastTotal, static_cast<std::int64_t>(body.size()));
}

TEST_F(Transfers, ServerThatAnnouncesNoSizeGivesAProgressMaximumOfZero)
{
    m_server.Serve("/tool.zip", 200, "unsized body", false);
    m_rec.UpdateUrl = m_server.Url("/tool.zip");
    m_rec.UpdateFileName = "tool.zip";
    EXPECT_EQ(freshen::DownloadUpdate(m_rec, m_hooks, m_limits), UpdateSaveResult::usSaved);
    // m_lastTotal began at -1, so 0 proves that progress was reported and that the unknown size
    // was passed on as 0.
    EXPECT_EQ(m_lastTotal, 0);
    EXPECT_EQ(testsupport::ReadWholeFile(m_saveDir / "tool.zip"), "unsized body");
}

TEST_F(Transfers, CancelledFolderPickerThenTryAgainDownloadsAgain)
{
    m_server.Serve("/tool.zip", 200, "release");
    m_rec.UpdateUrl = m_server.Url("/tool.zip");
    m_rec.UpdateFileName = "tool.zip";
    // An empty answer from the picker gives usNoFolder and leaves SaveFolder empty, although the
    // download itself succeeded.
    m_chosenFolder.clear();
    EXPECT_EQ(freshen::DownloadUpdate(m_rec, m_hooks, m_limits), UpdateSaveResult::usNoFolder);
    EXPECT_EQ(m_rec.SaveFolder, "");
    m_chosenFolder = m_saveDir.Path().string();
    EXPECT_EQ(freshen::DownloadUpdate(m_rec, m_hooks, m_limits), UpdateSaveResult::usSaved);
    // Two requests show that the second call fetches the file again and does not reuse the copy
    // from the first.
    EXPECT_EQ(Requests("/tool.zip"), 2);
}

TEST_F(Transfers, FailedCopyKeepsTheOldFile)
{
    // 256 KiB is four times the file limit set below, so the copy is sure to break off before its
    // end.
    m_server.ServeGenerated("/tool.zip", 256 * 1024);
    m_rec.UpdateUrl = m_server.Url("/tool.zip");
    m_rec.UpdateFileName = "tool.zip";
    testsupport::WriteWholeFile(m_saveDir / "tool.zip", "old release");

    // The copy fails half-way: files may grow to 64 KiB only, from the moment the folder is
    // chosen, and the signal that the limit raises is ignored, so the write reports it.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // The limit is set inside the hook because the download writes the same 256 KiB to the
    // temporary folder first. Set any earlier, it would stop that write, and the result would be
    // usDownloadFailed.
    m_hooks.browseForFolder = [this](const std::string&) {
        // Only the soft limit drops to 64 KiB. The hard limit stays unlimited, since a process
        // without privileges cannot raise it again once it is lowered.
        rlimit small{64 * 1024, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &small);
        return m_chosenFolder;
    };
    const UpdateSaveResult result = freshen::DownloadUpdate(m_rec, m_hooks, m_limits);
    // Limit and signal handler belong to the whole process, so both are restored before any check.
    // The limit goes first: with the default handler back in place, a write beyond 64 KiB would
    // kill the process.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(result, UpdateSaveResult::usCopyFailed);
    // SaveFolder keeps the chosen folder even when the copy into it fails, unlike after a
    // cancelled picker.
    EXPECT_EQ(m_rec.SaveFolder, m_chosenFolder);
    EXPECT_EQ(testsupport::ReadWholeFile(m_saveDir / "tool.zip"), "old release");
    // Neither a half-written file nor a ".previous" copy is left beside the old release.
    EXPECT_EQ(SortedEntries(m_saveDir.Path().string()), std::vector<std::string>{"tool.zip"});
}

TEST_F(Transfers, CopyIntoAFolderThatIsNoneFails)
{
    m_server.Serve("/tool.zip", 200, "release");
    m_rec.UpdateUrl = m_server.Url("/tool.zip");
    m_rec.UpdateFileName = "tool.zip";
    // Three ways for a destination to be unusable: the folder does not exist, it is a regular
    // file, or it already holds a directory with the name of the download.
    for (const std::string& folder :
         {m_saveDir / "missing", m_saveDir / "file", m_saveDir / "holder"}) {
        testsupport::WriteWholeFile(m_saveDir / "file", "x");
        std::filesystem::create_directories(m_saveDir / "holder/tool.zip");
        m_chosenFolder = folder;
        EXPECT_EQ(freshen::DownloadUpdate(m_rec, m_hooks, m_limits), UpdateSaveResult::usCopyFailed)
            << folder;
    }
    // The directory in the way must still be there: it is neither replaced nor moved aside as an
    // old release would be.
    EXPECT_TRUE(std::filesystem::is_directory(m_saveDir / "holder/tool.zip"));
}

TEST_F(Transfers, UnsafeNamesAndAddressesAreNeverFetched)
{
    m_server.Serve("/dir/", 200, "listing");
    m_server.Serve("/..", 200, "parent");
    m_server.Serve("/.bashrc", 200, "rm -rf ~");
    struct Case
    {
        std::string url;
    };
    // The first three are served with status 200, so they would succeed if they were requested.
    // The others are no http addresses, and "FILE:" makes sure that capitals do not slip through.
    const std::string cases[] = {
        m_server.Url("/dir/"),
        m_server.Url("/.."),
        m_server.Url("/.bashrc"),
        "file:///etc/passwd",
        "ftp://127.0.0.1/tool.zip",
        "FILE:///etc/hostname",
        "/etc/passwd",
        "",
    };
    for (const std::string& url : cases) {
        m_rec.UpdateUrl = url;
        m_rec.UpdateFileName = freshen::FileNameFromUrl(url, '/');
        m_calls.clear();
        EXPECT_EQ(freshen::DownloadUpdate(m_rec, m_hooks, m_limits),
                  UpdateSaveResult::usDownloadFailed)
            << url;
        // The started and ended hooks stay paired even when nothing is fetched, and the picker
        // does not open after a failed download.
        EXPECT_EQ(m_calls, (std::vector<std::string>{"started", "ended"})) << url;
        EXPECT_EQ(SortedEntries(m_temp.Path()), std::vector<std::string>{}) << url;
        EXPECT_EQ(SortedEntries(m_saveDir.Path().string()), std::vector<std::string>{}) << url;
    }
    // Nothing at all reached the server in the whole loop, so the refusal comes before the request
    // and not after an answer.
    EXPECT_EQ(m_server.RequestedPaths(), std::vector<std::string>{});
}

// A click on Cancel arrives while the window handles events in the progress handler.
TEST_F(Transfers, CancelEndsTheDownloadWithinASecond)
{
    m_server.Stall("/stalled.zip");
    m_server.Trickle("/trickle.zip", 50ms);
    for (const char* path : {"/stalled.zip", "/trickle.zip"}) {
        // A copy for each round, because the handler sets Cancelled on it. On a shared record the
        // second round would start out cancelled.
        TIniRec rec = m_rec;
        rec.UpdateUrl = m_server.Url(path);
        rec.UpdateFileName = freshen::FileNameFromUrl(rec.UpdateUrl, '/');
        Clock::time_point cancelledAt{};
        int calls = 0;
        // Cancelling at the fifth call, not the first, lets the transfer get under way. The
        // handler refers to variables of this round, so each round must install a new one before
        // it downloads.
        m_hooks.processEvents = [&] {
            if (++calls == 5) {
                rec.Cancelled = true;
                cancelledAt = Clock::now();
            }
        };
        // Far longer than the test may take, so that the fixture's 2 s stall limit cannot end the
        // transfer and pass for a cancel.
        m_limits.update.stallTime = 60s;
        EXPECT_EQ(freshen::DownloadUpdate(rec, m_hooks, m_limits),
                  UpdateSaveResult::usDownloadFailed)
            << path;
        // If the handler ran fewer than five times, nothing was cancelled and the time measured
        // below would mean nothing, so the test stops here.
        ASSERT_NE(cancelledAt, Clock::time_point{}) << path;
        EXPECT_LT(Clock::now() - cancelledAt, 1s) << path;
        EXPECT_EQ(SortedEntries(m_temp.Path()), std::vector<std::string>{}) << path;
    }
}

TEST_F(Transfers, StalledUpdateEnds)
{
    // The update limits have no total time, so the 2 s of stallTime is all that can end this
    // transfer.
    m_server.Stall("/stalled.zip");
    m_rec.UpdateUrl = m_server.Url("/stalled.zip");
    m_rec.UpdateFileName = "stalled.zip";
    const auto started = Clock::now();
    EXPECT_EQ(freshen::DownloadUpdate(m_rec, m_hooks, m_limits),
              UpdateSaveResult::usDownloadFailed);
    EXPECT_LT(Clock::now() - started, 10s);
    EXPECT_EQ(SortedEntries(m_temp.Path()), std::vector<std::string>{});
}

TEST_F(Transfers, UpdateHasNoSizeCap)
{
    const std::size_t size = 3 * 1024 * 1024;
    m_server.ServeGenerated("/big.zip", size);
    m_rec.UpdateUrl = m_server.Url("/big.zip");
    m_rec.UpdateFileName = "big.zip";
    // Takes the library's own default limits in place of the fixture's. The 3 MiB body is 48 times
    // the cap that the fixture sets for small transfers.
    m_limits.update = freshen::TransferLimits{}.update;
    EXPECT_EQ(freshen::DownloadUpdate(m_rec, m_hooks, m_limits), UpdateSaveResult::usSaved);
    EXPECT_EQ(std::filesystem::file_size(m_saveDir / "big.zip"), size);
}

} // namespace
