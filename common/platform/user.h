#pragma once

#include <optional>
#include <string>

namespace platform {

/// The name of the user the process runs as; none when it cannot be read.
std::optional<std::string> GetUserName();

} // namespace platform
