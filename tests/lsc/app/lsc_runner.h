#pragma once

#include "tests/support/temp_world.h"

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace lsctest {

/// What one run of the lsc program left behind.
struct RunResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

/// One line of the debug log, split at its TAB.
struct LogLine
{
    std::string prefix; ///< date, blank, time
    std::string text;
};

/// A world for end-to-end runs of the built lsc program: its own XDG_CONFIG_HOME with the
/// Lanscout folder, a folder of marker scripts, a folder for their markers and an empty
/// working folder for the program.
class LscWorld
{
public:
    LscWorld();

    std::string DataDir() const { return m_world.ConfigHome() + "/Lanscout"; }
    std::string IniPath() const { return DataDir() + "/Lanscout.ini"; }
    std::string LogPath() const { return DataDir() + "/Lanscout.log"; }
    /// A folder for the test's own files (programs, documents), not the program's cwd.
    std::string Files() const { return m_world.Root() / "files"; }
    std::string WorkDir() const { return m_world.Root() / "cwd"; }
    std::string Root() const { return m_world.Root().Path().string(); }

    void WriteIni(const std::string& content) const;

    /// Writes an executable script `name` into `folder` that records its working folder and
    /// its arguments, one per line, in the marker file `name`. The marker appears whole (it is
    /// renamed into place), so a reader never sees half of it. Returns the script's path.
    std::string WriteMarkerScript(const std::string& folder, const std::string& name) const;
    std::string MarkerPath(const std::string& name) const;
    /// Waits until the marker appears; its content, or empty after the time-out.
    std::string WaitForMarker(const std::string& name,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool MarkerExists(const std::string& name) const;

    /// Runs `prefix` + the lsc program + `args` in WorkDir(), with our environment plus `env`
    /// (LC_ALL defaults to C, and there is no display), and waits for it to end.
    RunResult Run(const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env = {},
                  const std::vector<std::string>& prefix = {}) const;
    /// The same for another copy of the program, at `program`.
    RunResult RunCopy(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env = {},
                      const std::vector<std::string>& prefix = {}) const;

    /// The log's lines; every line must end in CR LF and hold a TAB.
    std::vector<LogLine> ReadLog() const;
    /// Only the event texts of the log.
    std::vector<std::string> ReadLogTexts() const;

private:
    testsupport::TempWorld m_world;
};

/// Points LC_ALL at `name` for the lifetime of the object: the platform's date functions
/// follow the environment, so the test computes dates as a child started with it writes them.
class ScopedLocale
{
public:
    explicit ScopedLocale(const std::string& name);
    /// False when the locale is not installed.
    bool Ok() const { return m_ok; }

private:
    bool m_ok = false;
    testsupport::ScopedEnv m_env;
};

/// Today's date in the short date format of the current locale, `offset` days away.
std::string ShortDate(int offset = 0);

} // namespace lsctest
