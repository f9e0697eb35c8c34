#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace lsc {

/// What a scan would do with one profile, and why.
struct ExplainRow
{
    std::string profile;
    /// The identifier's kind as the probe decided it (KindName), with a remark for a share when
    /// the SMB client library is missing; empty without an identifier.
    std::string kind;
    /// The probe's answer; nothing when there was no identifier to probe.
    std::optional<bool> found;
    std::chrono::milliseconds took{0};
    /// "off", "due", or "held back until <date>".
    std::string dayLimit;
    /// "would run", "condition does not hold", "day limit holds it back", "program not found"
    /// or "no identifier".
    std::string verdict;
};

/// Goes through every profile of the INI file in file order as a scan would, probing each
/// identifier, but launches nothing and writes nothing: neither the INI file, nor the log,
/// nor a missing data folder. The `settings` section takes part only when it holds an
/// identifier or a program, as only then would a scan probe it. Nothing when the INI file
/// cannot be read.
std::optional<std::vector<ExplainRow>> ExplainProfiles();

/// The rows as a table with a header line, columns lined up.
std::string FormatExplainTable(const std::vector<ExplainRow>& rows);

/// One row as one line of JSON (ending in a line break).
std::string FormatExplainJson(const ExplainRow& row);

} // namespace lsc
