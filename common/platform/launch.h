#pragma once

#include <string>

namespace platform {

enum class ShowMode
{
    Hidden, ///< no terminal, standard streams on /dev/null
    Normal, ///< a script runs in the user's terminal emulator where one is found
};

struct LaunchResult
{
    bool started = false;
    int error = 0;       ///< errno of the failure; 0 when the desktop's opener refused the file
    std::string message; ///< the system's text for it, without trailing blanks or "."
};

/// Opens `file` as the desktop would: a file with an execute bit is started, a ".sh" script
/// without one (or without a "#!" line) runs through /bin/sh, anything else (documents,
/// folders, and web addresses such as "https:..." or "mailto:...") goes to the default
/// application through xdg-open, which gets no parameters. A relative `file` is taken from
/// `directory` (empty: the current folder). The parameters are split with shell quoting but
/// never given to a shell. The child is detached in its own session with standard input on
/// /dev/null, starts in `directory` and is not waited for; Hidden also puts its output on
/// /dev/null, Normal runs a ".sh" script in the user's terminal emulator when a display and
/// a terminal are found. A failure to start, the exec in the child included, comes back as
/// its errno. The opener is given about a second to fail, and its failure within that time
/// comes back with its reason; a program started directly is never waited for.
LaunchResult ShellOpen(const std::string& file, const std::string& parameters,
                       const std::string& directory, ShowMode show);

/// The full path of the program `name` on PATH, or `name` itself when it holds a "/" and is an
/// executable file; empty when there is none. Empty PATH entries (the current folder) are
/// skipped, so a file in whatever folder we run in cannot pose as a system program.
std::string FindProgram(const std::string& name);

/// The user's terminal emulator, which takes the program to run and its arguments after "-e":
/// $TERMINAL, else the desktop's x-terminal-emulator, else xterm; empty without a display.
std::string FindTerminalEmulator();

/// The system's message text for an errno value, without trailing blanks, line ends or ".".
std::string ErrorMessage(int error);

} // namespace platform
