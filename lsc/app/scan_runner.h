#pragma once

#include "lsc/core/ini_rec.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <string>
#include <thread>

namespace lsc {

/// Runs scans off the GUI thread, so the window keeps repainting while a probe waits on the
/// network. Each scan works on a store of its own (its own record of the current profile and
/// of the settings, loaded from the file); what it loads reaches the GUI thread as queued
/// signals, in the scan's order. One scan at a time.
class ScanRunner : public QObject
{
    Q_OBJECT

public:
    explicit ScanRunner(bool debugMode, QObject* parent = nullptr);
    /// Asks a running scan to stop and waits for it.
    ~ScanRunner() override;

    /// Starts a scan unless one runs already; returns whether it started. `event` names what
    /// started it ("network", "wake"); in debug mode the log tells it before the scan. The
    /// first scan of /execute first waits for the network to come up (`waitForNetwork`).
    bool Start(const std::string& event = {}, bool waitForNetwork = false);
    bool IsRunning() const { return m_running; }
    /// Ends a running scan before the next profile is loaded. A profile whose program has
    /// been launched is always stamped first, so the next scan does not launch it again.
    void RequestStop();

signals:
    void ProfileLoaded(const lsc::TIniRec& profile);
    /// The wait for the network before a first scan has ended; the scan comes next.
    void NetworkWaitEnded();
    /// The scan has ended; `error` holds the message of a refused write, else it is empty.
    void Finished(const QString& error);

private:
    void Run(const std::string& event, bool waitForNetwork);

    bool m_debugMode;
    bool m_running = false;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

} // namespace lsc
