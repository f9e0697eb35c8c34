#include "common/platform/safe_files.h"

#include "common/platform/paths.h"
#include "common/platform/replacement_file.h"
#include "common/platform/win32/handle.h"
#include "common/platform/win32/win32_text.h"

#include <filesystem>
#include <functional>
#include <random>
#include <span>
#include <vector>

namespace platform {

std::string MakePrivateTempFolder(const std::string& prefix)
{
    // The user's temporary folder is private to the user, and so is a folder made in it with
    // the default security; the random name keeps a second instance out of it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string folder = GetTempFolder() + prefix + win32::RandomSuffix(6);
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

namespace {

// A link at the last component is not followed: what it points to is not ours to read.
win32::UniqueHandle OpenForReading(const std::string& path, std::string& error)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = win32::SystemMessage(GetLastError());
        return win32::UniqueHandle();
    }
    win32::UniqueHandle file;
    if ((attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0)
        file = win32::OpenDiskFileForReading(path);
    if (!file)
        error = "Not a regular file";
    return file;
}

} // namespace

bool ReadRegularFile(const std::string& path, std::string& content, std::string& error)
{
    content.clear();
    return ReadRegularFileInPieces(
        path,
        [&content](std::span<const char> piece) { content.append(piece.data(), piece.size()); },
        error);
}

bool ReadRegularFileInPieces(const std::string& path,
                             const std::function<void(std::span<const char>)>& consume,
                             std::string& error)
{
    const win32::UniqueHandle file = OpenForReading(path, error);
    if (!file)
        return false;
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                      nullptr)) {
            error = win32::SystemMessage(GetLastError());
            return false;
        }
        if (got == 0)
            return true;
        consume(std::span<const char>(buffer.data(), got));
    }
}

bool CopyFileReplacing(const std::string& source, const std::string& destination)
{
    return CopyFileKeepingOld(source, destination, {}) != CopyResult::Failed;
}

CopyResult CopyFileKeepingOld(const std::string& source, const std::string& destination,
                              const std::string& oldName)
{
    const win32::UniqueHandle from = win32::OpenDiskFileForReading(source);
    if (!from)
        return CopyResult::Failed;
    // The copy is on the disk before it takes the old file's name, or a crash could leave an
    // empty file where the old one was; sealed before the old file moves, so the old name
    // stays free only for the two renames.
    ReplacementFile copy(destination, ".part-");
    std::string content;
    if (!copy || !win32::ReadWholeFile(from.Get(), content) || !copy.Write(content) || !copy.Seal())
        return CopyResult::Failed;

    bool keptOld = false;
    if (!oldName.empty()) {
        const DWORD attributes = GetFileAttributesA(destination.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            // A folder of that name is the user's, not an earlier download: it stays.
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                || !MoveFileExA(destination.c_str(), oldName.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return CopyResult::Failed;
            keptOld = true;
        } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
            return CopyResult::Failed;
        }
    }
    if (!copy.Commit()) {
        // The old file goes back to its name, so a failed save leaves it where it was.
        if (keptOld)
            MoveFileExA(oldName.c_str(), destination.c_str(), MOVEFILE_WRITE_THROUGH);
        return CopyResult::Failed;
    }
    return keptOld ? CopyResult::CopiedKeepingOld : CopyResult::Copied;
}

} // namespace platform
