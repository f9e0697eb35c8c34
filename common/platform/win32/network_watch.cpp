#include "common/platform/network_watch.h"

// Windows tells of network changes through callbacks on threads of its own, not through a
// descriptor that a Qt socket notifier could wait on, so this build opens no watch: the
// resident timer's scans then follow a move into another network. `IsOpen` says so.
namespace platform {

NetworkWatch::NetworkWatch() = default;

NetworkWatch::~NetworkWatch() = default;

NetworkNews NetworkWatch::ReadChanges()
{
    return NetworkNews::None;
}

} // namespace platform
