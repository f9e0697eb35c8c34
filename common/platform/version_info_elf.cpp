#include "common/platform/version_info_input.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace platform::version {
namespace {

std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The leading numbers of a package version: "1", "1.2", "1.2.3" or "1.2.3.4", each part a
// number up to 65535, missing parts 0. What follows the last number, when it starts with a
// character other than a digit or "." ("-1", "-rc1", "~git5", "+dfsg"), is a distribution's
// or a pre-release's suffix that four numbers cannot hold, so it is left out; so is a package
// epoch ("1:") before the numbers. Anything else is not a version we can show as four
// numbers, so it gives none at all.
FileVersion ParseVersionNumbers(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos && colon > 0
        && std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), IsDigit))
        text.remove_prefix(colon + 1);
    FileVersion version{};
    std::size_t part = 0;
    std::size_t digits = 0;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c == '.') {
            if (digits == 0 || part == version.size() - 1)
                return kNoVersion;
            version[part++] = static_cast<std::uint16_t>(value);
            digits = 0;
            value = 0;
        } else if (IsDigit(c)) {
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
            if (value > 0xFFFF)
                return kNoVersion;
            ++digits;
        } else if (digits == 0) {
            return kNoVersion;
        } else {
            break;
        }
    }
    if (digits == 0)
        return kNoVersion;
    version[part] = static_cast<std::uint16_t>(value);
    return version;
}

// Just enough JSON to find the "version" member of the package note's top-level object,
// without being fooled by that word inside another member's value.
class JsonScanner
{
public:
    explicit JsonScanner(std::string_view text) : m_text(text) {}

    FileVersion FindVersion()
    {
        SkipBlanks();
        if (!Take('{'))
            return kNoVersion;
        for (;;) {
            SkipBlanks();
            std::string key;
            if (!ReadString(key))
                return kNoVersion;
            SkipBlanks();
            if (!Take(':'))
                return kNoVersion;
            SkipBlanks();
            if (key == "version") {
                std::string value;
                return ReadString(value) ? ParseVersionNumbers(value) : kNoVersion;
            }
            if (!SkipValue())
                return kNoVersion;
            SkipBlanks();
            if (!Take(','))
                return kNoVersion;
        }
    }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }

    bool Take(char c)
    {
        if (AtEnd() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }

    void SkipBlanks()
    {
        while (!AtEnd()
               && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\n'
                   || m_text[m_pos] == '\r'))
            ++m_pos;
    }

    // Escapes are decoded only as far as a comparison with an ASCII name needs: any other
    // escaped character becomes a byte that no name or version contains.
    bool ReadString(std::string& out)
    {
        if (!Take('"'))
            return false;
        while (!AtEnd()) {
            const char c = m_text[m_pos++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (AtEnd())
                return false;
            const char escaped = m_text[m_pos++];
            if (escaped != 'u') {
                out += escaped == '"' || escaped == '\\' || escaped == '/' ? escaped : '\x01';
                continue;
            }
            if (m_text.size() - m_pos < 4)
                return false;
            unsigned code = 0;
            for (int i = 0; i < 4; ++i) {
                const char h = m_text[m_pos++];
                const int digit = h >= '0' && h <= '9'   ? h - '0'
                                  : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                  : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                         : -1;
                if (digit < 0)
                    return false;
                code = code * 16 + static_cast<unsigned>(digit);
            }
            out += code > 0 && code < 0x80 ? static_cast<char>(code) : '\x01';
        }
        return false;
    }

    bool SkipValue()
    {
        if (AtEnd())
            return false;
        std::string ignored;
        const char first = m_text[m_pos];
        if (first == '"')
            return ReadString(ignored);
        if (first == '{' || first == '[') {
            // Nesting is counted rather than followed recursively, so deep input costs no stack.
            std::size_t depth = 0;
            while (!AtEnd()) {
                const char c = m_text[m_pos];
                if (c == '"') {
                    ignored.clear();
                    if (!ReadString(ignored))
                        return false;
                    continue;
                }
                ++m_pos;
                if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    if (--depth == 0)
                        return true;
                }
            }
            return false;
        }
        const std::size_t start = m_pos;
        while (!AtEnd()
               && std::string_view(",}] \t\r\n").find(m_text[m_pos]) == std::string_view::npos)
            ++m_pos;
        return m_pos > start;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

constexpr std::uint32_t kShtNote = 7;
constexpr std::uint32_t kPtNote = 4;
constexpr std::uint32_t kPackageNoteType = 0xcafe1a7e;
constexpr std::uint64_t kMaxPackageNoteBytes = 64 * 1024ULL;
// Real executables hold a handful of notes; the cap keeps a forged table of thousands of
// huge note regions from costing minutes.
constexpr int kMaxNotesExamined = 1 << 14;

struct ElfFormat
{
    bool is64 = false;
    bool bigEndian = false;
};

// The package note of one note region; none when the region holds no such note.
std::optional<FileVersion> ScanNotes(const Input& in, const ElfFormat& elf, std::uint64_t offset,
                                     std::uint64_t size, std::uint64_t alignment, int& budget)
{
    if (offset > in.Size() || size > in.Size() - offset)
        return std::nullopt;
    // 64-bit objects may align their notes to 8; everything else pads name and data to 4.
    const std::uint64_t padding = alignment == 8 ? 8 : 4;
    std::uint64_t pos = 0;
    while (size - pos >= 12 && budget-- > 0) {
        std::uint8_t header[12];
        if (!in.Read(offset + pos, sizeof header, header))
            return std::nullopt;
        const std::uint32_t nameSize = Get32(header, elf.bigEndian);
        const std::uint32_t dataSize = Get32(header + 4, elf.bigEndian);
        const std::uint32_t type = Get32(header + 8, elf.bigEndian);
        const std::uint64_t dataPos = pos + 12 + AlignUp(nameSize, padding);
        if (dataPos > size || dataSize > size - dataPos)
            return std::nullopt;
        if (type == kPackageNoteType && nameSize == 4) {
            std::uint8_t owner[4];
            if (in.Read(offset + pos + 12, sizeof owner, owner)
                && std::memcmp(owner, "FDO", 4) == 0) {
                std::vector<std::uint8_t> json;
                if (dataSize > kMaxPackageNoteBytes || !in.Read(offset + dataPos, dataSize, json))
                    return kNoVersion;
                // The linker pads the JSON with NULs; the text ends at the first one.
                const auto end = std::find(json.begin(), json.end(), 0);
                return JsonScanner(std::string_view(reinterpret_cast<const char*>(json.data()),
                                                    static_cast<std::size_t>(end - json.begin())))
                    .FindVersion();
            }
        }
        pos = dataPos + AlignUp(dataSize, padding);
    }
    return std::nullopt;
}

// Where the entries of a header table keep their type and the place of the region they
// describe, and how many bytes an entry needs to hold them all.
struct NoteTableLayout
{
    std::uint32_t noteType;
    std::size_t typePos;
    std::size_t offsetPos;
    std::size_t sizePos;
    std::size_t alignPos;
    std::size_t entryBytes;
};

constexpr NoteTableLayout kSectionHeaders32{kShtNote, 4, 16, 20, 32, 40};
constexpr NoteTableLayout kSectionHeaders64{kShtNote, 4, 24, 32, 48, 64};
constexpr NoteTableLayout kProgramHeaders32{kPtNote, 0, 4, 16, 28, 32};
constexpr NoteTableLayout kProgramHeaders64{kPtNote, 0, 8, 32, 48, 56};

// The package note of the note regions that one header table lists; none when it has none.
std::optional<FileVersion> ScanNoteTable(const Input& in, const ElfFormat& elf,
                                         const NoteTableLayout& layout, std::uint64_t offset,
                                         std::uint16_t entrySize, std::uint16_t count, int& budget)
{
    if (offset == 0 || offset > in.Size() || entrySize < layout.entryBytes)
        return std::nullopt;
    const bool be = elf.bigEndian;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t entry[64];
        if (!in.Read(offset + std::uint64_t{i} * entrySize, layout.entryBytes, entry))
            break;
        if (Get32(entry + layout.typePos, be) != layout.noteType)
            continue;
        const auto field = [&](std::size_t pos) {
            return elf.is64 ? Get64(entry + pos, be) : std::uint64_t{Get32(entry + pos, be)};
        };
        const auto found = ScanNotes(in, elf, field(layout.offsetPos), field(layout.sizePos),
                                     field(layout.alignPos), budget);
        if (found)
            return found;
    }
    return std::nullopt;
}

} // namespace

