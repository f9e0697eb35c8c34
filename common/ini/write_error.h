#pragma once

#include <stdexcept>
#include <string>

namespace ini {

/// A write that the store refuses. The message is the text the user sees, for example
/// "Unable to write to /home/ann/.config/Lanscout/Lanscout.ini".
class WriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace ini
