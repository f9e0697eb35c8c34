#include "common/net/smb_share.h"

namespace net {

// Built without the SMB client library: no share can be listed, and callers can say so.
bool ShareProbeAvailable()
{
    return false;
}

bool ShareCanBeListed(const std::string&, std::chrono::milliseconds)
{
    return false;
}

} // namespace net
