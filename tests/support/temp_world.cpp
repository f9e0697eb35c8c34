/*
 * Gives a test private folders and settings and puts the process back afterwards. Each scoped
 * object makes its change in the constructor and undoes it in the destructor, so nested objects
 * must end in reverse order. The environment and the working directory belong to the whole
 * process, so a change reaches its other threads too. The free functions handle whole files and
 * folder listings for a test's checks.
 */
#include "tests/support/temp_world.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#ifdef _WIN32
#include <random>
#else
#include <unistd.h>
#endif

namespace testsupport {

#ifdef _WIN32
namespace {

// The C run-time of Windows has neither mkdtemp nor setenv; these do the same there.
char* mkdtemp(char* pattern)
{
    std::random_device random;
    std::string name(pattern);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The last six characters are the XXXXXX of the pattern, so the pattern must be at least
        // that long.
        for (std::size_t i = name.size() - 6; i < name.size(); ++i)
            name[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        std::error_code error;
        // A name already taken gives false, and the loop draws another.
        if (std::filesystem::create_directory(name, error)) {
            std::copy(name.begin(), name.end(), pattern);
            return pattern;
        }
    }
    return nullptr;
}

int setenv(const char* name, const char* value, int)
{
    return _putenv_s(name, value);
}

int unsetenv(const char* name)
{
    // On Windows an empty value removes the variable.
    return _putenv_s(name, "");
}

} // namespace
#endif

TempDir::TempDir()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lanscout-test-XXXXXX").string();
    // The chosen name is written into the pattern's own buffer, so the path is taken from it only
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Tests make folders read-only; give the rights back so the removal reaches everything.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Rights are given before the iterator steps into the folder and has to read it. Links are
        // passed over, since changing their permissions would change a target that may lie outside
        // this tree.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    // A program that a test launched detached may still write its marker while the folder goes,
    // and a file made during the removal leaves its folder behind; a few more tries take it.
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::filesystem::remove_all(m_path, ignored);
        if (!std::filesystem::exists(m_path, ignored))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : m_name(std::move(name))
{
    // Without an old value this stays unset, which lets the destructor tell a variable to remove
    // from one to restore.
    if (const char* old = std::getenv(m_name.c_str()))
        m_old = old;
    if (value)
        setenv(m_name.c_str(), value->c_str(), 1);
    else
        unsetenv(m_name.c_str());
#ifdef _WIN32
    // The nested object gets a name that does not match this test, so the recursion ends after one
    // level.
    if (m_name == "XDG_CONFIG_HOME" || m_name == "TMPDIR")
        m_windowsName = std::make_unique<ScopedEnv>(m_name == "TMPDIR" ? "TMP" : "APPDATA", value);
#endif
}

ScopedEnv::~ScopedEnv()
{
    if (m_old)
        setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::filesystem::path& path)
    : m_old(std::filesystem::current_path())
{
    std::filesystem::current_path(path);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory()
{
    std::error_code ignored;
    std::filesystem::current_path(m_old, ignored);
}

namespace {

std::string MakeDir(const std::string& path)
{
    std::filesystem::create_directories(path);
    return path;
}

} // namespace

// Members are built in declaration order, so the root exists before its subfolders and is itself
// placed by the old TMPDIR. Destruction runs backwards: the variables are restored before the
// folder is removed.
TempWorld::TempWorld()
    : m_config("XDG_CONFIG_HOME", MakeDir(m_root / "config")),
      m_home("HOME", MakeDir(m_root / "home")), m_tmp("TMPDIR", MakeDir(m_root / "tmp"))
{
}

std::string ReadWholeFile(const std::string& path)
{
    // Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
    // string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteWholeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> SortedEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Sha256Sum(const std::string& path)
{
    FILE* pipe = popen(("sha256sum '" + path + "'").c_str(), "r");
    if (pipe == nullptr)
        return {};
    // A SHA-256 is 32 bytes, so 64 hex digits, which the tool prints ahead of the file name; the
    // rest of its line is not needed.
    char digest[64];
    const size_t got = fread(digest, 1, sizeof digest, pipe);
    const int status = pclose(pipe);
    return status == 0 && got == sizeof digest ? std::string(digest, got) : std::string();
}

bool BypassesFilePermissions()
{
#ifdef _WIN32
    return false;
#else
    // The user id alone decides: a root child stripped of the override by setpriv still gets true,
    // so RunsWithFilePermissions recognises that child by an environment variable.
    return geteuid() == 0;
#endif
}

} // namespace testsupport
