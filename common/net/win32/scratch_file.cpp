#include "common/net/scratch_file.h"

#include "common/net/win32/handle_stream.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace net {

namespace win32 {

FilePointer StreamOf(platform::win32::UniqueHandle& file)
{
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.Get()), _O_WRONLY | _O_BINARY);
    if (fd < 0)
        return nullptr;
    // The stream owns the handle from here on.
    file.Release();
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr)
        _close(fd);
    return FilePointer(stream);
}

} // namespace win32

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
    return file ? win32::StreamOf(file) : nullptr;
}

} // namespace net
