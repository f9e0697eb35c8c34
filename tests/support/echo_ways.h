#pragma once

#include "common/platform/launch.h"

#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

/// Why this process has no way at all to send an echo, found without sending one: neither ICMP
/// socket opens and there is no system ping. Nothing when there is a way.
inline std::optional<std::string> WhyNoEchoCanBeSent()
{
    for (const int type : {SOCK_DGRAM, SOCK_RAW}) {
        const int fd = socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0) {
            close(fd);
            return std::nullopt;
        }
    }
    if (!platform::FindProgram("ping").empty())
        return std::nullopt;
    return "neither ICMP socket may be opened here and there is no system ping";
}

} // namespace testsupport
