#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

/// Text from a file or a server comes in UTF-8 or in an 8-bit code page, declared or not, and
/// is kept as raw bytes. This is the text to show for such a value: the value itself when it is
/// valid UTF-8 (a leading byte-order mark dropped), else the whole value decoded from
/// Windows-1252, whose unused codes become the C1 controls of the same number. Always valid
/// UTF-8.
std::string DisplayText(std::string_view raw);

/// How many characters of one value from a file or a server a line on a terminal shows: the
/// width of a classic terminal line.
inline constexpr std::size_t kTerminalValueChars = 80;
/// How many characters a whole message line on a terminal shows. Messages name paths the user
/// must find, which the system bounds, so only a value that no path comes near is cut.
inline constexpr std::size_t kTerminalMessageChars = 1000;

/// `raw` as it may stand on a terminal: `DisplayText` of it, with every control character (C0,
/// DEL and C1) written as an escape, "\t", "\n" and "\r" for those three and "\x1b" (two hex
/// digits) for the others, and cut after `maxChars` characters, the last of them then "…". A
/// backslash stays as it is. A result that does not start with a byte-order mark passes
/// unchanged through another call with the same limit or a larger one, so a message made of
/// such values may be escaped once more as a whole.
std::string TerminalText(std::string_view raw, std::size_t maxChars = kTerminalValueChars);

/// The number of characters (code points) of valid UTF-8 text, as a terminal lines them up.
std::size_t CharacterCount(std::string_view utf8);

} // namespace text
