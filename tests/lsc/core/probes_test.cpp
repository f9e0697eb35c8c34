#include "common/net/echo.h"
#include "common/platform/user.h"
#include "lsc/core/probes.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_world.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lsc {
namespace {

namespace fs = std::filesystem;

// Upper-cases every other letter, so the match has to ignore case both ways.
std::string MixCase(std::string s)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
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
    std::string Scratch() const { return m_world.Tmp() + "/lsc.tmp"; }

    testsupport::TempWorld m_world;
};

TEST_F(ProbesTest, FindsLocalIdentifiers)
{
    const std::string folder = m_world.Root() / "share";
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
    EXPECT_FALSE(IsCurrentUser(user->substr(1)));
}

TEST_F(ProbesTest, FindsAHostThatAnswersEcho)
{
    if (!net::EchoHost("127.0.0.1"))
        GTEST_SKIP() << "this machine allows no ICMP echo to 127.0.0.1";
    EXPECT_TRUE(ProbeIdentifier("127.0.0.1"));
}

class UrlProbeTest : public ProbesTest
{
protected:
    void SetUp() override
    {
        m_server.Serve("/page", 200, "<html>here</html>");
        m_base = m_server.Url("");
    }

    testsupport::HttpServer m_server;
    std::string m_base;
};

TEST_F(UrlProbeTest, WebAddressIsFoundThroughTheDownloadAndScratchFileRemoved)
{
    // The identifier does not resolve as a host name, so its echo fails and only the
    // download can find it.
    EXPECT_TRUE(ProbeIdentifier(m_base + "/page"));
    EXPECT_EQ(m_server.RequestedPaths(), std::vector<std::string>{"/page"});
    EXPECT_FALSE(fs::exists(Scratch()));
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

TEST_F(UrlProbeTest, MissingPageIsNotFoundEvenWithAStaleScratchFile)
{
    testsupport::WriteWholeFile(Scratch(), "left by an earlier run");
    EXPECT_FALSE(ProbeIdentifier(m_base + "/missing"));
    EXPECT_EQ(m_server.RequestedPaths(), std::vector<std::string>{"/missing"});
    EXPECT_FALSE(fs::exists(Scratch()));
}

TEST_F(UrlProbeTest, ScratchThatCannotBeRemovedIsNoDownload)
{
    // Something in the temporary folder that the probe can neither delete nor replace (here a
    // folder with content; in a shared /tmp another user's file) must not pass for the page.
    fs::create_directories(Scratch() + "/held");
    EXPECT_FALSE(ProbeIdentifier(m_base + "/missing"));
    EXPECT_FALSE(ProbeIdentifier(m_base + "/page"));
    EXPECT_TRUE(fs::is_directory(Scratch() + "/held"));
}

TEST_F(UrlProbeTest, LocalDirectoryOrFileOfTheSameNameWinsWithoutNetworkAccess)
{
    // Relative to the working directory, "http://127.0.0.1:<port>/page" is also a path.
    const testsupport::ScopedWorkingDirectory inRoot(m_world.Root().Path());
    const std::string folder = "http:/127.0.0.1:" + std::to_string(m_server.Port());
    fs::create_directories(folder + "/page");
    testsupport::WriteWholeFile(folder + "/file.html", "x");
    m_server.Serve("/file.html", 200, "x");

    EXPECT_TRUE(ProbeIdentifier(m_base + "/page"));
    EXPECT_TRUE(ProbeIdentifier(m_base + "/file.html"));
    EXPECT_TRUE(m_server.RequestedPaths().empty());
}

TEST_F(UrlProbeTest, IdentifiersThatAreNoWebAddressAreNeverDownloaded)
{
    const std::string port = std::to_string(m_server.Port());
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
