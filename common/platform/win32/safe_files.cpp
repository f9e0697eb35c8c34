#include "common/platform/safe_files.h"

#include "common/platform/paths.h"
#include "common/platform/win32/handle.h"
#include "common/platform/win32/win32_text.h"

#include <filesystem>
#include <random>

namespace platform {

std::string MakePrivateTempFolder(const std::string& prefix)
{
    // The user's temporary folder is private to the user, and so is a folder made in it with
    // the default security; the random name keeps a second instance out of it.
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string folder = GetTempFolder() + prefix;
        for (int i = 0; i < 6; ++i)
            folder += kAlphabet[pick(random)];
        if (CreateDirectoryA(folder.c_str(), nullptr))
            return folder + "/";
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return {};
    }
    return {};
}

bool RemoveFolderTree(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove_all(path, error);
    return !error && !std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

bool ReadRegularFile(const std::string& path, std::string& content, std::string& error)
{
    content.clear();
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = win32::SystemMessage(GetLastError());
        return false;
    }
    // A link at the last component is not followed: what it points to is not ours to read.
    if ((attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        error = "Not a regular file";
        return false;
    }
    const win32::UniqueHandle file = win32::OpenDiskFileForReading(path);
    if (!file) {
        error = "Not a regular file";
        return false;
    }
    if (!win32::ReadWholeFile(file.Get(), content)) {
        error = win32::SystemMessage(GetLastError());
        content.clear();
        return false;
    }
    return true;
}

bool CopyFileReplacing(const std::string& source, const std::string& destination)
{
    const win32::UniqueHandle from = win32::OpenDiskFileForReading(source);
    if (!from)
        return false;
    std::string temporary;
    win32::UniqueHandle to = win32::CreateFileBeside(destination, ".part-", temporary);
    if (!to)
        return false;
    // The copy must be on the disk before it takes the old file's name, or a crash could
    // leave an empty file where the old one was.
    std::string content;
    const bool written = win32::ReadWholeFile(from.Get(), content)
                         && win32::WriteWholeBuffer(to.Get(), content.data(), content.size())
                         && FlushFileBuffers(to.Get());
    const bool closed = to.Close();
    if (!written || !closed
        || !MoveFileExA(temporary.c_str(), destination.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace platform
