#pragma once

#include "common/platform/local_time.h"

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
    /// What the probe saw where its kind tells it (the Wi-Fi networks); else empty.
    std::string seen;
    /// The probe's answer; nothing when there was no identifier to probe.
    std::optional<bool> found;
    std::chrono::microseconds took{0};
    /// "off", "due", or "held back until <date>" with the date in the user's short format;
    /// empty for a profile beyond the section list.
    std::string dayLimit;
    /// The day that "held back until" names, for a reader that must not take a two-digit year
    /// for the wrong century.
    std::optional<platform::Date> heldBackUntil;
    /// "would run", "condition does not hold", "day limit holds it back", "program not found",
    /// "no identifier" or "beyond the section list" (never scanned: the row says no more).
    std::string verdict;
};

/// Goes through every profile of the INI file in file order as a scan would, probing each
/// identifier, but launches nothing and writes nothing: neither the INI file, nor the log,
/// nor a missing data folder. The `settings` section takes part only when it holds an
/// identifier or a program, as only then would a scan probe it. The profiles beyond the
/// section list follow, unprobed, as no scan reads them. Nothing when the INI file cannot be
/// read.
std::optional<std::vector<ExplainRow>> ExplainProfiles();

/// Whether a log-on scan would wait for the network now, and why, in one sentence, with the
/// `WaitForNetworkSeconds` of the INI file (its default when the file or the key is missing).
std::string ExplainLogonWait();

/// The rows as a table with a header line, columns lined up, every cell as a terminal may
/// show it (`text::TerminalText`); the probe's time to a tenth of a millisecond.
std::string FormatExplainTable(const std::vector<ExplainRow>& rows);

/// One row as one line of JSON (ending in a line break): valid UTF-8 whatever the bytes of
/// the name (`text::DisplayText`), with no control character left unescaped; the day limit's
/// date also as an ISO 8601 date ("held_back_until"); "seen" only where the row has it.
std::string FormatExplainJson(const ExplainRow& row);

/// An ISO 8601 calendar date: "2037-07-12", and with a sign beyond the year 9999
/// ("+5881612-07-12"), so a far day can never pass for a near one.
std::string IsoDate(const platform::Date& date);

/// `lsc /explain`: prints, for every profile, what a scan would do and why, as a table or
/// with `json` as JSON lines. Needs no display. Returns the exit code: 0, or 1 when the INI
/// file cannot be read.
int RunExplain(bool json);

} // namespace lsc
