// The Wi-Fi identifier: how its text is read, how it is compared with what NetworkManager
// says, and how the networks seen are shown.

#include "lsc/core/identifier_kind.h"
#include "lsc/core/probe_identifier.h"
#include "lsc/core/wifi_identifier.h"
#include "tests/support/nm_mock.h"
#include "tests/support/temp_world.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace lsc {
namespace {

TEST(WifiIdentifier, Forms)
{
    struct Case
    {
        const char* text;
        std::optional<std::string> ssid; ///< nothing: not a Wi-Fi identifier
        std::string accessPoint;
    };
    const Case cases[] = {
        {"wifi:Office", "Office", ""},
        {"WiFi:Office", "Office", ""},
        // The name is all the rest, whatever it holds.
        {"wifi:Off@ice:aa:bb:cc:dd:ee:ff", "Off@ice:aa:bb:cc:dd:ee:ff", ""},
        {"wifi:Caf\xc3\xa9 \xe2\x98\x95", "Caf\xc3\xa9 \xe2\x98\x95", ""},
        {"wifi: spaced ", " spaced ", ""},
        {"wifi:*", "*", ""},
        {"wifi:", "", ""},
        {"wifi[AA-BB-CC-DD-EE-FF]:Office", "Office", "aa:bb:cc:dd:ee:ff"},
        {"wifi[aabbccddeeff]:a]b:c", "a]b:c", "aa:bb:cc:dd:ee:ff"},
        {"wifi[aa:bb:cc:dd:ee]:Office", std::nullopt, ""},
        {"wifi[aa:bb:cc:dd:ee:ff]Office", std::nullopt, ""},
        {"wifi[aa:bb:cc:dd:ee:ff:Office", std::nullopt, ""},
        {"wifinet", std::nullopt, ""},
        {"wifi", std::nullopt, ""},
        {"wif:Office", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const std::optional<WifiIdentifier> wifi = WifiForm(c.text);
        ASSERT_EQ(wifi.has_value(), c.ssid.has_value()) << c.text;
        if (!wifi)
            continue;
        EXPECT_EQ(wifi->ssid, *c.ssid) << c.text;
        EXPECT_EQ(wifi->accessPoint, c.accessPoint) << c.text;
    }
}

TEST(WifiIdentifier, MatchesTheExactNameAndTheAccessPointWhenGiven)
{
    const platform::WifiReading reading{
        {{"Office", "aa:bb:cc:dd:ee:01"}, {"", "aa:bb:cc:dd:ee:02"}, {"caf\xe9", ""}}, ""};
    struct Case
    {
        const char* text;
        bool found;
    };
    const Case cases[] = {
        {"wifi:Office", true},
        {"WIFI:Office", true},
        {"wifi:office", false},
        {"wifi:Office ", false},
        {"wifi:Off*", false},
        {"wifi:Offic?", false},
        {"wifi[aa:bb:cc:dd:ee:01]:Office", true},
        {"wifi[AA-BB-CC-DD-EE-01]:Office", true},
        {"wifi[aa:bb:cc:dd:ee:02]:Office", false},
        {"wifi:caf\xe9", true},
        {"wifi[aa:bb:cc:dd:ee:09]:caf\xe9", false},
        // A hidden network whose name is not known is nobody's.
        {"wifi:", false},
        {"wifi[aa:bb:cc:dd:ee:02]:", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WifiMatches(*WifiForm(c.text), reading), c.found) << c.text;
}

TEST(WifiIdentifier, TheNetworksSeenAreShownEscaped)
{
    struct Case
    {
        platform::WifiReading reading;
        const char* shown;
    };
    const Case cases[] = {
        {{{}, "NetworkManager is not on the system bus"},
         "NetworkManager is not on the system bus"},
        {{{}, ""}, "none"},
        {{{{"Office", "aa:bb:cc:dd:ee:01"}}, ""}, "\"Office\" at aa:bb:cc:dd:ee:01"},
        {{{{"Caf\xc3\xa9 \xe2\x98\x95", ""}, {"Lab", ""}}, ""},
         "\"Caf\xc3\xa9 \xe2\x98\x95\", \"Lab\""},
        {{{{"say \"hi\" \\o/", ""}}, ""}, "\"say \"hi\" \\o/\""},
        {{{{"\x1b]0;owned\x07", ""}}, ""}, "\"\\x1b]0;owned\\x07\""},
        // A name that is not UTF-8 reads as Windows-1252, as every text from outside does.
        {{{{"caf\xe9", ""}}, ""}, "\"caf\xc3\xa9\""},
        {{{{"cut \xe2\x98", ""}}, ""}, "\"cut \xc3\xa2\xcb\x9c\""},
        {{{{std::string("nul\0x", 5), ""}}, ""}, "\"nul\\x00x\""},
        {{{{"", "aa:bb:cc:dd:ee:02"}}, ""}, "a hidden network at aa:bb:cc:dd:ee:02"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeWifi(c.reading), c.shown);
}

TEST(WifiIdentifier, IsProbedAfterTheFilesAndShowsWhatItSaw)
{
    if (const std::string missing = testsupport::NmMock::Missing(); !missing.empty())
        GTEST_SKIP() << missing;
    const testsupport::TempWorld world;
    const testsupport::ScopedWorkingDirectory inRoot(world.Root().Path());
    testsupport::WriteWholeFile("wifi:Office", "x");
    const testsupport::NmMock mock;
    ASSERT_EQ(mock.Error(), "");
    const std::string device = mock.AddWifiDevice("wlan0");
    const std::string ap = mock.AddAccessPoint(device, "ap1", "Office", "aa:bb:cc:dd:ee:01");
    mock.Connect(device, ap, "Office", "conn1");

    std::string seen;
    const ProbeOutcome file = ProbeWithKind("wifi:Office", &seen);
    EXPECT_EQ(file.kind, IdentifierKind::File);
    EXPECT_TRUE(file.found);
    EXPECT_EQ(seen, "");

    const ProbeOutcome office = ProbeWithKind("WiFi:Office", &seen);
    EXPECT_EQ(KindName(office.kind), std::string("wifi"));
    EXPECT_TRUE(office.found);
    EXPECT_EQ(seen, "\"Office\" at aa:bb:cc:dd:ee:01");
    EXPECT_FALSE(ProbeWithKind("wifi:Home").found);
    EXPECT_FALSE(ProbeWithKind("wifi[aa:bb:cc:dd:ee:02]:Office").found);
}

} // namespace
} // namespace lsc
