#include "common/platform/network_startup.h"

namespace platform {

struct NetworkStartupWatch::Connection
{
};

// Windows brings its connections up without a manager whose progress a program can follow, so
// the state stays unknown and nothing waits for it.
NetworkStartupWatch::NetworkStartupWatch(std::chrono::milliseconds answerTime)
    : m_answerTime(answerTime), m_error("no connection manager to ask on Windows")
{
}

NetworkStartupWatch::~NetworkStartupWatch() = default;

bool NetworkStartupWatch::AwaitChange(Clock::time_point)
{
    return false;
}

} // namespace platform
