#pragma once

#include <string>

namespace testsupport {

/// Moves the calling thread, and the threads and processes it starts from then on, into a
/// network namespace of its own with only the loopback interface, up. Nothing sent from there
/// reaches any other machine: a name server in /etc/resolv.conf, say, is unreachable at once.
/// False with the reason when the process may not do that (not root, say).
bool EnterOwnNetwork(std::string& why);

} // namespace testsupport
