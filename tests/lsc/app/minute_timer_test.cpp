// The rules of the resident timer: periods up to 93 days, kept and restarted countdowns, and
// real ticks with a shortened minute.

#include "lsc/app/minute_timer.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using lsc::MinuteTimer;

// The deadline lies exactly one period after the moment the period was set.
void ExpectDeadlineAfter(const MinuteTimer& timer, std::int64_t minutes,
                         MinuteTimer::Clock::time_point before,
                         MinuteTimer::Clock::time_point after)
{
    const auto period = std::chrono::minutes(minutes);
    EXPECT_GE(timer.Deadline(), before + period) << minutes;
    EXPECT_LE(timer.Deadline(), after + period) << minutes;
}

TEST(MinuteTimer, PeriodsBeyondThirtyTwoBitMillisecondsAreExact)
{
    for (const std::int64_t minutes : {1, 71582, 71583, 133920}) {
        MinuteTimer timer;
        const auto before = MinuteTimer::Clock::now();
        timer.SetPeriodMinutes(minutes);
        const auto after = MinuteTimer::Clock::now();
        EXPECT_TRUE(timer.IsActive()) << minutes;
        ExpectDeadlineAfter(timer, minutes, before, after);
        // However far the deadline, the timer looks at the clock at least once a minute.
        EXPECT_LE(timer.WakeInterval(), 1min) << minutes;
        EXPECT_GT(timer.WakeInterval(), 59s) << minutes;
    }
}

TEST(MinuteTimer, SamePeriodKeepsTheCountdownAndAnotherRestartsIt)
{
    MinuteTimer timer;
    timer.SetPeriodMinutes(15);
    const auto first = timer.Deadline();
    QTest::qWait(5);
    timer.SetPeriodMinutes(15);
    EXPECT_EQ(timer.Deadline(), first);

    const auto before = MinuteTimer::Clock::now();
    timer.SetPeriodMinutes(60);
    ExpectDeadlineAfter(timer, 60, before, MinuteTimer::Clock::now());
}

TEST(MinuteTimer, ZeroAndNegativePeriodsStopIt)
{
    for (const std::int64_t stop : {0, -1, -133920}) {
        MinuteTimer timer(1ms);
        int ticks = 0;
        QObject::connect(&timer, &MinuteTimer::Tick, [&ticks] { ++ticks; });
        timer.SetPeriodMinutes(5);
        timer.SetPeriodMinutes(stop);
        EXPECT_FALSE(timer.IsActive()) << stop;
        QTest::qWait(50);
        EXPECT_EQ(ticks, 0) << stop;
        // A stopped timer starts afresh with the same period as before.
        timer.SetPeriodMinutes(5);
        EXPECT_TRUE(QTest::qWaitFor([&ticks] { return ticks > 0; }, 5000)) << stop;
    }
}

TEST(MinuteTimer, TicksRepeatAndTheNextPeriodCountsFromTheTick)
{
    MinuteTimer timer(10ms);
    std::vector<MinuteTimer::Clock::time_point> ticks;
    QObject::connect(&timer, &MinuteTimer::Tick, [&] {
        ticks.push_back(MinuteTimer::Clock::now());
        // A handler that sets the same period, as every tick does, keeps the rhythm.
        timer.SetPeriodMinutes(3);
    });
    timer.SetPeriodMinutes(3);
    ASSERT_TRUE(QTest::qWaitFor([&ticks] { return ticks.size() >= 3; }, 10000));
    for (std::size_t i = 1; i < ticks.size(); ++i)
        EXPECT_GE(ticks[i] - ticks[i - 1], 30ms);
    // The next deadline was set as the tick fell due, just before the handler ran.
    EXPECT_GT(timer.Deadline(), ticks.back() + 20ms);
    EXPECT_LE(timer.Deadline(), ticks.back() + 30ms);
}

} // namespace
