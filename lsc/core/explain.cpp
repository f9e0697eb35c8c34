#include "lsc/core/explain.h"

#include "common/ini/ini_accessor.h"
#include "common/net/smb_share.h"
#include "common/platform/file_content.h"
#include "common/platform/local_time.h"
#include "common/platform/paths.h"
#include "common/text/display_text.h"
#include "common/text/text.h"
#include "lsc/core/identifier_kind.h"
#include "lsc/core/network_wait.h"
#include "lsc/core/probe_identifier.h"
#include "lsc/core/product_names.h"
#include "lsc/core/scan.h"
#include "lsc/core/store.h"
#include "lsc/core/store_keys.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>

namespace lsc {
namespace {

using Clock = std::chrono::steady_clock;

// The file a scan would read, found without making the folder or the file: the store's own
// lookup creates both when they are missing, and this must write nothing.
std::string IniFilePath()
{
    return platform::GetAppDataFolder() + "/" + kProductName + "/" + kIniFileName;
}

// The day limit as the scan applies it, in words, and the day it holds the profile back to.
std::string DayLimitState(const TIniRec& rec, std::optional<platform::Date>& heldBackUntil)
{
    heldBackUntil.reset();
    if (!rec.OnceAday)
        return "off";
    const std::optional<platform::Date> last = platform::ParseShortDate(rec.LastRunDate);
    if (!last)
        return "due";
    const platform::Date next = platform::AddDays(*last, rec.NumberOfDays);
    if (next <= platform::Today())
        return "due";
    heldBackUntil = next;
    return "held back until " + platform::FormatShortDate(next);
}

// The profile's keys with the defaults of the store, read through one accessor.
TIniRec ReadProfile(const ini::IniAccessor& ini, const std::string& name,
                    const std::string& defaultExecDir)
{
    TIniRec rec;
    rec.ProfileName = name;
    ReadProfileKeys(ini, name, rec);
    ReadSettingsKeys(ini, defaultExecDir, rec);
    return rec;
}

ExplainRow Explain(const TIniRec& rec)
{
    ExplainRow row;
    row.profile = rec.ProfileName;
    row.dayLimit = DayLimitState(rec, row.heldBackUntil);
    if (rec.HostName.empty()) {
        row.verdict = "no identifier";
        return row;
    }
    // The probe runs even when the day limit holds the profile back, so the row still says
    // what the identifier gives right now.
    const Clock::time_point start = Clock::now();
    const ProbeOutcome outcome = ProbeWithKind(rec.HostName, &row.seen);
    row.took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    row.kind = KindName(outcome.kind);
    // Without the SMB client library (not built in, or not installed) a share is never found;
    // the row says why.
    if (outcome.kind == IdentifierKind::Share && !net::ShareProbeAvailable())
        row.kind += " (no SMB client library)";
    row.found = outcome.found;
    if (row.heldBackUntil)
        row.verdict = "day limit holds it back";
    else if (outcome.found != rec.DoIfFound)
        row.verdict = "condition does not hold";
    else if (rec.Execute.empty() || !ProgramFileExists(rec))
        row.verdict = "program not found";
    else
        row.verdict = "would run";
    return row;
}

std::string KindText(const ExplainRow& row)
{
    if (row.kind.empty())
        return "-";
    return row.seen.empty() ? row.kind : row.kind + " (seen: " + row.seen + ")";
}

// Keeps three states apart: a dash means that nothing was probed, which differs from a probe that
// found nothing.
std::string FoundText(const ExplainRow& row)
{
    if (!row.found)
        return "-";
    return *row.found ? "found" : "not found";
}

void AppendUnicodeEscape(std::string& out, unsigned code)
{
    std::array<char, 8> escaped{};
    std::snprintf(escaped.data(), escaped.size(), "\\u%04x", code);
    out += escaped.data();
}

// A JSON string of the value as `text::DisplayText` shows it, so every line is UTF-8 whatever
// the file's bytes. The controls JSON allows raw, DEL and the C1 range, are escaped as well,
// as the lines may go to a terminal.
std::string JsonString(const std::string& value)
{
    const std::string shown = text::DisplayText(value);
    std::string out = "\"";
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const char c = shown[i];
        const auto code = static_cast<unsigned char>(c);
        const auto next = i + 1 < shown.size() ? static_cast<unsigned char>(shown[i + 1]) : 0U;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (code < 0x20 || code == 0x7f) {
            AppendUnicodeEscape(out, code);
        } else if (code == 0xC2 && next >= 0x80 && next <= 0x9F) {
            AppendUnicodeEscape(out, next);
            ++i;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// In tenths of a millisecond, written without the locale: a decimal comma would break the
// JSON and the table's column alike.
std::string Milliseconds(std::chrono::microseconds took)
{
    const long long tenths = (took.count() + 50) / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

ExplainRow BeyondTheList(const std::string& name)
{
    ExplainRow row;
    row.profile = name;
    row.verdict = "beyond the section list";
    return row;
}

} // namespace

std::optional<std::vector<ExplainRow>> ExplainProfiles()
{
    const std::string path = IniFilePath();
    if (!platform::ReadFileContent(path))
        return std::nullopt;
    const ini::IniAccessor ini(path);
    const std::string programFolder = platform::FolderOf(platform::GetExecutablePath());
    const ini::SectionList sections = ini.ReadSectionList();
    std::vector<ExplainRow> rows;
    for (const std::string& name : sections.listed) {
        const TIniRec rec = ReadProfile(ini, name, programFolder);
        if (text::EqualsIgnoreAsciiCase(name, kSettingsSection) && rec.HostName.empty()
            && rec.Execute.empty())
            continue;
        rows.push_back(Explain(rec));
    }
    // The settings are read by their name, so a settings section beyond the list still counts.
    for (const std::string& name : sections.beyond) {
        if (!text::EqualsIgnoreAsciiCase(name, kSettingsSection))
            rows.push_back(BeyondTheList(name));
    }
    return rows;
}

std::string ExplainLogonWait()
{
    const std::string path = IniFilePath();
    int seconds = kDefaultWaitForNetworkSeconds;
    if (platform::ReadFileContent(path))
        seconds = ini::IniAccessor(path).ReadInteger(kSettingsSection, "WaitForNetworkSeconds",
                                                     kDefaultWaitForNetworkSeconds);
    return DescribeLogonWait(seconds);
}

std::string FormatExplainTable(const std::vector<ExplainRow>& rows)
{
    using Cells = std::array<std::string, 6>;
    std::vector<Cells> lines{{"Profile", "Kind", "Probe", "Time", "Day limit", "Verdict"}};
    const auto orDash = [](const std::string& cell) { return cell.empty() ? "-" : cell; };
    for (const ExplainRow& row : rows)
        lines.push_back({text::TerminalText(row.profile), KindText(row), FoundText(row),
                         row.found ? Milliseconds(row.took) + " ms" : "-", orDash(row.dayLimit),
                         row.verdict});
    std::array<std::size_t, 6> widths{};
    for (const Cells& cells : lines) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            widths[i] = std::max(widths[i], text::CharacterCount(cells[i]));
    }
    std::string out;
    for (const Cells& cells : lines) {
        std::string line;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            line += cells[i];
            if (i + 1 < cells.size())
                line += std::string(widths[i] - text::CharacterCount(cells[i]) + 2, ' ');
        }
        out += line + "\n";
    }
    return out;
}

std::string FormatExplainJson(const ExplainRow& row)
{
    std::string out = "{\"profile\":" + JsonString(row.profile);
    out += ",\"kind\":" + (row.kind.empty() ? std::string("null") : JsonString(row.kind));
    if (!row.seen.empty())
        out += ",\"seen\":" + JsonString(row.seen);
    out += ",\"found\":" + (row.found ? std::string(*row.found ? "true" : "false") : "null");
    out += ",\"ms\":" + (row.found ? Milliseconds(row.took) : std::string("null"));
    out +=
        ",\"day_limit\":" + (row.dayLimit.empty() ? std::string("null") : JsonString(row.dayLimit));
    out += ",\"held_back_until\":"
           + (row.heldBackUntil ? "\"" + IsoDate(*row.heldBackUntil) + "\"" : std::string("null"));
    out += ",\"verdict\":" + JsonString(row.verdict) + "}\n";
    return out;
}

std::string IsoDate(const platform::Date& date)
{
    std::array<char, 32> written{};
    if (date.year > 9999)
        std::snprintf(written.data(), written.size(), "+%d-%02d-%02d", date.year, date.month,
                      date.day);
    else
        std::snprintf(written.data(), written.size(), "%04d-%02d-%02d", date.year, date.month,
                      date.day);
    return written.data();
}

int RunExplain(bool json)
{
    const std::optional<std::vector<ExplainRow>> rows = ExplainProfiles();
    if (!rows) {
        std::cerr << kApplicationTitle
                  << ": the profiles cannot be read: Lanscout.ini is missing or unreadable in"
                     " the Lanscout folder of $XDG_CONFIG_HOME (else ~/.config)\n";
        return 1;
    }
    if (!json) {
        std::cout << FormatExplainTable(*rows) << "\n" << ExplainLogonWait() << "\n";
        return 0;
    }
    for (const ExplainRow& row : *rows)
        std::cout << FormatExplainJson(row);
    return 0;
}

} // namespace lsc
