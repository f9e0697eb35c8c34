#pragma once

#include "common/platform/network_watch.h"
#include "lsc/core/ini_rec.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace lsc {

/// The settings that the resident program reads from the file as it is at the moment of a
/// decision, without touching the window's record, which the settings page may be editing.
struct ResidentSettings
{
    std::int64_t repeatMinutes = 0;
    bool scanOnNetworkChange = true;
};

/// Reads `ResidentSettings` from the INI file.
ResidentSettings ReadResidentSettings();

/// What the window must do after telling the policy something, in this order: read its
/// settings again, set the timer, show itself, start the scan. `exit` ends the program
/// instead.
struct ResidentOrder
{
    bool exit = false;
    bool show = false;
    /// A tick: the window's record reads the settings from the file again.
    bool reloadSettings = false;
    /// The resident timer's new period; 0 stops it.
    std::optional<std::int64_t> timerMinutes;
    /// Start a scan; the text names the event that started it ("network", "wake"), empty for
    /// the first scan and a tick.
    std::optional<std::string> scan;
    /// The scan is the first of execute mode, which first waits for the network to come up
    /// (WaitForNetwork).
    bool waitForNetwork = false;
};

/// When the resident program scans: at the first scan of execute mode and what follows it, at
/// every tick of the timer, and once the network has settled after a change or a wake. A
/// tick or an event that comes while a scan runs or a box is open waits, at most one of each,
/// and is tried again every `kRetry`; a wake outranks a network change in what the log tells.
/// The policy keeps no timer of its own: every call takes the time, and `NextWake` tells when
/// the caller must call `TimeReached`.
class ResidentPolicy
{
public:
    using Clock = std::chrono::steady_clock;

    /// After news that the network has become usable, the scan waits this long for more news.
    static constexpr std::chrono::milliseconds kQuietAfterArrival{50};
    /// After news that something went away, or a wake, more news is likely: the address that
    /// follows a lost one, the network that comes back after sleep.
    static constexpr std::chrono::milliseconds kSettleAfterChange{500};
    static constexpr std::chrono::milliseconds kRetry{500};

    /// `read` gives the settings as the file has them now; tests give their own.
    explicit ResidentPolicy(std::function<ResidentSettings()> read = ReadResidentSettings);

    /// The start: interactive mode shows the window and never scans by itself; execute mode
    /// runs the first scan, and the window appears once it has finished.
    ResidentOrder Begin(bool execute);
    /// The end of the scan that the last order started. `settings` is the window's record,
    /// whose StayInMemory and RepeatMinutes decide after the first scan.
    ResidentOrder ScanFinished(Clock::time_point now, bool failed, const TIniRec& settings,
                               bool boxOpen);
    ResidentOrder Ticked(Clock::time_point now, bool boxOpen);
    void NetworkChanged(Clock::time_point now, platform::NetworkNews news);
    void Woke(Clock::time_point now);
    /// The first scan's wait for the network has ended and the scan comes next. The changes
    /// that the network's coming up made meanwhile give no scan after it: the first scan sees
    /// the network as they left it, and a second one would launch the found profiles again.
    void NetworkWaitEnded();
    /// Called at `NextWake`, after the caller has read the news that waits.
    ResidentOrder TimeReached(Clock::time_point now, bool boxOpen);
    /// The window closes: nothing is scanned any more.
    void Close();

    std::optional<Clock::time_point> NextWake() const;
    bool IsScanning() const { return m_scanning; }

private:
    enum class Phase
    {
        Interactive,
        FirstScan,
        Resident,
        Ended,
    };

    void FirstScanFinished(Clock::time_point now, bool failed, const TIniRec& settings,
                           bool boxOpen, ResidentOrder& order);
    bool ReactsToEvents() const;
    void NoteEvent(Clock::time_point now, const char* reason, std::chrono::milliseconds settle);
    void Tick(Clock::time_point now, bool boxOpen, ResidentOrder& order);
    void EventSettled(Clock::time_point now, bool boxOpen, ResidentOrder& order);
    void RunPending(Clock::time_point now, bool boxOpen, ResidentOrder& order);
    void Wait(Clock::time_point now);
    void Scan(std::string event, ResidentOrder& order);

    std::function<ResidentSettings()> m_read;
    Phase m_phase = Phase::Interactive;
    bool m_scanning = false;
    bool m_timerActive = false;
    bool m_tickPending = false;
    /// A settled event that found a scan running or a box open gives one more scan after it.
    bool m_eventPending = false;
    /// What the next event scan reports in the log.
    std::string m_eventReason;
    std::optional<Clock::time_point> m_settleAt;
    std::optional<Clock::time_point> m_retryAt;
};

} // namespace lsc
