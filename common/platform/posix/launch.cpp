#include "common/platform/launch.h"

#include "common/platform/posix/regular_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {

namespace {

LaunchResult Failure(int error)
{
    return {false, error, ErrorMessage(error)};
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size()
           && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Words as a POSIX shell splits them, with its quoting, and nothing else: no variables, no
// command substitution, no globbing, no separators. A quote left open runs to the end.
std::vector<std::string> SplitParameters(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const size_t end = std::min(text.find('\'', i + 1), text.size());
            word.append(text, i + 1, end - i - 1);
            i = end;
        } else if (c == '"') {
            // Inside double quotes a backslash escapes only the characters that the shell
            // would otherwise treat specially there; before any other it stays a backslash.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()
                    && std::strchr("\"\\$`", text[i + 1]) != nullptr)
                    ++i;
                word += text[i];
            }
        } else if (c == '\\' && i + 1 < text.size()) {
            word += text[++i];
        } else {
            word += c;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

// A scheme of at least two characters and a colon ("https:", "mailto:"); one letter before
// a colon is more likely the drive of a path carried over from another system.
bool LooksLikeAddress(const std::string& text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2
        || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
           && access(path.c_str(), X_OK) == 0;
}

std::string CurrentFolder()
{
    std::vector<char> buffer(256);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// The child changes into `directory` before it starts the program, so a relative name must
// become absolute first, or it would be looked up relative to the folder twice.
std::string ResolveFile(const std::string& file, const std::string& directory)
{
    if (file.front() == '/')
        return file;
    std::string folder = directory;
    if (folder.empty() || folder.front() != '/') {
        const std::string current = CurrentFolder();
        folder = folder.empty() ? current : current + "/" + folder;
    }
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + file;
}

// The file was a regular one when it was looked at; one put in its place since then (a FIFO
// that would block the read) is taken as a script without the line.
bool StartsWithInterpreterLine(const std::string& path)
{
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    char head[2] = {};
    const ssize_t length = read(fd, head, sizeof head);
    close(fd);
    return length == 2 && head[0] == '#' && head[1] == '!';
}

// The user's terminal emulator: $TERMINAL where it names one, else Debian's alternative for
// the desktop's terminal, else xterm. All of them take the program to run after "-e".
std::string FindTerminal()
{
    const auto hasValue = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (!hasValue("DISPLAY") && !hasValue("WAYLAND_DISPLAY"))
        return {};
    if (const char* terminal = std::getenv("TERMINAL"); terminal && *terminal) {
        if (std::string found = FindProgram(terminal); !found.empty())
            return found;
    }
    if (std::string found = FindProgram("x-terminal-emulator"); !found.empty())
        return found;
    return FindProgram("xterm");
}

// How long the desktop's opener may take to say that it cannot open a file. An opener that
// is still running then has handed the file to a program, or is showing its own dialog.
constexpr int kOpenerWaitMs = 1000;

// xdg-open gives the reason of its failure by its exit status.
std::string OpenerFailureMessage(int status)
{
    if (WIFSIGNALED(status))
        return "xdg-open was ended by signal " + std::to_string(WTERMSIG(status));
    const int code = WEXITSTATUS(status);
    const char* const reasons[] = {nullptr, "error in command line syntax",
                                   "the file does not exist", "a required tool could not be found",
                                   "the action failed"};
    std::string message = "xdg-open failed with exit status " + std::to_string(code);
    if (code > 0 && code < static_cast<int>(std::size(reasons)))
        message += std::string(" (") + reasons[code] + ")";
    return message;
}

// A descriptor that becomes readable when the process ends; -1 where the kernel has none.
int OpenProcessDescriptor(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

void WaitFor(pid_t pid, int* status)
{
    while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

// Waits for the programs we started, each by its own process id, so that none is left a
// zombie and nobody else's child is ever taken: Qt's process handling waits for its own
// children the same way. One thread waits for all of them on their process descriptors; it is
// never stopped and never destroyed, as it may still wait when the program ends.
class Reaper
{
public:
    static Reaper& Instance()
    {
        static Reaper* const reaper = new Reaper;
        return *reaper;
    }

    // Takes over `processFd` (or -1) and reaps `pid` once it has ended.
    void Adopt(pid_t pid, int processFd)
    {
        if (processFd < 0 || m_wake < 0) {
            if (processFd >= 0)
                close(processFd);
            // Without process descriptors a thread per program waits for it.
            std::thread([pid] { WaitFor(pid, nullptr); }).detach();
            return;
        }
        {
            const std::lock_guard lock(m_mutex);
            m_children.push_back({pid, processFd});
            if (!m_running) {
                m_running = true;
                std::thread([this] { Run(); }).detach();
            }
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = write(m_wake, &one, sizeof one);
    }

private:
    struct Child
    {
        pid_t pid;
        int processFd;
    };

    Reaper() : m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    [[noreturn]] void Run()
    {
        std::vector<pollfd> watched;
        for (;;) {
            watched.assign(1, pollfd{m_wake, POLLIN, 0});
            {
                const std::lock_guard lock(m_mutex);
                for (const Child& child : m_children)
                    watched.push_back({child.processFd, POLLIN, 0});
            }
            if (poll(watched.data(), watched.size(), -1) < 0)
                continue;
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t ignored = read(m_wake, &count, sizeof count);
            const std::lock_guard lock(m_mutex);
            std::erase_if(m_children, [&](const Child& child) {
                const auto it =
                    std::find_if(watched.begin() + 1, watched.end(),
                                 [&](const pollfd& entry) { return entry.fd == child.processFd; });
                if (it == watched.end() || it->revents == 0)
                    return false;
                // Ended: reaped now. ECHILD means someone else's SIGCHLD setting did it.
                waitpid(child.pid, nullptr, WNOHANG);
                close(child.processFd);
                return true;
            });
        }
    }

    const int m_wake;
    std::mutex m_mutex;
    std::vector<Child> m_children;
    bool m_running = false;
};

// The opener's exit status within the wait, or nothing while it still runs. Either way the
// process is reaped, now or once it ends.
std::optional<int> OpenerStatusWithin(pid_t opener, int waitMs)
{
    const int processFd = OpenProcessDescriptor(opener);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int status = 0;
        if (processFd < 0) {
            const pid_t ended = waitpid(opener, &status, WNOHANG);
            if (ended == opener)
                return status;
            if (ended < 0 && errno != EINTR)
                return std::nullopt; // reaped elsewhere (SIGCHLD ignored): status unknown
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        if (processFd < 0) {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
            continue;
        }
        pollfd entry{processFd, POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0) {
            close(processFd);
            const pid_t ended = waitpid(opener, &status, 0);
            if (ended != opener)
                return std::nullopt;
            return status;
        }
    }
    Reaper::Instance().Adopt(opener, processFd);
    return std::nullopt;
}

// Frees the attributes and the file actions of one spawn on every path out.
struct SpawnSettings
{
    SpawnSettings()
    {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSettings()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
};

// One posix_spawn, which the C library makes with a vfork-like clone: no copy of our memory,
// and an error of the exec (or of the folder change) comes back as its result. The program gets
// a session of its own (no controlling terminal; neither a hang-up of ours nor a signal to our
// process group reaches it), every signal at its default and none blocked (a program started
// with SIGPIPE ignored misbehaves at its first broken pipe), standard input on /dev/null, and
// no descriptor of ours (a library may have opened one without close-on-exec). It stays our
// child, which the reaper waits for. With `isOpener` the call first waits a moment for the
// desktop's opener, whose exit status is the answer to whether the file could be opened. A
// program started directly is not waited for: how it ends is its own business, and a scan
// must not pause for every program it starts.
LaunchResult Spawn(const std::vector<std::string>& args, const std::string& directory,
                   ShowMode show, bool isOpener = false)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    SpawnSettings settings;
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setflags(&settings.attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setsigmask(&settings.attributes, &none);
    posix_spawnattr_setsigdefault(&settings.attributes, &all);
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&settings.actions, directory.c_str());
    posix_spawn_file_actions_addopen(&settings.actions, STDIN_FILENO, "/dev/null", O_RDWR, 0);
    if (show == ShowMode::Hidden) {
        posix_spawn_file_actions_adddup2(&settings.actions, STDIN_FILENO, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&settings.actions, STDIN_FILENO, STDERR_FILENO);
    }
    posix_spawn_file_actions_addclosefrom_np(&settings.actions, STDERR_FILENO + 1);

    pid_t child = 0;
    const int error =
        posix_spawn(&child, argv[0], &settings.actions, &settings.attributes, argv.data(), environ);
    if (error != 0)
        return Failure(error);
    if (!isOpener) {
        Reaper::Instance().Adopt(child, OpenProcessDescriptor(child));
        return {true, 0, {}};
    }
    const std::optional<int> status = OpenerStatusWithin(child, kOpenerWaitMs);
    if (!status || (WIFEXITED(*status) && WEXITSTATUS(*status) == 0))
        return {true, 0, {}};
    return {false, 0, OpenerFailureMessage(*status)};
}

} // namespace

// Programs of the desktop are looked up here, before the fork, because the search allocates
// and the forked child may not.
std::string FindProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return IsExecutableFile(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        if (end > start) {
            std::string candidate = folders.substr(start, end - start) + "/" + name;
            if (IsExecutableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

LaunchResult ShellOpen(const std::string& file, const std::string& parameters,
                       const std::string& directory, ShowMode show)
{
    if (file.empty())
        return Failure(ENOENT);
    const std::string path = ResolveFile(file, directory);
    struct stat info
    {
    };
    const bool exists = stat(path.c_str(), &info) == 0;
    const int statError = exists ? 0 : errno;
    const bool regular = exists && S_ISREG(info.st_mode);
    const bool executable = regular && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    const bool isScript = regular && EndsWith(path, ".sh");
    std::vector<std::string> command;
    // An executable script without an interpreter line would fail to exec; the shell runs
    // it, as it would from a command line.
    if (executable && !(isScript && !StartsWithInterpreterLine(path))) {
        command = {path};
    } else if (isScript) {
        command = {"/bin/sh", path};
    } else {
        // Documents, folders and web addresses go to the desktop's opener, which takes the
        // one name and no parameters.
        if (!exists && !LooksLikeAddress(file))
            return Failure(statError);
        const std::string opener = FindProgram("xdg-open");
        if (opener.empty())
            return Failure(ENOENT);
        return Spawn({opener, exists ? path : file}, directory, show, true);
    }
    for (std::string& word : SplitParameters(parameters))
        command.push_back(std::move(word));
    if (isScript && show == ShowMode::Normal) {
        if (const std::string terminal = FindTerminal(); !terminal.empty())
            command.insert(command.begin(), {terminal, "-e"});
    }
    return Spawn(command, directory, show);
}

std::string FindTerminalEmulator()
{
    return FindTerminal();
}

std::string ErrorMessage(int error)
{
    char buffer[256];
    std::string message = strerror_r(error, buffer, sizeof buffer);
    while (!message.empty()
           && (std::isspace(static_cast<unsigned char>(message.back()))
               || std::iscntrl(static_cast<unsigned char>(message.back()))
               || message.back() == '.'))
        message.pop_back();
    return message;
}

} // namespace platform
