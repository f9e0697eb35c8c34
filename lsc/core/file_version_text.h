#pragma once

#include <string>

namespace lsc {

/// "major.minor.release (Build build)" of a file's file version, e.g. "1.3.1 (Build 10)";
/// "0.0.0 (Build 0)" for a file without one.
std::string FileVersionText(const std::string& path);

} // namespace lsc
