// Feeds two arbitrary versions (the input split at its first NUL byte) to the version
// comparison. The tokens must be the input split at the delimiters, and the comparison must
// be consistent: no version is newer than itself, and of two versions at most one is newer.

#include "freshen/core/version_compare.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::vector<std::string> ReferenceTokens(const std::string& version)
{
    std::vector<std::string> tokens;
    std::string current;
    for (char c : version) {
        if (freshen::VersionDelimiters.find(c) != std::string_view::npos) {
            if (!current.empty())
                tokens.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        tokens.push_back(current);
    return tokens;
}

void CheckTokens(const std::string& version)
{
    std::vector<std::string> tokens;
    std::string rest = version;
    std::string token;
    while (true) {
        const size_t before = rest.size();
        const bool taken = freshen::NextVersionToken(rest, token);
        Check(taken == !token.empty());
        if (!taken)
            break;
        Check(rest.size() < before);
        tokens.push_back(token);
    }
    Check(rest.empty());
    Check(tokens == ReferenceTokens(version));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string installed = input.substr(0, split);
    const std::string published = split == std::string::npos ? "" : input.substr(split + 1);

    CheckTokens(installed);
    CheckTokens(published);
    Check(!freshen::IsNewerVersion(installed, installed));
    Check(!(freshen::IsNewerVersion(installed, published)
            && freshen::IsNewerVersion(published, installed)));
    return 0;
}
