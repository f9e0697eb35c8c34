#include "common/net/scratch_file.h"

#include <fcntl.h>
#include <filesystem>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

namespace net {
namespace {

FilePointer FromDescriptor(int fd)
{
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr)
        close(fd);
    return FilePointer(file);
}

} // namespace

FilePointer OpenScratchFile(const std::string& modelPath)
{
    if (FilePointer unnamed = OpenUnnamedFile(modelPath))
        return unnamed;
    return OpenUnlinkedFile(modelPath);
}

FilePointer OpenUnnamedFile(const std::string& modelPath)
{
#ifdef O_TMPFILE
    const std::filesystem::path parent = std::filesystem::path(modelPath).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    return FromDescriptor(open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
#else
    static_cast<void>(modelPath);
    return nullptr;
#endif
}

FilePointer OpenUnlinkedFile(const std::string& modelPath)
{
    // mkstemp creates the file exclusively with mode 0600 under a name nobody had, so a file
    // of another user, or of a second instance, is never opened.
    std::string pattern = modelPath + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // Without a name the file can neither be found nor be left behind by a killed process.
    if (unlink(name.data()) != 0) {
        close(fd);
        return nullptr;
    }
    return FromDescriptor(fd);
}

} // namespace net
