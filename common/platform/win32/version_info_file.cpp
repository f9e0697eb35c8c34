#include "common/platform/version_info_input.h"
#include "common/platform/win32/handle.h"

#include <optional>
#include <vector>
#include <windows.h>

namespace platform {

namespace {

// The system's reader of version resources, which knows every form that Windows itself takes.
std::optional<FileVersion> ReadWithSystem(const std::string& path)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data()))
        return std::nullopt;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length)
        || length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != 0xFEEF04BD)
        return std::nullopt;
    return FileVersion{HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                       HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
}

} // namespace

// Our own reader goes first, piece by piece where the headers point: it is bounded on damaged
// input, where the system's reader has been seen to crash (Wine's, on a truncated program), and
// it also reads the version note of programs of other systems (an ELF file named with -v=). A
// file it finds a version in is then read by the system, whose reading wins.
FileVersion ReadFileVersionInfo(const std::string& path)
{
    const win32::UniqueHandle file = win32::OpenDiskFileForReading(path);
    LARGE_INTEGER size;
    if (!file || !GetFileSizeEx(file.Get(), &size))
        return version::kNoVersion;
    const auto readAt = [handle = file.Get()](std::uint64_t offset, std::size_t count,
                                              std::uint8_t* out) {
        while (count > 0) {
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(offset);
            at.OffsetHigh = static_cast<DWORD>(offset >> 32);
            DWORD got = 0;
            const DWORD chunk = count > (1U << 30) ? (1U << 30) : static_cast<DWORD>(count);
            if (!ReadFile(handle, out, chunk, &got, &at) || got == 0)
                return false;
            out += got;
            count -= got;
            offset += got;
        }
        return true;
    };
    const FileVersion own =
        version::ReadVersion(version::Input(static_cast<std::uint64_t>(size.QuadPart), readAt));
    if (own == version::kNoVersion)
        return own;
    return ReadWithSystem(path).value_or(own);
}

} // namespace platform
