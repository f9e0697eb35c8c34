// Feeds arbitrary identifiers to the test that decides whether an identifier is tried as a
// web address. It must never crash, and what it takes must meet the rule's plain conditions:
// printable ASCII without blanks, five characters or more, no "..", no final ".", and either
// "www." at the start or "http://" somewhere, with letter case of A to Z ignored.

#include "lsc/core/probes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string Lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string identifier(reinterpret_cast<const char*>(data), size);
    if (!lsc::LooksLikeUrl(identifier))
        return 0;
    Check(identifier.size() >= 5);
    Check(std::all_of(identifier.begin(), identifier.end(),
                      [](char c) { return c > ' ' && c <= '~'; }));
    Check(identifier.find("..") == std::string::npos && identifier.back() != '.');
    const std::string lower = Lower(identifier);
    Check(lower.starts_with("www.") || lower.find("http://") != std::string::npos);
    // Upper and lower case letters are the same to the rule.
    Check(lsc::LooksLikeUrl(lower));
    return 0;
}
