#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>

namespace lsc {

/// A periodic timer whose period is a number of minutes, up to 93 days. A plain `QTimer`
/// holds at most 2^31 milliseconds (24.8 days) and never fires beyond that, so this one keeps
/// an absolute deadline on the wall clock and wakes at least once a minute to compare it with
/// the time: a computer that slept past its deadline ticks within a minute of waking.
class MinuteTimer : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::system_clock;

    /// `minute` is the length of one minute; only tests and benchmarks shorten it.
    explicit MinuteTimer(std::chrono::milliseconds minute = std::chrono::minutes(1),
                         QObject* parent = nullptr);

    /// The same period as before leaves the running countdown alone, a different one restarts
    /// it from now, and 0 or a negative number stops the timer.
    void SetPeriodMinutes(std::int64_t minutes);
    std::int64_t PeriodMinutes() const { return m_periodMinutes; }
    bool IsActive() const { return m_periodMinutes > 0; }
    /// When the next tick falls due; meaningful only while active.
    Clock::time_point Deadline() const { return m_deadline; }
    /// How long the timer sleeps before it looks at the clock again: never more than a minute.
    std::chrono::milliseconds WakeInterval() const;

signals:
    void Tick();

private:
    void Restart();
    void Wake();
    void Arm();

    std::chrono::milliseconds m_minute;
    std::int64_t m_periodMinutes = 0;
    Clock::time_point m_deadline;
    QTimer m_wake;
};

} // namespace lsc