// Section headers come first because they survive in files whose segments were rewritten;
// the program headers serve files whose section headers were stripped away.
FileVersion ReadElfVersion(const Input& in)
{
    std::uint8_t h[64];
    if (!in.Read(0, 52, h))
        return kNoVersion;
    ElfFormat elf;
    if (h[4] == 2)
        elf.is64 = true;
    else if (h[4] != 1)
        return kNoVersion;
    if (h[5] == 2)
        elf.bigEndian = true;
    else if (h[5] != 1)
        return kNoVersion;
    if (elf.is64 && !in.Read(0, 64, h))
        return kNoVersion;
    const bool be = elf.bigEndian;
    int budget = kMaxNotesExamined;

    const auto sections = elf.is64 ? kSectionHeaders64 : kSectionHeaders32;
    const std::uint64_t shOffset = elf.is64 ? Get64(h + 40, be) : Get32(h + 32, be);
    const std::uint16_t shEntrySize = Get16(h + (elf.is64 ? 58 : 46), be);
    const std::uint16_t shCount = Get16(h + (elf.is64 ? 60 : 48), be);
    if (const auto found = ScanNoteTable(in, elf, sections, shOffset, shEntrySize, shCount, budget))
        return *found;

    const auto programs = elf.is64 ? kProgramHeaders64 : kProgramHeaders32;
    const std::uint64_t phOffset = elf.is64 ? Get64(h + 32, be) : Get32(h + 28, be);
    const std::uint16_t phEntrySize = Get16(h + (elf.is64 ? 54 : 42), be);
    const std::uint16_t phCount = Get16(h + (elf.is64 ? 56 : 44), be);
    if (const auto found = ScanNoteTable(in, elf, programs, phOffset, phEntrySize, phCount, budget))
        return *found;
    return kNoVersion;
}

} // namespace platform::version
