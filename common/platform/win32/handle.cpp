#include "common/platform/win32/handle.h"

#include <fcntl.h>
#include <io.h>
#include <random>

namespace platform::win32 {

UniqueHandle OpenDiskFileForReading(const std::string& path)
{
    UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    // The checks use the open handle, not the path, so they hold for the very file that will be
    // read.
    if (!file || GetFileType(file.Get()) != FILE_TYPE_DISK
        || !GetFileInformationByHandle(file.Get(), &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return UniqueHandle();
    return file;
}

bool ReadWholeFile(HANDLE file, std::string& content)
{
    content.clear();
    char block[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, block, sizeof block, &got, nullptr))
            return false;
        // A successful read of zero bytes marks the end of the file; after a failed read,
        // `content` keeps what came before.
        if (got == 0)
            return true;
        content.append(block, got);
    }
}

bool WriteWholeBuffer(HANDLE file, const char* data, std::size_t size)
{
    while (size > 0) {
        // WriteFile takes a 32-bit count, so 2.5 GiB goes out in at least three chunks.
        const DWORD chunk = size > (1U << 30) ? (1U << 30) : static_cast<DWORD>(size);
        DWORD put = 0;
        if (!WriteFile(file, data, chunk, &put, nullptr) || put == 0)
            return false;
        data += put;
        size -= put;
    }
    return true;
}

std::string RandomSuffix(std::size_t count)
{
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    // The array has 36 characters and a closing zero, and both bounds are inclusive, so the last
    // index is 37 - 2 = 35.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string suffix;
    for (std::size_t i = 0; i < count; ++i)
        suffix += kAlphabet[pick(random)];
    return suffix;
}

UniqueHandle CreateFileBeside(const std::string& path, const char* infix, std::string& name,
                              DWORD flags)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = path + infix + RandomSuffix(8);
        UniqueHandle file(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, flags, nullptr));
        // Only a taken name is worth another draw; any other error ends the search with an empty
        // handle.
        if (file || GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return UniqueHandle();
}

std::FILE* StreamOf(UniqueHandle& file)
{
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.Get()), _O_WRONLY | _O_BINARY);
    if (fd < 0)
        return nullptr;
    // The descriptor owns the handle from here on, and the stream the descriptor.
    file.Release();
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr)
        _close(fd);
    return stream;
}

} // namespace platform::win32
