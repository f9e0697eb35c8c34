#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

/// A fresh temporary directory, removed with everything in it at the end of the test.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

/// Sets an environment variable for the lifetime of the object, then restores it. On Windows
/// XDG_CONFIG_HOME and TMPDIR also set APPDATA and TMP, which name those folders there.
class ScopedEnv
{
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
#ifdef _WIN32
    std::unique_ptr<ScopedEnv> m_windowsName;
#endif
};

/// Switches the working directory for the lifetime of the object, then switches back.
class ScopedWorkingDirectory
{
public:
    explicit ScopedWorkingDirectory(const std::filesystem::path& path);
    ~ScopedWorkingDirectory();
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    std::filesystem::path m_old;
};

/// A test's own world: XDG_CONFIG_HOME, HOME and TMPDIR point into one temporary directory.
class TempWorld
{
public:
    TempWorld();

    std::string ConfigHome() const { return m_root / "config"; }
    std::string Home() const { return m_root / "home"; }
    std::string Tmp() const { return m_root / "tmp"; }
    const TempDir& Root() const { return m_root; }

private:
    TempDir m_root;
    ScopedEnv m_config;
    ScopedEnv m_home;
    ScopedEnv m_tmp;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& content);

/// The names in `folder`, sorted.
std::vector<std::string> SortedEntries(const std::string& folder);

/// The SHA-256 of the file at `path` as the system's sha256sum gives it, so a test need not
/// trust the code that it checks; empty when the tool fails.
std::string Sha256Sum(const std::string& path);

/// True when the process may ignore file permissions (root with CAP_DAC_OVERRIDE), so a
/// permission test must drop that right, e.g. with `setpriv`, or be skipped.
bool BypassesFilePermissions();

} // namespace testsupport
