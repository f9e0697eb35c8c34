// The resident program's decisions, on a clock the test sets: what follows the first scan,
// how news settles into one scan, and how ticks and events wait for a scan or a box.

#include "lsc/core/resident_policy.h"

#include <gtest/gtest.h>

namespace lsc {
namespace {

using namespace std::chrono_literals;
using platform::NetworkNews;
using Clock = ResidentPolicy::Clock;

constexpr bool kBoxOpen = true;
constexpr bool kNoBox = false;

TIniRec Settings(bool stayInMemory, std::int64_t repeatMinutes)
{
    TIniRec rec;
    rec.StayInMemory = stayInMemory;
    rec.RepeatMinutes = repeatMinutes;
    return rec;
}

// A resident program after its first scan, with the settings the file holds in `file`.
class ResidentPolicyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(policy.Begin(true).scan);
        const ResidentOrder order = policy.ScanFinished(now, false, Settings(true, 60), kNoBox);
        ASSERT_TRUE(order.show);
        ASSERT_FALSE(order.scan);
    }

    /// Moves the clock on and does what the caller of the policy does at its wake times.
    /// Returns the scans ordered meanwhile, by their event.
    std::vector<std::string> Run(Clock::duration span, bool boxOpen = kNoBox)
    {
        std::vector<std::string> scans;
        const Clock::time_point end = now + span;
        while (const auto wake = policy.NextWake()) {
            if (*wake > end)
                break;
            now = std::max(now, *wake);
            if (const ResidentOrder order = policy.TimeReached(now, boxOpen); order.scan)
                scans.push_back(*order.scan);
        }
        now = end;
        return scans;
    }

    ResidentSettings file{60, true};
    ResidentPolicy policy{[this] { return file; }};
    Clock::time_point now = Clock::time_point{} + 1h;
};

using Scans = std::vector<std::string>;

TEST(ResidentPolicyStart, InteractiveModeShowsTheWindowAndNeverScansByItself)
{
    ResidentPolicy policy([] { return ResidentSettings{60, true}; });
    const ResidentOrder order = policy.Begin(false);
    EXPECT_TRUE(order.show);
    EXPECT_FALSE(order.scan);
    const Clock::time_point now{};
    policy.NetworkChanged(now, NetworkNews::Arrived);
    policy.Woke(now);
    EXPECT_FALSE(policy.NextWake());
    EXPECT_FALSE(policy.Ticked(now, kNoBox).scan);
}

TEST(ResidentPolicyStart, TheFirstScanDecidesBetweenTheWindowTheEndAndStayingResident)
{
    const struct
    {
        const char* name;
        bool failed;
        TIniRec settings;
        bool show;
        bool exit;
        std::optional<std::int64_t> timer;
        bool reacts;
    } cases[] = {
        {"an error: the window, no timer", true, Settings(true, 5), true, false, {}, false},
        {"no StayInMemory: the end", false, Settings(false, 5), false, true, {}, false},
        {"StayInMemory arms the timer", false, Settings(true, 5), true, false, 5, true},
        {"RepeatMinutes=0 leaves the timer off", false, Settings(true, 0), true, false, 0, false},
    };
    for (const auto& c : cases) {
        ResidentPolicy policy([] { return ResidentSettings{5, true}; });
        const ResidentOrder first = policy.Begin(true);
        ASSERT_TRUE(first.scan) << c.name;
        EXPECT_EQ(*first.scan, "") << c.name;
        EXPECT_FALSE(first.show) << c.name;
        const Clock::time_point now{};
        const ResidentOrder order = policy.ScanFinished(now, c.failed, c.settings, kNoBox);
        EXPECT_EQ(order.show, c.show) << c.name;
        EXPECT_EQ(order.exit, c.exit) << c.name;
        EXPECT_EQ(order.timerMinutes, c.timer) << c.name;
        EXPECT_FALSE(order.scan) << c.name;
        policy.NetworkChanged(now, NetworkNews::Arrived);
        EXPECT_EQ(policy.NextWake().has_value(), c.reacts) << c.name;
    }
}

