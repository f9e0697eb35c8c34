/*
 * Compares and converts text byte by byte without any locale, so only ASCII letters change case.
 * ReadInteger accepts the whole text or falls back to the caller's default; it never returns a
 * partly read number.
 */
#include "common/text/text.h"

#include <limits>

namespace text {

std::string AsciiLower(std::string_view s)
{
    std::string result(s);
    for (char& c : result)
        c = AsciiLower(c);
    return result;
}

bool StartsWithIgnoreAsciiCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && EqualsIgnoreAsciiCase(s.substr(0, prefix.size()), prefix);
}

namespace {

// Gives -1 for a character that is no digit in this base, so "a" is 10 in base 16 but refused in
// base 10.
int DigitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

} // namespace

std::int32_t ReadInteger(std::string_view s, std::int32_t defaultValue)
{
    s = TrimLeft(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }

    int base = 10;
    if (s.starts_with("0x") || s.starts_with("0X")) {
        base = 16;
        s.remove_prefix(2);
    } else if (!s.empty() && (s.front() == 'x' || s.front() == 'X' || s.front() == '$')) {
        base = 16;
        s.remove_prefix(1);
    }
    if (s.empty())
        return defaultValue;

    // Hexadecimal takes the full 32 bits, so "$FFFFFFFF" is -1 as the classic reader gives it;
    // decimal must fit the signed range.
    const std::uint64_t limit =
        base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t value = 0;
    for (char c : s) {
        const int digit = DigitValue(c, base);
        if (digit < 0)
            return defaultValue;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        if (value > limit)
            return defaultValue;
    }

    // Hexadecimal digits are a bit pattern and the sign applies afterwards: "-$FFFFFFFF" is -(-1)
    // = 1. Negating in 64 bits avoids overflow for "-$80000000".
    const auto bits = static_cast<std::uint32_t>(value);
    const auto magnitude = static_cast<std::int64_t>(static_cast<std::int32_t>(bits));
    const std::int64_t result = base == 16 ? magnitude : static_cast<std::int64_t>(value);
    return static_cast<std::int32_t>(negative ? -result : result);
}

} // namespace text
