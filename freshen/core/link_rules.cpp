/*
 * Judges text from a PAD file by its form alone, without opening or looking up anything; the three
 * rules are independent, and each refuses an empty text.
 */
#include "freshen/core/link_rules.h"

#include "common/text/text.h"

#include <algorithm>

namespace freshen {
namespace {

bool HasBlankOrControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return text::IsBlank(c) || c == 127; });
}

} // namespace

bool IsWebAddress(std::string_view address)
{
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (text::StartsWithIgnoreAsciiCase(address, scheme)) {
            const std::string_view rest = address.substr(scheme.size());
            const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
            return !host.empty();
        }
    }
    return false;
}

bool IsPlainMailto(std::string_view link)
{
    constexpr std::string_view kScheme = "mailto:";
    if (!text::StartsWithIgnoreAsciiCase(link, kScheme))
        return false;
    const std::string_view address = link.substr(kScheme.size());
    return !address.empty() && address.find('?') == std::string_view::npos
           && !HasBlankOrControl(address);
}

bool IsPlainFileName(std::string_view name)
{
    // The length 3 is needed because the literal holds a NUL, where a view made without it would
    // end.
    return !name.empty() && name.front() != '.'
           && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

} // namespace freshen
