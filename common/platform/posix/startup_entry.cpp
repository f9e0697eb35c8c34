#include "common/platform/startup_entry.h"

#include "common/platform/files.h"
#include "common/platform/paths.h"
#include "common/platform/posix/file_owner.h"
#include "common/platform/replacement_file.h"

#include <dirent.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string GetAutostartFolder()
{
    const std::string appData = GetAppDataFolder();
    return appData.empty() ? std::string() : appData + "/autostart";
}

std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    // unique_ptr skips closedir for a null pointer, so a failed opendir needs no cleanup.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return names;
}

bool WriteFileAtomically(const std::string& path, const std::string& content)
{
    const std::string folder = FolderOf(path);
    if (!folder.empty() && !DirectoryExists(folder) && !ForceDirectories(folder))
        return false;
    // A replaced file keeps what the INI writer keeps of it.
    struct stat old
    {
    };
    const bool replacing = stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    ReplacementFile file(path);
    return file && (!replacing || KeepOwnerAndMode(file.Descriptor(), old)) && file.Write(content)
           && file.Commit();
}

bool RemoveFile(const std::string& path)
{
    return unlink(path.c_str()) == 0;
}

} // namespace platform
