#include "common/text/display_text.h"

#include <array>
#include <cstdint>

namespace text {
namespace {

// The length of the well-formed UTF-8 sequence at `pos`, or 0: overlong forms, surrogates and
// code points beyond U+10FFFF are not UTF-8.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() - pos < length || byte(pos + 1) < low || byte(pos + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF)
            return 0;
    }
    return length;
}

bool IsValidUtf8(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, pos);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

void AppendUtf8(std::string& out, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Windows-1252 is Latin-1 except for 0x80 to 0x9F; its five unused codes there map to the C1
// controls of the same number, as browsers decode them.
std::uint32_t FromWindows1252(unsigned char byte)
{
    static constexpr std::array<std::uint16_t, 32> kHigh = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : byte;
}

// A terminal acts on C0 controls and DEL, and many act on C1 controls (U+0080 to U+009F, as
// two UTF-8 bytes) as well: U+009B opens a control sequence as ESC "[" does.
bool IsControl(std::uint32_t codePoint)
{
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

std::uint32_t CodePointAt(std::string_view utf8, std::size_t pos, std::size_t length)
{
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[pos + i]));
    };
    if (length == 1)
        return byte(0);
    std::uint32_t codePoint = byte(0) & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i)
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    return codePoint;
}

std::string Escaped(std::uint32_t control)
{
    switch (control) {
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    default: {
        constexpr std::string_view kHexDigits = "0123456789abcdef";
        return {'\\', 'x', kHexDigits[control >> 4], kHexDigits[control & 0xF]};
    }
    }
}

} // namespace

std::string DisplayText(std::string_view raw)
{
    if (IsValidUtf8(raw)) {
        constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
        if (raw.substr(0, kByteOrderMark.size()) == kByteOrderMark)
            raw.remove_prefix(kByteOrderMark.size());
        return std::string(raw);
    }
    std::string decoded;
    decoded.reserve(raw.size() * 2);
    for (char c : raw)
        AppendUtf8(decoded, FromWindows1252(static_cast<unsigned char>(c)));
    return decoded;
}

std::string TerminalText(std::string_view raw, std::size_t maxChars)
{
    const std::string shown = DisplayText(raw);
    std::string out;
    std::size_t chars = 0;
    // Where the text ends when it must be cut: after the last piece that leaves room for the
    // ellipsis. An escape is one piece, so a cut never leaves half of one.
    std::size_t cutBytes = 0;
    for (std::size_t pos = 0; pos < shown.size();) {
        const std::size_t length = Utf8SequenceLength(shown, pos);
        const std::uint32_t codePoint = CodePointAt(shown, pos, length);
        const std::string piece =
            IsControl(codePoint) ? Escaped(codePoint) : shown.substr(pos, length);
        pos += length;
        chars += CharacterCount(piece);
        if (chars > maxChars)
            return out.substr(0, cutBytes) + "\xE2\x80\xA6";
        out += piece;
        if (chars < maxChars)
            cutBytes = out.size();
    }
    return out;
}

std::size_t CharacterCount(std::string_view utf8)
{
    std::size_t count = 0;
    for (const char c : utf8) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

} // namespace text
