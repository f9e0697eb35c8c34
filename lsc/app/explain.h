#pragma once

namespace lsc {

/// `lsc /explain`: prints, for every profile, what a scan would do and why, as a table or
/// with `json` as JSON lines. Needs no display. Returns the exit code: 0, or 1 when the INI
/// file cannot be read.
int RunExplain(bool json);

} // namespace lsc
