// Feeds arbitrary bytes to the PAD reader as the text of a PAD file. It must never crash, and
// each value must be what the plain definition gives: the text between the first opening tag
// and the next closing tag, both found with only A to Z folded, then trimmed.

#include "common/text/display_text.h"
#include "freshen/core/pad_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace {

std::string LowerAToZ(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// The definition written out the long way: lower-case copies and two plain searches.
std::string ReferenceTagText(const std::string& text, const std::string& open,
                             const std::string& close)
{
    const std::string lowerText = LowerAToZ(text);
    const size_t p = lowerText.find(LowerAToZ(open));
    if (p == std::string::npos)
        return {};
    const size_t start = p + open.size();
    const size_t q = lowerText.find(LowerAToZ(close), start);
    if (q == std::string::npos)
        return {};
    std::string value = text.substr(start, q - start);
    while (!value.empty() && IsBlank(value.back()))
        value.pop_back();
    size_t first = 0;
    while (first < value.size() && IsBlank(value[first]))
        ++first;
    return value.substr(first);
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Decodes every sequence and rejects what is not UTF-8, independently of the reader's checker.
bool IsUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t length = b < 0x80         ? 1
                        : (b >> 5) == 6  ? 2
                        : (b >> 4) == 14 ? 3
                        : (b >> 3) == 30 ? 4
                                         : 0;
        if (length == 0 || i + length > text.size())
            return false;
        std::uint32_t code = length == 1 ? b : b & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c >> 6) != 2)
                return false;
            code = (code << 6) | (c & 0x3F);
        }
        static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    Check(freshen::TagText(text, "<Program_Version>", "</Program_Version>")
          == ReferenceTagText(text, "<Program_Version>", "</Program_Version>"));
    // Short tags meet the input's own bytes far more often than the PAD names do.
    Check(freshen::TagText(text, "<a>", "</A>") == ReferenceTagText(text, "<a>", "</A>"));
    Check(freshen::TagText(text, "<", ">") == ReferenceTagText(text, "<", ">"));

    freshen::TIniRec rec;
    rec.PadText = text;
    freshen::PadDetails details;
    const bool complete = freshen::ReadPadInfo(rec, details);
    Check(complete == (!rec.PadVersion.empty() && !rec.UpdateUrl.empty()));
    Check(rec.PadVersion == ReferenceTagText(text, "<Program_Version>", "</Program_Version>"));
    Check(rec.UpdateFileName.find('/') == std::string::npos);
    Check(rec.UpdateFileName.size() <= rec.UpdateUrl.size());
    Check(!rec.InfoUrl.empty() || rec.CompanyUrl.empty());
    const std::string releaseDate = freshen::ReleaseDateText(details);
    for (const std::string* shown : std::initializer_list<const std::string*>{
             &details.fileName, &details.padVersion, &details.fileSize, &details.changeInfo,
             &releaseDate, &details.webSite})
        Check(IsUtf8(*shown));
    Check(details.fileSize.size() >= 3
          && details.fileSize.compare(details.fileSize.size() - 3, 3, " KB") == 0);

    const std::string shown = freshen::DisplayText(text);
    Check(IsUtf8(shown));
    // A value as a terminal line shows it: UTF-8, no byte a terminal acts on, one line long,
    // and the same when it is shown once more (a second byte-order mark at its start aside).
    const std::string line = text::TerminalText(text);
    Check(IsUtf8(line) && text::CharacterCount(line) <= text::kTerminalValueChars);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        Check(byte >= 0x20 && byte != 0x7F);
        Check(byte != 0xC2 || i + 1 == line.size()
              || static_cast<unsigned char>(line[i + 1]) > 0x9F);
    }
    Check(line.starts_with("\xEF\xBB\xBF") || text::TerminalText(line) == line);
    return 0;
}