TEST(ResidentPolicyStart, AChangeDuringTheFirstScanGivesOneScanOnceResident)
{
    ResidentPolicy policy([] { return ResidentSettings{5, true}; });
    ASSERT_TRUE(policy.Begin(true).scan);
    Clock::time_point now{};
    policy.NetworkChanged(now, NetworkNews::Arrived);
    now += 1s;
    EXPECT_FALSE(policy.TimeReached(now, kNoBox).scan) << "the first scan still runs";
    const ResidentOrder order = policy.ScanFinished(now, false, Settings(true, 5), kNoBox);
    EXPECT_TRUE(order.show);
    EXPECT_EQ(order.timerMinutes, 5);
    ASSERT_TRUE(order.scan);
    EXPECT_EQ(*order.scan, "network");
}

// The first scan waits for the network first; what the network's coming up changed during the
// wait is no change for a scan after the first, which sees the network as it came up. A
// change after the wait still is.
TEST(ResidentPolicyStart, ChangesDuringTheWaitForTheNetworkGiveNoSecondScan)
{
    for (const bool changeAfterTheWait : {false, true}) {
        ResidentPolicy policy([] { return ResidentSettings{5, true}; });
        const ResidentOrder first = policy.Begin(true);
        ASSERT_TRUE(first.scan);
        EXPECT_TRUE(first.waitForNetwork);
        Clock::time_point now{};
        policy.NetworkChanged(now, NetworkNews::Arrived);
        now += 1s;
        EXPECT_FALSE(policy.TimeReached(now, kNoBox).scan);
        policy.NetworkWaitEnded();
        if (changeAfterTheWait)
            policy.NetworkChanged(now, NetworkNews::Changed);
        now += 1s;
        EXPECT_FALSE(policy.TimeReached(now, kNoBox).scan);
        const ResidentOrder order = policy.ScanFinished(now, false, Settings(true, 5), kNoBox);
        EXPECT_TRUE(order.show);
        EXPECT_EQ(order.scan.has_value(), changeAfterTheWait) << changeAfterTheWait;
        EXPECT_FALSE(order.waitForNetwork);
    }
}

TEST_F(ResidentPolicyTest, NewsSettlesByWhatItSays)
{
    const struct
    {
        const char* name;
        std::vector<NetworkNews> burst;
        Clock::duration settle;
    } cases[] = {
        {"an arrival", {NetworkNews::Arrived}, ResidentPolicy::kQuietAfterArrival},
        {"a loss", {NetworkNews::Changed}, ResidentPolicy::kSettleAfterChange},
        {"an arrival after a loss is quick",
         {NetworkNews::Changed, NetworkNews::Arrived},
         ResidentPolicy::kQuietAfterArrival},
        {"a loss after an arrival is not",
         {NetworkNews::Arrived, NetworkNews::Changed},
         ResidentPolicy::kSettleAfterChange},
    };
    for (const auto& c : cases) {
        for (const NetworkNews news : c.burst) {
            policy.NetworkChanged(now, news);
            now += 1ms;
        }
        EXPECT_EQ(Run(c.settle - 2ms), Scans{}) << c.name;
        EXPECT_EQ(Run(2ms), Scans{"network"}) << c.name;
        policy.ScanFinished(now, false, Settings(true, 60), kNoBox);
        EXPECT_FALSE(policy.NextWake()) << c.name;
    }
}

