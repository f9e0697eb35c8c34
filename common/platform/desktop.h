#pragma once

namespace platform {

/// True when this process can show windows to a user: on Linux a display server is named in
/// the environment (DISPLAY or WAYLAND_DISPLAY); on Windows the process runs in the
/// interactive window station, not in a service's.
bool HasDesktop();

} // namespace platform
