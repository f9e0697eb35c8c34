/*
 * Turns paths, wide strings and error codes into narrow strings; the three functions are
 * independent, keep no state and return their own copies.
 */
#include "common/platform/win32/win32_text.h"

#include <algorithm>
#include <windows.h>

namespace platform::win32 {

std::string ToNativePath(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string FromWide(const wchar_t* text)
{
    // The length -1 makes the count include the terminator: "abc" gives 4, is written into 4
    // characters and cut to 3; 0 means failure and 1 an empty text.
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.resize(static_cast<std::size_t>(size - 1));
    return result;
}

std::string SystemMessage(unsigned long error)
{
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text = length > 0 ? std::string(buffer, length) : "Error " + std::to_string(error);
    // The text was copied first, as this frees the block the system allocated.
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '.' || static_cast<unsigned char>(text.back()) <= ' '))
        text.pop_back();
    return text;
}

} // namespace platform::win32
