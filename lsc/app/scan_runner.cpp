#include "lsc/app/scan_runner.h"

#include "lsc/core/debug_log.h"
#include "lsc/core/network_wait.h"
#include "lsc/core/scan.h"
#include "lsc/core/store.h"

#include <exception>

namespace lsc {
namespace {

// Thrown from the profile callback, where the scan holds nothing that needs finishing.
struct ScanStopped
{
};

} // namespace

ScanRunner::ScanRunner(bool debugMode, QObject* parent) : QObject(parent), m_debugMode(debugMode)
{
    qRegisterMetaType<TIniRec>("lsc::TIniRec");
}

ScanRunner::~ScanRunner()
{
    RequestStop();
    if (m_thread.joinable())
        m_thread.join();
}

bool ScanRunner::Start(const std::string& event, bool waitForNetwork)
{
    if (m_running)
        return false;
    if (m_thread.joinable())
        m_thread.join();
    m_running = true;
    m_stop = false;
    m_thread = std::thread([this, event, waitForNetwork] { Run(event, waitForNetwork); });
    return true;
}

void ScanRunner::RequestStop()
{
    m_stop = true;
}

void ScanRunner::Run(const std::string& event, bool waitForNetwork)
{
    if (m_debugMode && !event.empty())
        AppendLogLine(ResolveDataFile(kProductName, kLogFileName), kLogEvent + event);
    QString error;
    try {
        Store store;
        // The scan launches with HideBatch and DefaultExecDir as the file has them now.
        store.LoadSettings();
        if (waitForNetwork) {
            WaitForNetwork(store.Record().WaitForNetworkSeconds, m_debugMode,
                           [this] { return m_stop.load(); });
            QMetaObject::invokeMethod(
                this, [this] { emit NetworkWaitEnded(); }, Qt::QueuedConnection);
        }
        const ScanHooks hooks{[this](const TIniRec& profile) {
                                  if (m_stop)
                                      throw ScanStopped();
                                  QMetaObject::invokeMethod(
                                      this, [this, profile] { emit ProfileLoaded(profile); },
                                      Qt::QueuedConnection);
                              },
                              m_debugMode};
        RunScan(store, hooks);
    } catch (const ScanStopped&) {
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // Queued behind the profiles, so the window sees the end after every profile.
    QMetaObject::invokeMethod(
        this,
        [this, error] {
            m_running = false;
            emit Finished(error);
        },
        Qt::QueuedConnection);
}

} // namespace lsc
