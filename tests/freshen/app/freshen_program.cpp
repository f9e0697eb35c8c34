/*
 * Starts the program as a child process with a controlled environment, waits for it and returns
 * its exit code, standard error and running time. The environment and arguments are first built as
 * strings and then handed over as arrays of pointers into them.
 */
#include "tests/freshen/app/freshen_program.h"

#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace freshentest {

ProgramRun RunFreshen(const std::vector<std::string>& arguments, const std::string& tmp,
                      std::chrono::seconds limit, const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    // The names include the equals sign, so only these exact variables are dropped. The goto
    // leaves the inner loop and skips the push_back.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        for (const char* drop : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "TMPDIR="}) {
            if (variable.rfind(drop, 0) == 0)
                goto next;
        }
        env.push_back(variable);
    next:;
    }
    env.push_back("TMPDIR=" + tmp);
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<std::string> argv = {"timeout", "-s", "KILL", std::to_string(limit.count()),
                                     FRESHEN_LOOPBACK};
    argv.insert(argv.end(), arguments.begin(), arguments.end());

    // Beside tmp and not inside it, so that TmpListing shows only what the program left there.
    const std::string errFile = (std::filesystem::path(tmp).parent_path() / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // These pointers lead into the strings of argv, as envp's do into env, so neither vector may
    // change before the spawn.
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    ProgramRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "timeout", &actions, nullptr, args.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // Only a normal exit sets the code; a death by signal or a failed spawn leaves it at -1.
        if (WIFEXITED(status))
            run.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    run.err = testsupport::ReadWholeFile(errFile);
    return run;
}

} // namespace freshentest
