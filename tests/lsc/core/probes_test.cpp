#include "common/net/echo.h"
#include "common/platform/user.h"
#include "lsc/core/probe_identifier.h"
#include "lsc/core/probes.h"
#include "tests/support/echo_ways.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_world.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lsc {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Upper-cases every other letter, so the match has to ignore case both ways.
std::string MixCase(std::string s)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Even positions are raised and odd ones lowered, so "abcd" and "ABCD" both become "AbCd";
        // digits and signs stay as they are.
        if (s[i] >= 'a' && s[i] <= 'z' && i % 2 == 0)
            s[i] = static_cast<char>(s[i] - 'a' + 'A');
        else if (s[i] >= 'A' && s[i] <= 'Z' && i % 2 == 1)
            s[i] = static_cast<char>(s[i] - 'A' + 'a');
    }
    return s;
}

class ProbesTest : public testing::Test
{
protected:
    // Gives only the path; a test that wants something to stand there has to create it.
    std::string Scratch() const { return m_world.Tmp() + "/lsc.tmp"; }
    std::vector<std::string> TmpEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_world.Tmp()))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted to be comparable with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TempWorld m_world;
};

TEST_F(ProbesTest, FindsLocalIdentifiers)
{
    const std::string folder = m_world.Root() / "share";
    // A folder that looks like a text file: "*.txt" has to be satisfied by notes.txt, and "sub.*"
    // matches nothing but this folder, which does not count.
    fs::create_directories(folder + "/sub.txt");
    testsupport::WriteWholeFile(folder + "/notes.txt", "x");
    const std::optional<std::string> user = platform::GetUserName();
    ASSERT_TRUE(user.has_value());

    struct Case
    {
        const char* name;
        std::string identifier;
        bool found;
    };
    const Case cases[] = {
        {"directory", folder, true},
        {"file", folder + "/notes.txt", true},
        {"wildcard matching a file", folder + "/*.txt", true},
        {"wildcard matching only a directory", folder + "/sub.*", false},
        {"missing file", folder + "/absent.txt", false},
        {"user name in mixed case", MixCase(*user), true},
        {"another user name", *user + "x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProbeIdentifier(c.identifier), c.found) << c.name << ": " << c.identifier;

    EXPECT_TRUE(IsCurrentUser(MixCase(*user)));
    EXPECT_FALSE(IsCurrentUser(*user + "x"));
    // The name without its first letter: a match on the end of the name is not enough.
    EXPECT_FALSE(IsCurrentUser(user->substr(1)));
}

TEST_F(ProbesTest, FindsAHostThatAnswersEcho)
{
    if (const std::optional<std::string> reason = testsupport::WhyNoEchoCanBeSent())
        GTEST_SKIP() << *reason;
    // A dotted address, a name and an IPv6 literal, each answered over the loopback.
    EXPECT_TRUE(ProbeIdentifier("127.0.0.1"));
    EXPECT_TRUE(ProbeIdentifier("localhost"));
    EXPECT_TRUE(ProbeIdentifier("::1"));
}

class UrlProbeTest : public ProbesTest
{
protected:
    void SetUp() override
    {
        m_server.Serve("/page", 200, "<html>here</html>");
        // The base has no path, so the tests append one that starts with a slash.
        m_base = m_server.Url("");
    }

    testsupport::HttpServer m_server;
    std::string m_base;
};

TEST_F(UrlProbeTest, WebAddressIsFoundThroughTheDownloadAndLeavesNothing)
{
    // The identifier does not resolve as a host name, so its echo fails and only the
    // download can find it.
    EXPECT_TRUE(ProbeIdentifier(m_base + "/page"));
    EXPECT_FALSE(ProbeIdentifier(m_base + "/missing"));
    // The exact list also shows that each page was asked for just once; a second attempt would add
    // an entry.
    EXPECT_EQ(m_server.RequestedPaths(), (std::vector<std::string>{"/page", "/missing"}));
    EXPECT_EQ(TmpEntries(), std::vector<std::string>{});
}

TEST_F(UrlProbeTest, AddressWithoutSchemeIsAskedForOverHttp)
{
    // A "://" further on, in a query, does not give the address a scheme.
    m_server.Serve("/go?to=http://a.b", 200, "x");
    const std::string host = "127.0.0.1:" + std::to_string(m_server.Port());
    EXPECT_TRUE(ProbeUrl(host + "/page"));
    EXPECT_TRUE(ProbeUrl(host + "/go?to=http://a.b"));
    EXPECT_EQ(m_server.RequestedPaths(), (std::vector<std::string>{"/page", "/go?to=http://a.b"}));
}

TEST_F(UrlProbeTest, NothingNamedLikeTheScratchFileChangesTheAnswerOrIsTouched)
{
    // What may stand under the scratch file's name in a shared temporary folder: an old file,
    // another user's file the probe may not remove, a folder, a link to a file elsewhere.
    const std::string elsewhere = m_world.Root() / "elsewhere.txt";
    testsupport::WriteWholeFile(elsewhere, "keep me");
    struct Case
    {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"left by an earlier run", [&] { testsupport::WriteWholeFile(Scratch(), "old"); }},
        {"another user's file (as an ordinary user, a read-only one of our own)",
         [&] {
             testsupport::WriteWholeFile(Scratch(), "old");
             if (geteuid() == 0) {
                 ASSERT_EQ(chown(Scratch().c_str(), 65534, 65534), 0);
                 fs::permissions(Scratch(), fs::perms::owner_read | fs::perms::owner_write);
             } else {
                 fs::permissions(Scratch(), fs::perms::owner_read);
             }
         }},
        {"a folder with content", [&] { fs::create_directories(Scratch() + "/held"); }},
        {"a link to a file elsewhere", [&] { fs::create_symlink(elsewhere, Scratch()); }},
    };
    for (const Case& c : cases) {
        fs::remove_all(Scratch());
        c.make();
        const auto before = fs::symlink_status(Scratch()).type();
        EXPECT_TRUE(ProbeIdentifier(m_base + "/page")) << c.name;
        EXPECT_FALSE(ProbeIdentifier(m_base + "/missing")) << c.name;
        EXPECT_EQ(fs::symlink_status(Scratch()).type(), before) << c.name;
        EXPECT_EQ(TmpEntries(), std::vector<std::string>{"lsc.tmp"}) << c.name;
        if (fs::is_regular_file(fs::symlink_status(Scratch()))) {
            EXPECT_EQ(testsupport::ReadWholeFile(Scratch()), "old") << c.name;
        }
    }
    EXPECT_EQ(testsupport::ReadWholeFile(elsewhere), "keep me");
}

TEST_F(UrlProbeTest, ServerThatNeverStopsIsFoundAfterTheByteCap)
{
    m_server.ServeEndless("/endless");
    // Three times the cap, so this page ends by itself but cannot be read in full within the
    // limit. Reaching the cap counts as found, because the server has plainly delivered the page.
    m_server.ServeGenerated("/large", 3 * kUrlProbeLimits.maxBytes);
    for (const char* path : {"/endless", "/large"}) {
        EXPECT_TRUE(ProbeUrl(m_base + path)) << path;
        EXPECT_EQ(TmpEntries(), std::vector<std::string>{}) << path;
    }
}

TEST_F(UrlProbeTest, TrickleEndsAtTheTimeLimitWithNoFileToBeSeen)
{
    m_server.Trickle("/trickle", 100ms);
    net::DownloadLimits limits = kUrlProbeLimits;
    // Shortened to keep the test quick. Unlike the byte cap, running out of time counts as not
    // found.
    limits.totalTime = 2s;
    const Clock::time_point start = Clock::now();
    // Written by the probe's thread and read by the loop below, so it has to be atomic.
    std::atomic<bool> done = false;
    std::thread probe([&] {
        EXPECT_FALSE(ProbeUrl(m_base + "/trickle", limits));
        done = true;
    });
    // While data is being written, the temporary folder shows no file that a killed run
    // could leave behind, or that another process could open.
    std::size_t looks = 0;
    for (; !done; ++looks) {
        EXPECT_EQ(TmpEntries(), std::vector<std::string>{});
        std::this_thread::yield();
    }
    probe.join();
    // Guards against an empty proof: if the probe had ended before the first look, the folder
    // would never have been checked during it.
    EXPECT_GT(looks, 0U);
    // The lower bound sits 100 ms under the limit of 2 s to allow for timing differences; the
    // upper one is wide enough for a slow machine and still shows that the probe ends.
    EXPECT_GE(Clock::now() - start, 1900ms);
    EXPECT_LT(Clock::now() - start, 10s);
}

TEST_F(UrlProbeTest, ProbesAtTheSameTimeDoNotClash)
{
    std::vector<std::thread> probes;
    // Eight threads add to it without a lock, so a plain int would be a data race.
    std::atomic<int> found = 0;
    for (int i = 0; i < 8; ++i)
        probes.emplace_back([&] { found += ProbeUrl(m_base + "/page") ? 1 : 0; });
    for (std::thread& probe : probes)
        probe.join();
    EXPECT_EQ(found, 8);
}

TEST_F(UrlProbeTest, LocalDirectoryOrFileOfTheSameNameWinsWithoutNetworkAccess)
{
    // Relative to the working directory, "http://127.0.0.1:<port>/page" is also a path.
    const testsupport::ScopedWorkingDirectory inRoot(m_world.Root().Path());
    // One slash after "http:" is enough, since the system reads the two in the identifier as one.
    const std::string folder = "http:/127.0.0.1:" + std::to_string(m_server.Port());
    fs::create_directories(folder + "/page");
    testsupport::WriteWholeFile(folder + "/file.html", "x");
    m_server.Serve("/file.html", 200, "x");

    EXPECT_TRUE(ProbeIdentifier(m_base + "/page"));
    EXPECT_TRUE(ProbeIdentifier(m_base + "/file.html"));
    // The server offers both pages too, so the probes would succeed either way; only the empty
    // list shows that the local entries decided it.
    EXPECT_TRUE(m_server.RequestedPaths().empty());
}

TEST_F(UrlProbeTest, IdentifiersThatAreNoWebAddressAreNeverDownloaded)
{
    const std::string port = std::to_string(m_server.Port());
    // Each one points at the running server but breaks one rule: the https scheme, a space, a dot
    // at the end, two dots in a row.
    const std::string cases[] = {
        "https://127.0.0.1:" + port + "/page",
        m_base + "/pa ge",
        m_base + "/page.",
        m_base + "/../page",
    };
    for (const std::string& identifier : cases)
        EXPECT_FALSE(ProbeIdentifier(identifier)) << identifier;
    EXPECT_TRUE(m_server.RequestedPaths().empty());
}

TEST(LooksLikeUrl, FollowsTheTextualRules)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool expected;
    };
    const Case cases[] = {
        {"4 characters", "www.", false},
        {"5 characters, otherwise fine", "www.a", false},
        {"www. + 2 (6 in all)", "www.ab", false},
        {"www. + 3 (7 in all)", "www.abc", true},
        {"www. in upper case", "WWW.abc", true},
        {"trailing dot", "www.example.", false},
        {"double dot", "www.exa..mple", false},
        {"space", "www.exa mple", false},
        {"tab", "www.exa\tmple", false},
        {"DEL", "www.exa\x7Fmple", false},
        {"byte 128", "www.exa\x80mple", false},
        {"tilde is printable", "www.ex~ample", true},
        {"http:// + 3 with a dot (10 in all)", "http://a.b", false},
        {"http:// + 4, first dot at 10", "http://ab.c", true},
        {"http:// + 4, first dot at 8", "http://.abc", true},
        {"dot before the scheme", "a.http://bcd", false},
        {"http:// without any dot", "http://localhost", false},
        {"upper-case scheme", "HTTP://ab.cd", true},
        {"https", "https://example.com", false},
        {"http:// later in the text", "xyzhttp://ab.cd", true},
        {"ftp", "ftp://example.com", false},
        {"plain host name", "fileserver.local", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LooksLikeUrl(c.text), c.expected) << c.name << ": " << c.text;
}

} // namespace
} // namespace lsc
