#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// The byte-level helpers are defined here: the INI reader calls them for every byte of a
// line it looks at, and a call into another file for each costs more than the test itself.

/// Lower-cases only the letters A to Z; every other byte, accented letters included, stays.
inline char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string AsciiLower(std::string_view s);

inline bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}
bool StartsWithIgnoreAsciiCase(std::string_view s, std::string_view prefix);

/// A blank is any byte of code 32 or less: space, TAB, line ends, ^Z and the other controls.
inline bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

inline std::string_view TrimLeft(std::string_view s)
{
    std::size_t first = 0;
    while (first < s.size() && IsBlank(s[first]))
        ++first;
    return s.substr(first);
}

inline std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

inline std::string_view Trim(std::string_view s)
{
    return TrimRight(TrimLeft(s));
}

/// Reads a signed 32-bit integer: leading blanks, one sign, then decimal digits or, after
/// "0x", "0X", "x", "X" or "$", hexadecimal digits. Anything else after the number, an empty
/// text or a value outside the 32-bit range gives `defaultValue`.
std::int32_t ReadInteger(std::string_view s, std::int32_t defaultValue);

} // namespace text
