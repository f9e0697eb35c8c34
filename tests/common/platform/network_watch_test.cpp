// The watch on the network configuration, in a network namespace of the test's own.

#include "common/platform/network_watch.h"
#include "tests/support/netns.h"
#include "tests/support/own_network.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using platform::NetworkNews;
using testsupport::RunQuiet;

// The first news of a change that the watch reports within `wait`, or `None`.
NetworkNews NewsWithin(platform::NetworkWatch& watch, std::chrono::milliseconds wait)
{
    const auto end = Clock::now() + wait;
    for (;;) {
        if (const NetworkNews news = watch.ReadChanges(); news != NetworkNews::None)
            return news;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return NetworkNews::None;
        pollfd entry{watch.Descriptor(), POLLIN, 0};
        poll(&entry, 1, static_cast<int>(left.count()));
    }
}

bool ChangeWithin(platform::NetworkWatch& watch, std::chrono::milliseconds wait)
{
    return NewsWithin(watch, wait) != NetworkNews::None;
}

// Runs `work` on a thread in a network namespace of its own. A namespace belongs to a thread;
// the watch and the commands that the thread starts share it.
template <typename Work> void InOwnNetwork(Work work)
{
    std::thread([&work] {
        std::string why;
        if (testsupport::EnterOwnNetwork(why))
            work();
        else
            ADD_FAILURE() << why;
    }).join();
}

TEST(NetworkWatch, ReportsLinksAddressesAndDefaultRoutesAndNothingElse)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "changing the network configuration needs root";
    InOwnNetwork([] {
        RunQuiet(
            "sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1");
        platform::NetworkWatch watch;
        ASSERT_TRUE(watch.IsOpen());
        // A change that makes the network usable arrives; the rest are changes after which
        // more is likely to come. A link that comes up may first be up without running; its
        // last news is the arrival.
        constexpr NetworkNews kNone = NetworkNews::None;
        constexpr NetworkNews kArrived = NetworkNews::Arrived;
        constexpr NetworkNews kChanged = NetworkNews::Changed;
        const struct
        {
            const char* command;
            NetworkNews news;
            bool bringsCarrier = false;
        } cases[] = {
            {"ip link add w0 type veth peer name w1", kChanged},
            {"ip link set w1 up", kChanged},
            {"ip link set w0 up", kArrived, true},
            {"ip link set w0 mtu 1400", kNone},
            {"ip link set w0 alias office", kNone},
            {"ip addr add 10.5.0.1/24 dev w0", kArrived},
            {"ip addr change 10.5.0.1/24 dev w0 valid_lft 900 preferred_lft 900", kNone},
            {"ip route add 10.6.0.0/16 via 10.5.0.2", kNone},
            {"ip route add default via 10.5.0.2", kArrived},
            {"ip route add default via 10.5.0.3 table 100", kNone},
            {"ip route del default via 10.5.0.2", kChanged},
            {"ip addr del 10.5.0.1/24 dev w0", kChanged},
            {"ip link set w0 addrgenmode none", kNone},
            {"sysctl -qw net.ipv6.conf.w0.disable_ipv6=0", kNone},
            {"ip -6 addr add fd00::1/64 dev w0 nodad", kArrived},
            {"ip -6 route add default via fd00::2", kArrived},
            {"ip link set w0 down", kChanged},
            {"ip link del w0", kChanged},
        };
        for (const auto& c : cases) {
            ASSERT_TRUE(RunQuiet(c.command)) << c.command;
            // The kernel has mostly sent its news when the command returns, but a busy machine
            // may deliver it a little later; a change is waited for, its absence watched 200 ms.
            const bool change = c.news != kNone;
            NetworkNews news = NewsWithin(watch, std::chrono::milliseconds(change ? 2000 : 200));
            if (c.bringsCarrier) {
                ASSERT_TRUE(testsupport::WaitUntilLinksAreUp({"w0", "w1"}));
                for (NetworkNews more;
                     (more = NewsWithin(watch, std::chrono::milliseconds(300))) != kNone;)
                    news = more;
            }
            EXPECT_EQ(news, c.news) << c.command;
            // Whatever else came of it goes, so each case starts clean.
            while (ChangeWithin(watch, std::chrono::milliseconds(50))) {
            }
        }
    });
}

TEST(NetworkWatch, AnIPv6AddressCountsOnceItPassedTheDuplicateCheck)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "changing the network configuration needs root";
    InOwnNetwork([] {
        ASSERT_TRUE(
            RunQuiet("ip link add w0 type veth peer name w1 && ip link set w0 addrgenmode none"
                     " && ip link set w1 addrgenmode none"
                     " && ip link set w1 up && ip link set w0 up"));
        ASSERT_TRUE(testsupport::WaitUntilLinksAreUp({"w0", "w1"}));
        platform::NetworkWatch watch;
        while (ChangeWithin(watch, std::chrono::milliseconds(100))) {
        }
        ASSERT_TRUE(RunQuiet("ip -6 addr add fd00::1/64 dev w0"));
        EXPECT_FALSE(ChangeWithin(watch, std::chrono::milliseconds(0)))
            << "an address under its duplicate check is no change yet";
        // Tentative for about a second; then the kernel announces it as usable.
        EXPECT_TRUE(ChangeWithin(watch, std::chrono::seconds(10)));
        EXPECT_EQ(std::system("ip -6 addr show dev w0 tentative | grep -q fd00::1"), 256)
            << "the address is usable by now";
    });
}

} // namespace
