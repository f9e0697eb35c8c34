#include "common/platform/startup_entry.h"

#include "common/platform/files.h"
#include "common/platform/paths.h"
#include "common/platform/replacement_file.h"

#include <windows.h>

namespace platform {

// Windows starts log-on programs from the Run key of the registry (run_key.h), so there is no
// folder of entries to name.
std::string GetAutostartFolder()
{
    return {};
}

std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "/*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already filled in the first entry, so it is used before the next is
    // fetched.
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// The replacement keeps an existing entry's attributes and access rules.
bool WriteFileAtomically(const std::string& path, const std::string& content)
{
    const std::string folder = FolderOf(path);
    if (!folder.empty() && !DirectoryExists(folder) && !ForceDirectories(folder))
        return false;
    ReplacementFile file(path);
    return file && file.Write(content) && file.Commit();
}

bool RemoveFile(const std::string& path)
{
    return DeleteFileA(path.c_str()) != 0;
}

} // namespace platform
