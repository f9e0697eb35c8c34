/*
 * Checks how an identifier's text picks the kind of probe, and what verdict a whole INI file gets
 * when its profiles are explained without being launched. Texts go to the two parsers first, then
 * through ProbeWithKind against real files, names that cannot resolve and a test web server, and
 * last through ExplainProfiles, which reads the INI under the temporary world's config folder.
 * Probes of a gateway text run through Namespaces::In, and the server they need must be created in
 * that same namespace.
 */
#include "common/platform/local_time.h"
#include "common/platform/user.h"
#include "lsc/core/explain.h"
#include "lsc/core/identifier_kind.h"
#include "lsc/core/probe_identifier.h"
#include "lsc/core/probes.h"
#include "tests/support/http_server.h"
#include "tests/support/netns.h"
#include "tests/support/temp_world.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace lsc {
namespace {

namespace fs = std::filesystem;

// Each text goes to both parsers, and no row is accepted by both: a text belongs to one form at
// most.
TEST(IdentifierForms, GatewayAndShareTexts)
{
    struct Case
    {
        const char* text;
        // An accepted address comes out in lower case with colons, whichever separator it had:
        // AA-bb-CC-dd-EE-ff and aabbccddeeff both give the same style. Five pairs are too few and
        // give no value.
        std::optional<std::string> gateway;
        // Backslashes turn into slashes, a trailing separator goes, and special characters are
        // percent-encoded, so "a@b;c%d" becomes "a%40b%3Bc%25d". A server without a share, a user
        // before the server, or a ".." step gives no value.
        std::optional<std::string> share;
    };
    const Case cases[] = {
        {"gateway:AA-bb-CC-dd-EE-ff", "aa:bb:cc:dd:ee:ff", std::nullopt},
        {"Gateway:aabbccddeeff", "aa:bb:cc:dd:ee:ff", std::nullopt},
        {"gateway:aa:bb:cc:dd:ee", std::nullopt, std::nullopt},
        {"gateway:", std::nullopt, std::nullopt},
        {"\\\\server\\share", std::nullopt, "smb://server/share"},
        {"\\\\server\\share\\sub dir\\", std::nullopt, "smb://server/share/sub%20dir"},
        {"SMB://10.0.0.1/share/", std::nullopt, "smb://10.0.0.1/share"},
        {"smb://server/a@b;c%d", std::nullopt, "smb://server/a%40b%3Bc%25d"},
        {"smb://user@server/share", std::nullopt, std::nullopt},
        {"\\\\server", std::nullopt, std::nullopt},
        {"\\\\server\\", std::nullopt, std::nullopt},
        {"\\\\server\\share\\..\\other", std::nullopt, std::nullopt},
        {"smb://", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // The comparison is between optionals, so a refused text must yield nullopt; an empty
        // string would fail here.
        EXPECT_EQ(GatewayForm(c.text), c.gateway) << c.text;
        EXPECT_EQ(ShareForm(c.text), c.share) << c.text;
    }
}

// The new forms come after the folder, file and web-address tests: an existing file or folder
// with such a name is still found as one, and a web address stays a web address.
TEST(IdentifierKind, LocalTestsStillComeFirst)
{
    const testsupport::TempWorld world;
    // The names below are relative, so they must be created and probed from the temporary root.
    // Declared after the world, this object is destroyed before it.
    const testsupport::ScopedWorkingDirectory inRoot(world.Root().Path());
    // On this platform "\" is an ordinary character of a file name.
    fs::create_directories("gateway:aa:bb:cc:dd:ee:ff");
    testsupport::WriteWholeFile("\\\\server\\share", "x");
    fs::create_directories("smb:/server/share");
    // The colon form above is a folder and this dash form a file, so both local tests are shown to
    // come before the gateway form.
    testsupport::WriteWholeFile("gateway:02-00-00-00-00-01", "x");

    struct Case
    {
        const char* text;
        IdentifierKind kind;
        bool found;
    };
    // The first four rows exist on disk. The others do not, so their text alone decides:
    // "gateway:no-mac" holds no hardware address and ends up as a plain host name.
    const Case cases[] = {
        {"gateway:aa:bb:cc:dd:ee:ff", IdentifierKind::Directory, true},
        {"gateway:02-00-00-00-00-01", IdentifierKind::File, true},
        {"\\\\server\\share", IdentifierKind::File, true},
        {"smb://server/share", IdentifierKind::Directory, true},
        {"\\\\no-such-server.invalid\\share", IdentifierKind::Share, false},
        {"http://[::1]:9/page", IdentifierKind::WebAddress, false},
        // A label over 63 letters is refused by the system's resolver before any query.
        {"www.no-such-host-whose-first-label-is-longer-than-any-name-the-dns-allows.invalid",
         IdentifierKind::WebAddress, false},
        {"no-such-host.invalid", IdentifierKind::Host, false},
        {"gateway:no-mac", IdentifierKind::Host, false},
    };
    for (const Case& c : cases) {
        const ProbeOutcome outcome = ProbeWithKind(c.text);
        EXPECT_EQ(outcome.kind, c.kind) << c.text;
        EXPECT_EQ(outcome.found, c.found) << c.text;
        // The yes-or-no probe must agree with the one that also names the kind.
        EXPECT_EQ(ProbeIdentifier(c.text), c.found) << c.text;
    }
}

// A gateway identifier reads the routes and may echo the gateway, so it is asked only in a
// namespace of the test's own, where the only network is the loopback.
TEST(IdentifierKind, GatewayFormIsAskedOfTheGateway)
{
    testsupport::Namespaces namespaces;
    const std::string ns = namespaces.Add("kind");
    // An empty name means that the namespace could not be made, so the test is skipped, not
    // failed.
    if (ns.empty())
        GTEST_SKIP() << namespaces.SkipReason();
    const ProbeOutcome outcome =
        testsupport::Namespaces::In(ns, [] { return ProbeWithKind("gateway:02:00:00:00:00:02"); });
    // The kind follows from the text alone: it is Gateway even though no gateway can be found
    // here.
    EXPECT_EQ(outcome.kind, IdentifierKind::Gateway);
    EXPECT_FALSE(outcome.found);
}

TEST(IdentifierKind, WebAddressWithABracketedIPv6Host)
{
    EXPECT_TRUE(LooksLikeUrl("http://[::1]:8080/"));
    // Without the closing bracket the host has no end, and with a single slash, as below, there is
    // no authority part; neither is a web address.
    EXPECT_FALSE(LooksLikeUrl("http://[::1"));
    EXPECT_FALSE(LooksLikeUrl("http:/[::1]:8080/"));
    // The IPv4 test server answers on the IPv6 form of its address.
    testsupport::HttpServer server;
    server.Serve("/page", 200, "here");
    const std::string address = "http://[::ffff:127.0.0.1]:" + std::to_string(server.Port());
    const ProbeOutcome outcome = ProbeWithKind(address + "/page");
    EXPECT_EQ(outcome.kind, IdentifierKind::WebAddress);
    EXPECT_TRUE(outcome.found);
    // The same server is reached, but this page was never set up: an answering host is not enough
    // to count as found.
    EXPECT_FALSE(ProbeIdentifier(address + "/missing"));
}

// Every kind of identifier in one INI file: each row's verdict, nothing launched, the INI
// file unchanged to the byte and nothing else written. It runs in a namespace of its own, so
// the gateway probe can reach no real gateway.
TEST(Explain, EveryKindGetsItsVerdictAndNothingIsWritten)
{
    testsupport::Namespaces namespaces;
    const std::string ns = namespaces.Add("explain");
    if (ns.empty())
        GTEST_SKIP() << namespaces.SkipReason();
    const testsupport::TempWorld world;
    // The server's socket is made inside the namespace, where the probes look for it.
    const auto server = testsupport::Namespaces::In(ns, [] {
        // A socket stays in the namespace it was created in, so the server can still be reached
        // there after the lambda returns. The pointer lets it leave the lambda without being
        // moved.
        auto made = std::make_unique<testsupport::HttpServer>();
        made->Serve("/page", 200, "here");
        return made;
    });
    const std::string root = world.Root().Path().string();
    // The program's only effect is to create this file, so its absence at the end shows that no
    // profile was launched.
    const std::string marker = root + "/launched";
    testsupport::WriteWholeFile(root + "/prog.sh", "#!/bin/sh\ntouch " + marker + "\n");
    // Without the execute permission a launch would fail, and a missing marker would prove
    // nothing.
    fs::permissions(root + "/prog.sh", fs::perms::owner_all);
    fs::create_directories(root + "/folder");
    fs::create_directories(world.ConfigHome() + "/Lanscout");
    const std::string ini = world.ConfigHome() + "/Lanscout/Lanscout.ini";
    const std::optional<std::string> user = platform::GetUserName();
    ASSERT_TRUE(user);
    const std::string today = platform::FormatShortDate(platform::Today());
    // Each section is built for one verdict. In "host, held back" the host is not found and
    // DoIfFound=0 wants just that, so the condition holds and only the day limit can stop it. The
    // relative prog.sh is found through DefaultExecDir.
    const std::string content =
        "[settings]\nDefaultExecDir=" + root
        + "\n"
          "[user]\nHostName="
        + *user
        + "\nExecute=prog.sh\n"
          "[folder, not found wanted]\nHostName="
        + root
        + "/folder\nExecute=prog.sh\nDoIfFound=0\n"
          "[file, program missing]\nHostName="
        + root
        + "/prog.sh\nExecute=missing.sh\n"
          "[web]\nHostName="
        + server->Url("/page") + "\nExecute=" + root
        + "/prog.sh\n"
          "[gateway]\nHostName=gateway:02:00:00:00:00:09\nExecute=prog.sh\n"
          "[share]\nHostName=\\\\no-such-server.invalid\\share\nExecute=prog.sh\n"
          "[host, held back]\nHostName=no-such-host.invalid\nExecute=prog.sh\nDoIfFound=0\n"
          "OnceAday=1\nNumberOfDays=2\nLastRunDate="
        + today
        + "\n"
          "[nothing to probe]\nExecute=prog.sh\n";
    testsupport::WriteWholeFile(ini, content);

    const std::optional<std::vector<ExplainRow>> rows =
        testsupport::Namespaces::In(ns, [] { return ExplainProfiles(); });
    ASSERT_TRUE(rows);
    struct Expected
    {
        const char* profile;
        const char* kind;
        // No value means that nothing was probed, which differs from a probe that found nothing.
        std::optional<bool> found;
        const char* verdict;
    };
    // Rows follow the order of the file, and [settings] gets none.
    const Expected expected[] = {
        {"user", "user", true, "would run"},
        {"folder, not found wanted", "directory", true, "condition does not hold"},
        {"file, program missing", "file", true, "program not found"},
        {"web", "web address", true, "would run"},
        {"gateway", "gateway", false, "condition does not hold"},
        {"share", "share", false, "condition does not hold"},
        {"host, held back", "host", false, "day limit holds it back"},
        {"nothing to probe", "", std::nullopt, "no identifier"},
    };
    // The loop indexes the expected rows by position, so a differing count must stop the test
    // first.
    ASSERT_EQ(rows->size(), std::size(expected));
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const ExplainRow& row = (*rows)[i];
        EXPECT_EQ(row.profile, expected[i].profile);
        EXPECT_EQ(row.kind, expected[i].kind) << row.profile;
        EXPECT_EQ(row.found, expected[i].found) << row.profile;
        EXPECT_EQ(row.verdict, expected[i].verdict) << row.profile;
    }
    EXPECT_EQ((*rows)[6].dayLimit.rfind("held back until ", 0), 0U) << (*rows)[6].dayLimit;
    // Last run today with NumberOfDays=2 gives today plus two days as the first free date.
    EXPECT_EQ((*rows)[6].heldBackUntil, platform::AddDays(platform::Today(), 2));
    EXPECT_EQ((*rows)[0].dayLimit, "off");

    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(testsupport::ReadWholeFile(ini), content);
    // The one entry is the INI file itself; a log written beside it would make two.
    EXPECT_EQ(std::distance(fs::directory_iterator(world.ConfigHome() + "/Lanscout"),
                            fs::directory_iterator()),
              1);
    EXPECT_EQ(std::distance(fs::directory_iterator(world.Tmp()), fs::directory_iterator()), 0);

    const std::string table = FormatExplainTable(*rows);
    EXPECT_NE(table.find("Profile"), std::string::npos);
    EXPECT_NE(table.find("held back until"), std::string::npos);
    // A row's empty kind and its missing values all become null in JSON, and the object ends with
    // a line feed.
    EXPECT_EQ(FormatExplainJson((*rows)[7]),
              "{\"profile\":\"nothing to probe\",\"kind\":null,\"found\":null,\"ms\":null,"
              "\"day_limit\":\"off\",\"held_back_until\":null,\"verdict\":\"no identifier\"}\n");
}

TEST(Explain, IsoDatesShowEveryDigitOfTheYear)
{
    EXPECT_EQ(IsoDate({2037, 7, 12}), "2037-07-12");
    EXPECT_EQ(IsoDate({999, 1, 2}), "0999-01-02");
    // Years are padded to four digits, and a longer one gets a leading plus sign, as ISO 8601 does
    // for expanded years.
    EXPECT_EQ(IsoDate({5881612, 7, 12}), "+5881612-07-12");
}

TEST(Explain, AMissingOrUnreadableFileIsNoAnswerAndCreatesNothing)
{
    const testsupport::TempWorld world;
    EXPECT_FALSE(ExplainProfiles());
    EXPECT_FALSE(fs::exists(world.ConfigHome() + "/Lanscout"));
    // A folder in the INI file's place exists but cannot be read as a file. It is made only after
    // the check that the first call created nothing.
    fs::create_directories(world.ConfigHome() + "/Lanscout/Lanscout.ini");
    EXPECT_FALSE(ExplainProfiles());
}

} // namespace
} // namespace lsc
