#include "common/net/scratch_file.h"

#include <fcntl.h>
#include <io.h>
#include <random>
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
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = modelPath + ".";
        for (int i = 0; i < 6; ++i)
            name += kAlphabet[pick(random)];
        const HANDLE file =
            CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return nullptr;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(file);
            return nullptr;
        }
        std::FILE* stream = _fdopen(fd, "wb");
        if (stream == nullptr)
            _close(fd);
        return FilePointer(stream);
    }
    return nullptr;
}

} // namespace net
