#pragma once

#include "freshen/core/ini_rec.h"

#include <string>
#include <vector>

namespace freshen {

/// A command that checks silently what this run would check in its window: the run's own
/// `parameters` followed by -s, or, when it had none (the built-in defaults), the defaults
/// spelled out as switches, since -s alone would drop them. Values that a shell would split
/// or expand are quoted.
std::string SilentCommand(const std::vector<std::string>& parameters, const TIniRec& rec);

/// The one line that a run with nothing to check prints: which of the name, the version and
/// the PAD address is missing, and a full silent command to start from.
std::string NothingToCheckMessage(const TIniRec& rec);

} // namespace freshen