TEST_F(ResidentPolicyTest, ABurstGivesOneScanAfterItAndChangesDuringTheScanOneMore)
{
    for (int i = 0; i < 1000; ++i) {
        policy.NetworkChanged(now, i % 3 == 0 ? NetworkNews::Changed : NetworkNews::Arrived);
        now += 1ms;
        EXPECT_EQ(Run(0ms), Scans{}) << "the burst is still going on";
    }
    EXPECT_EQ(Run(1s), Scans{"network"});
    // Two bursts, each long enough apart to settle on its own, while the scan runs.
    for (int i = 0; i < 2; ++i) {
        policy.NetworkChanged(now, NetworkNews::Arrived);
        EXPECT_EQ(Run(1s), Scans{});
    }
    const ResidentOrder order = policy.ScanFinished(now, false, Settings(true, 60), kNoBox);
    ASSERT_TRUE(order.scan);
    EXPECT_EQ(*order.scan, "network");
    policy.ScanFinished(now, false, Settings(true, 60), kNoBox);
    EXPECT_EQ(Run(5s), Scans{});
}

TEST_F(ResidentPolicyTest, AWakeOutranksANetworkChangeInTheSameScan)
{
    policy.NetworkChanged(now, NetworkNews::Changed);
    policy.Woke(now);
    policy.NetworkChanged(now, NetworkNews::Arrived);
    EXPECT_EQ(Run(1s), Scans{"wake"});
    policy.ScanFinished(now, false, Settings(true, 60), kNoBox);
    policy.NetworkChanged(now, NetworkNews::Arrived);
    EXPECT_EQ(Run(1s), Scans{"network"}) << "the next scan has a reason of its own";
}

TEST_F(ResidentPolicyTest, ATickWaitsForTheScanAndForABoxAndServesAWaitingEvent)
{
    // A tick reads the settings and sets the timer from them.
    file.repeatMinutes = 7;
    ResidentOrder order = policy.Ticked(now, kNoBox);
    ASSERT_TRUE(order.scan);
    EXPECT_EQ(*order.scan, "");
    EXPECT_TRUE(order.reloadSettings);
    EXPECT_EQ(order.timerMinutes, 7);

    // Another tick and an event come while it runs; at most one tick waits.
    EXPECT_FALSE(policy.Ticked(now, kNoBox).scan);
    EXPECT_FALSE(policy.Ticked(now, kNoBox).scan);
    policy.NetworkChanged(now, NetworkNews::Arrived);
    EXPECT_EQ(Run(2s), Scans{});
    // The scan ends under a box: they wait on, tried again and again until it is answered.
    EXPECT_FALSE(policy.ScanFinished(now, true, Settings(true, 7), kBoxOpen).scan);
    EXPECT_EQ(Run(ResidentPolicy::kRetry * 3, kBoxOpen), Scans{});
    EXPECT_EQ(Run(ResidentPolicy::kRetry), Scans{""}) << "one scan for the tick and the event";
    policy.ScanFinished(now, false, Settings(true, 7), kNoBox);
    EXPECT_EQ(Run(5s), Scans{});
}

TEST_F(ResidentPolicyTest, NoEventScanWhenSwitchedOffTheTimerStoppedOrTheWindowClosed)
{
    file.scanOnNetworkChange = false;
    policy.NetworkChanged(now, NetworkNews::Arrived);
    policy.Woke(now);
    EXPECT_EQ(Run(2s), Scans{}) << "ScanOnNetworkChange=0, read when the news has settled";

    file = {0, true};
    ASSERT_TRUE(policy.Ticked(now, kNoBox).scan);
    policy.ScanFinished(now, false, Settings(true, 0), kNoBox);
    policy.NetworkChanged(now, NetworkNews::Arrived);
    EXPECT_FALSE(policy.NextWake()) << "RepeatMinutes=0 at a tick stops the reactions";

    ResidentPolicy closing([] { return ResidentSettings{60, true}; });
    closing.Begin(true);
    closing.NetworkChanged(now, NetworkNews::Arrived);
    closing.Close();
    EXPECT_FALSE(closing.NextWake());
    EXPECT_FALSE(closing.ScanFinished(now, false, Settings(true, 60), kNoBox).show);
    EXPECT_FALSE(closing.Ticked(now, kNoBox).scan);
}

} // namespace
} // namespace lsc
