#include "common/platform/files.h"

#include <windows.h>

namespace platform {

namespace {

bool IsDirectory(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

bool DirectoryExists(const std::string& path)
{
    return !path.empty() && IsDirectory(path);
}

// The directory search gives "." and ".." first for "dir\*", so that pattern finds a folder
// entry and reports no file, as the programs have always answered.
bool FileMatchExists(const std::string& pattern)
{
    if (pattern.empty())
        return false;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool ForceDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    // Each prefix that ends before a separator is a parent to make first; a drive ("C:") or
    // one that exists already fails quietly and is left to the final test.
    for (size_t end = path.find_first_of("/\\", 1); end != std::string::npos;
         end = path.find_first_of("/\\", end + 1))
        CreateDirectoryA(path.substr(0, end).c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
    return IsDirectory(path);
}

bool OpenOrCreateFile(const std::string& path)
{
    const HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool AppendToFile(const std::string& path, std::string_view data)
{
    // Append-only access makes the system put each write at the end, also when a second
    // process appends to the same file.
    const HANDLE file =
        CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // A pipe or a device in the file's place is refused before a byte goes to it.
    bool written = GetFileType(file) == FILE_TYPE_DISK;
    while (written && !data.empty()) {
        DWORD put = 0;
        written =
            WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &put, nullptr) && put > 0;
        data.remove_prefix(put);
    }
    CloseHandle(file);
    return written;
}

} // namespace platform
