#include "lsc/app/minute_timer.h"

#include <algorithm>

namespace lsc {

MinuteTimer::MinuteTimer(std::chrono::milliseconds minute, QObject* parent)
    : QObject(parent), m_minute(minute)
{
    m_wake.setSingleShot(true);
    connect(&m_wake, &QTimer::timeout, this, &MinuteTimer::Wake);
}

void MinuteTimer::SetPeriodMinutes(std::int64_t minutes)
{
    if (minutes <= 0) {
        m_periodMinutes = 0;
        m_wake.stop();
        return;
    }
    if (minutes == m_periodMinutes)
        return;
    m_periodMinutes = minutes;
    Restart();
}

std::chrono::milliseconds MinuteTimer::WakeInterval() const
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
    return std::clamp(left, std::chrono::milliseconds(0), m_minute);
}

void MinuteTimer::Restart()
{
    // Counted in 64-bit milliseconds, so 133920 minutes (93 days) is still exact.
    m_deadline = Clock::now() + m_periodMinutes * m_minute;
    Arm();
}

// The next period is counted from the tick itself, not from the end of whatever the tick
// starts, and a deadline missed while the computer slept gives one tick, not one per period.
void MinuteTimer::Wake()
{
    if (Clock::now() < m_deadline) {
        Arm();
        return;
    }
    Restart();
    emit Tick();
}

void MinuteTimer::Arm()
{
    m_wake.start(WakeInterval());
}

} // namespace lsc
