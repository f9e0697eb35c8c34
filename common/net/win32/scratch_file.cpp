#include "common/net/scratch_file.h"

#include "common/platform/win32/handle.h"

#include <windows.h>

namespace net {

FilePointer OpenScratchFile(const std::string& modelPath)
{
    return OpenUnlinkedFile(modelPath);
}

// Windows has no file without a name.
FilePointer OpenUnnamedFile(const std::string&)
{
    return nullptr;
}

// The file is shared with nobody and deleted by the system when its last handle closes, also
// when the process is killed, so it is gone as soon as the transfer ends.
FilePointer OpenUnlinkedFile(const std::string& modelPath)
{
    std::string name;
    platform::win32::UniqueHandle file = platform::win32::CreateFileBeside(
        modelPath, ".", name, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
    return FilePointer(file ? platform::win32::StreamOf(file) : nullptr);
}

} // namespace net
