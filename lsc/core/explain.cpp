#include "lsc/core/explain.h"

#include "common/ini/ini_accessor.h"
#include "common/net/smb_share.h"
#include "common/platform/file_content.h"
#include "common/platform/local_time.h"
#include "common/platform/paths.h"
#include "common/text/text.h"
#include "lsc/core/identifier_kind.h"
#include "lsc/core/scan.h"
#include "lsc/core/store.h"
#include "lsc/core/store_keys.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace lsc {
namespace {

using Clock = std::chrono::steady_clock;

// The file a scan would read, found without making the folder or the file: the store's own
// lookup creates both when they are missing, and this must write nothing.
std::string IniFilePath()
{
    return platform::GetAppDataFolder() + "/" + kProductName + "/" + kIniFileName;
}

// The day limit as the scan applies it, in words.
std::string DayLimitState(const TIniRec& rec, bool& holdsBack)
{
    holdsBack = false;
    if (!rec.OnceAday)
        return "off";
    const std::optional<platform::Date> last = platform::ParseShortDate(rec.LastRunDate);
    if (!last)
        return "due";
    const platform::Date next = platform::AddDays(*last, rec.NumberOfDays);
    if (next <= platform::Today())
        return "due";
    holdsBack = true;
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
    bool heldBack = false;
    row.dayLimit = DayLimitState(rec, heldBack);
    if (rec.HostName.empty()) {
        row.verdict = "no identifier";
        return row;
    }
    // The probe runs even when the day limit holds the profile back, so the row still says
    // what the identifier gives right now.
    const Clock::time_point start = Clock::now();
    const ProbeOutcome outcome = ProbeWithKind(rec.HostName);
    row.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    row.kind = KindName(outcome.kind);
    // Without the SMB client library (not built in, or not installed) a share is never found;
    // the row says why.
    if (outcome.kind == IdentifierKind::Share && !net::ShareProbeAvailable())
        row.kind += " (no SMB client library)";
    row.found = outcome.found;
    if (heldBack)
        row.verdict = "day limit holds it back";
    else if (outcome.found != rec.DoIfFound)
        row.verdict = "condition does not hold";
    else if (rec.Execute.empty() || !ProgramFileExists(rec))
        row.verdict = "program not found";
    else
        row.verdict = "would run";
    return row;
}

std::string FoundText(const ExplainRow& row)
{
    if (!row.found)
        return "-";
    return *row.found ? "found" : "not found";
}

std::string JsonString(const std::string& value)
{
    std::string out = "\"";
    for (const char c : value) {
        const auto code = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (code < 0x20 || code == 0x7f) {
            std::array<char, 8> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\u%04x", code);
            out += escaped.data();
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace

std::optional<std::vector<ExplainRow>> ExplainProfiles()
{
    const std::string path = IniFilePath();
    if (!platform::ReadFileContent(path))
        return std::nullopt;
    const ini::IniAccessor ini(path);
    const std::string programFolder = platform::FolderOf(platform::GetExecutablePath());
    std::vector<ExplainRow> rows;
    for (const std::string& name : ini.ReadSectionNames()) {
        const TIniRec rec = ReadProfile(ini, name, programFolder);
        if (text::EqualsIgnoreAsciiCase(name, kSettingsSection) && rec.HostName.empty()
            && rec.Execute.empty())
            continue;
        rows.push_back(Explain(rec));
    }
    return rows;
}

std::string FormatExplainTable(const std::vector<ExplainRow>& rows)
{
    using Cells = std::array<std::string, 6>;
    std::vector<Cells> lines{{"Profile", "Kind", "Probe", "Time", "Day limit", "Verdict"}};
    for (const ExplainRow& row : rows)
        lines.push_back({row.profile, row.kind.empty() ? "-" : row.kind, FoundText(row),
                         row.found ? std::to_string(row.took.count()) + " ms" : "-", row.dayLimit,
                         row.verdict});
    std::array<std::size_t, 6> widths{};
    for (const Cells& cells : lines) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            widths[i] = std::max(widths[i], cells[i].size());
    }
    std::string out;
    for (const Cells& cells : lines) {
        std::string line;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            line += cells[i];
            if (i + 1 < cells.size())
                line += std::string(widths[i] - cells[i].size() + 2, ' ');
        }
        out += line + "\n";
    }
    return out;
}

std::string FormatExplainJson(const ExplainRow& row)
{
    std::string out = "{\"profile\":" + JsonString(row.profile);
    out += ",\"kind\":" + (row.kind.empty() ? std::string("null") : JsonString(row.kind));
    out += ",\"found\":" + (row.found ? std::string(*row.found ? "true" : "false") : "null");
    out += ",\"ms\":" + (row.found ? std::to_string(row.took.count()) : std::string("null"));
    out += ",\"day_limit\":" + JsonString(row.dayLimit);
    out += ",\"verdict\":" + JsonString(row.verdict) + "}\n";
    return out;
}

} // namespace lsc
