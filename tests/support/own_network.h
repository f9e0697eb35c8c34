#pragma once

#include <string>
#include <vector>

namespace testsupport {

/// Moves the calling thread, and the threads and processes it starts from then on, into a
/// network namespace of its own with only the loopback interface, up. Nothing sent from there
/// reaches any other machine: a name server in /etc/resolv.conf, say, is unreachable at once.
/// False with the reason when the process may not do that (not root, say).
bool EnterOwnNetwork(std::string& why);

/// Waits until every interface named in `names` of the calling thread's network namespace is
/// up with its carrier, as `ip link` shows it; false after ten seconds. The kernel announces
/// the carrier a moment after the command that brought a link up, and a test that watches the
/// network's news waits for it so that it does not fall into the next step.
bool WaitUntilLinksAreUp(const std::vector<std::string>& names);

} // namespace testsupport
