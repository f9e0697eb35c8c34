#include "lsc/core/resident_policy.h"

#include "lsc/core/startup.h"
#include "lsc/core/store.h"

#include <algorithm>
#include <utility>

namespace lsc {
namespace {

constexpr const char* kEventNetwork = "network";
constexpr const char* kEventWake = "wake";

} // namespace

ResidentSettings ReadResidentSettings()
{
    Store store;
    store.LoadSettings();
    return {store.Record().RepeatMinutes, store.Record().ScanOnNetworkChange};
}

ResidentPolicy::ResidentPolicy(std::function<ResidentSettings()> read) : m_read(std::move(read))
{
}

ResidentOrder ResidentPolicy::Begin(bool execute)
{
    ResidentOrder order;
    if (!execute) {
        order.show = true;
        return order;
    }
    // Events count from here on, so a change during the first scan gives one more scan after
    // it, should the program stay resident.
    m_phase = Phase::FirstScan;
    Scan({}, order);
    order.waitForNetwork = true;
    return order;
}

ResidentOrder ResidentPolicy::ScanFinished(Clock::time_point now, bool failed,
                                           const TIniRec& settings, bool boxOpen)
{
    m_scanning = false;
    ResidentOrder order;
    if (m_phase == Phase::Ended)
        return order;
    if (m_phase == Phase::FirstScan)
        FirstScanFinished(now, failed, settings, boxOpen, order);
    else
        RunPending(now, boxOpen, order);
    return order;
}

// The decision of the start-up sequence, as the program without a window makes it too.
void ResidentPolicy::FirstScanFinished(Clock::time_point now, bool failed, const TIniRec& settings,
                                       bool boxOpen, ResidentOrder& order)
{
    switch (DecideAfterFirstScan(failed, settings.StayInMemory)) {
    case StartupNext::ShowWindow:
        // No timer and no end, as in interactive mode.
        m_phase = Phase::Interactive;
        m_eventPending = false;
        m_settleAt.reset();
        m_retryAt.reset();
        order.show = true;
        return;
    case StartupNext::Exit:
        Close();
        order.exit = true;
        return;
    case StartupNext::StayResident:
        m_phase = Phase::Resident;
        m_timerActive = settings.RepeatMinutes > 0;
        order.timerMinutes = settings.RepeatMinutes;
        order.show = true;
        if (m_eventPending)
            EventSettled(now, boxOpen, order);
        return;
    }
}

ResidentOrder ResidentPolicy::Ticked(Clock::time_point now, bool boxOpen)
{
    ResidentOrder order;
    Tick(now, boxOpen, order);
    return order;
}

void ResidentPolicy::NetworkChanged(Clock::time_point now, platform::NetworkNews news)
{
    if (news == platform::NetworkNews::None)
        return;
    NoteEvent(now, kEventNetwork,
              news == platform::NetworkNews::Arrived ? kQuietAfterArrival : kSettleAfterChange);
}

void ResidentPolicy::Woke(Clock::time_point now)
{
    NoteEvent(now, kEventWake, kSettleAfterChange);
}

void ResidentPolicy::NetworkWaitEnded()
{
    if (m_phase != Phase::FirstScan)
        return;
    m_eventPending = false;
    m_eventReason.clear();
    m_settleAt.reset();
}

ResidentOrder ResidentPolicy::TimeReached(Clock::time_point now, bool boxOpen)
{
    ResidentOrder order;
    if (m_settleAt && *m_settleAt <= now) {
        m_settleAt.reset();
        EventSettled(now, boxOpen, order);
    }
    if (m_retryAt && *m_retryAt <= now) {
        m_retryAt.reset();
        RunPending(now, boxOpen, order);
    }
    return order;
}

void ResidentPolicy::Close()
{
    m_phase = Phase::Ended;
    m_timerActive = false;
    m_tickPending = false;
    m_eventPending = false;
    m_eventReason.clear();
    m_settleAt.reset();
    m_retryAt.reset();
}

std::optional<ResidentPolicy::Clock::time_point> ResidentPolicy::NextWake() const
{
    if (m_settleAt && m_retryAt)
        return std::min(*m_settleAt, *m_retryAt);
    return m_settleAt ? m_settleAt : m_retryAt;
}

// Resident with the timer running, or still in the first scan, after which the program may
// turn out resident.
bool ResidentPolicy::ReactsToEvents() const
{
    return m_phase == Phase::FirstScan || (m_phase == Phase::Resident && m_timerActive);
}

// Every item of a burst sets the time anew, so the scan comes once the news has stopped; how
// long it waits for more depends on the last item.
void ResidentPolicy::NoteEvent(Clock::time_point now, const char* reason,
                               std::chrono::milliseconds settle)
{
    if (!ReactsToEvents())
        return;
    if (m_eventReason != kEventWake)
        m_eventReason = reason;
    m_settleAt = now + settle;
}

// A tick waits while a scan runs or a box is open, and at most one waits: otherwise a lasting
// write error would open box after box, one inside the other.
void ResidentPolicy::Tick(Clock::time_point now, bool boxOpen, ResidentOrder& order)
{
    if (m_phase != Phase::Resident)
        return;
    if (m_scanning || boxOpen) {
        m_tickPending = true;
        Wait(now);
        return;
    }
    m_tickPending = false;
    // The tick's scan also serves an event that waited for the running scan to end.
    m_eventPending = false;
    m_eventReason.clear();
    m_retryAt.reset();
    const std::int64_t minutes = m_read().repeatMinutes;
    m_timerActive = minutes > 0;
    order.reloadSettings = true;
    order.timerMinutes = minutes;
    Scan({}, order);
}

void ResidentPolicy::EventSettled(Clock::time_point now, bool boxOpen, ResidentOrder& order)
{
    if (!ReactsToEvents() || !m_read().scanOnNetworkChange) {
        m_eventReason.clear();
        m_eventPending = false;
        return;
    }
    if (m_scanning || boxOpen) {
        m_eventPending = true;
        Wait(now);
        return;
    }
    m_eventPending = false;
    if (!m_tickPending)
        m_retryAt.reset();
    Scan(std::exchange(m_eventReason, {}), order);
}

void ResidentPolicy::RunPending(Clock::time_point now, bool boxOpen, ResidentOrder& order)
{
    if (m_tickPending)
        Tick(now, boxOpen, order);
    else if (m_eventPending)
        EventSettled(now, boxOpen, order);
}

void ResidentPolicy::Wait(Clock::time_point now)
{
    m_retryAt = now + kRetry;
}

void ResidentPolicy::Scan(std::string event, ResidentOrder& order)
{
    m_scanning = true;
    order.scan = std::move(event);
}

} // namespace lsc
