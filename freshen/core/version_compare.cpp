#include "freshen/core/version_compare.h"

#include "common/text/text.h"

#include <algorithm>

namespace freshen {
namespace {

bool IsAllDigits(std::string_view token)
{
    return !token.empty()
           && std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Byte order would put 10 before 9, so a published 1.10 would not count as newer than 1.9 and
// a silent check would call the program up to date. Digits alone compare as the numbers they
// write, of any length: without their leading zeros, the longer one is the greater.
int CompareNumbers(std::string_view a, std::string_view b)
{
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// Everything but two numbers compares by the codes of its bytes, so "1.2b" is newer than
// "1.2a" and a token that is the beginning of the other is the smaller one.
int CompareTokens(std::string_view a, std::string_view b)
{
    if (IsAllDigits(a) && IsAllDigits(b))
        return CompareNumbers(a, b);
    const auto [inA, inB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (inA == a.end())
        return inB == b.end() ? 0 : -1;
    if (inB == b.end())
        return 1;
    // char may be signed; the order is that of the bytes' unsigned codes.
    return static_cast<unsigned char>(*inA) < static_cast<unsigned char>(*inB) ? -1 : 1;
}

} // namespace

bool NextVersionToken(std::string& version, std::string& token)
{
    token.clear();
    if (version.empty())
        return false;
    const size_t start = version.find_first_not_of(VersionDelimiters);
    if (start == std::string::npos) {
        version.clear();
        return false;
    }
    const size_t end = version.find_first_of(VersionDelimiters, start);
    if (end == std::string::npos) {
        token = version.substr(start);
        version.clear();
    } else {
        token = version.substr(start, end - start);
        version.erase(0, end + 1);
    }
    return true;
}

VersionOrder CompareWithPublished(std::string_view version, std::string_view published)
{
    std::string versionRest(version);
    std::string publishedRest(published);
    std::string versionToken;
    std::string publishedToken;
    while (NextVersionToken(publishedRest, publishedToken)) {
        NextVersionToken(versionRest, versionToken);
        const int order = CompareTokens(versionToken, publishedToken);
        if (order != 0)
            return order < 0 ? VersionOrder::Older : VersionOrder::Newer;
    }
    return VersionOrder::Same;
}

bool IsNewerVersion(std::string_view installed, std::string_view published)
{
    if (text::Trim(installed) == text::Trim(published))
        return false;
    return CompareWithPublished(installed, published) == VersionOrder::Older;
}

} // namespace freshen
