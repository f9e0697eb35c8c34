#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

/// Lower-cases only the letters A to Z; every other byte, accented letters included, stays.
char AsciiLower(char c);
std::string AsciiLower(std::string_view s);

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreAsciiCase(std::string_view s, std::string_view prefix);

/// A blank is any byte of code 32 or less: space, TAB, line ends, ^Z and the other controls.
bool IsBlank(char c);
std::string_view Trim(std::string_view s);
std::string_view TrimLeft(std::string_view s);
std::string_view TrimRight(std::string_view s);

/// Reads a signed 32-bit integer: leading blanks, one sign, then decimal digits or, after
/// "0x", "0X", "x", "X" or "$", hexadecimal digits. Anything else after the number, an empty
/// text or a value outside the 32-bit range gives `defaultValue`.
std::int32_t ReadInteger(std::string_view s, std::int32_t defaultValue);

} // namespace text
