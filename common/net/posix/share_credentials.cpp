#include "common/net/posix/share_credentials.h"

#include "common/platform/posix/regular_file.h"
#include "common/platform/posix/unique_fd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace net {
namespace {

/// Far more than the three lines such a file holds; the rest of a larger file is not read.
constexpr std::size_t kMaxCredentialsSize = 64 * 1024;

} // namespace

ShareCredentials ReadShareCredentials(const std::string& path)
{
    ShareCredentials credentials;
    struct stat info
    {
    };
    // Judged on the open file, so nothing put in its place after a look at the name counts.
    const platform::UniqueFd file(platform::OpenRegularFile(path, O_RDONLY, &info));
    if (!file || info.st_uid != geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return credentials;
    std::string content;
    std::array<char, 4096> buffer;
    while (content.size() < kMaxCredentialsSize) {
        const ssize_t count = read(file.Get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        content.append(buffer.data(), static_cast<std::size_t>(count));
    }
    std::string_view rest = content;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals);
        const std::string value(line.substr(equals + 1));
        if (key == "username" || key == "user")
            credentials.user = value;
        else if (key == "password" || key == "pass")
            credentials.password = value;
        else if (key == "domain" || key == "workgroup")
            credentials.domain = value;
    }
    return credentials;
}

} // namespace net
