#include "version_info.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {
namespace {

constexpr FileVersion kNoVersion{};

// Every offset below comes from the file itself, so nothing is read without going through
// `Input::Read`, which refuses any range that is not wholly inside the file.
class Input
{
public:
    explicit Input(std::span<const std::uint8_t> bytes) : m_bytes(bytes), m_size(bytes.size()) {}
    Input(std::ifstream& file, std::uint64_t size) : m_file(&file), m_size(size) {}

    std::uint64_t Size() const { return m_size; }

    bool Read(std::uint64_t offset, std::size_t count, std::uint8_t* out) const
    {
        if (offset > m_size || count > m_size - offset)
            return false;
        if (count == 0)
            return true;
        if (m_file == nullptr) {
            std::memcpy(out, m_bytes.data() + offset, count);
            return true;
        }
        // A file that shrinks while we read it ends in a short read, which fails the reading.
        m_file->clear();
        m_file->seekg(static_cast<std::streamoff>(offset));
        m_file->read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
        return m_file->gcount() == static_cast<std::streamsize>(count);
    }

    bool Read(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& out) const
    {
        out.resize(count);
        return Read(offset, count, out.data());
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::ifstream* m_file = nullptr;
    std::uint64_t m_size = 0;
};

std::uint16_t Get16(const std::uint8_t* p, bool bigEndian)
{
    return bigEndian ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                     : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

std::uint32_t Get32(const std::uint8_t* p, bool bigEndian)
{
    const std::uint32_t high = Get16(p + (bigEndian ? 0 : 2), bigEndian);
    const std::uint32_t low = Get16(p + (bigEndian ? 2 : 0), bigEndian);
    return high << 16 | low;
}

std::uint64_t Get64(const std::uint8_t* p, bool bigEndian)
{
    const std::uint64_t high = Get32(p + (bigEndian ? 0 : 4), bigEndian);
    const std::uint64_t low = Get32(p + (bigEndian ? 4 : 0), bigEndian);
    return high << 32 | low;
}

std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// "1", "1.2", "1.2.3" or "1.2.3.4", each part a number up to 65535; missing parts are 0.
// Anything else is not a version we can show as four numbers, so it gives none at all.
FileVersion ParseVersionNumbers(std::string_view text)
{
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
        } else if (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
            if (value > 0xFFFF)
                return kNoVersion;
            ++digits;
        } else {
            return kNoVersion;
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

// ELF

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

    const std::uint64_t shOffset = elf.is64 ? Get64(h + 40, be) : Get32(h + 32, be);
    const std::uint16_t shEntrySize = Get16(h + (elf.is64 ? 58 : 46), be);
    const std::uint16_t shCount = Get16(h + (elf.is64 ? 60 : 48), be);
    const std::size_t shMinSize = elf.is64 ? 64 : 40;
    if (shOffset != 0 && shOffset <= in.Size() && shEntrySize >= shMinSize) {
        for (std::uint32_t i = 0; i < shCount; ++i) {
            std::uint8_t s[64];
            if (!in.Read(shOffset + std::uint64_t{i} * shEntrySize, shMinSize, s))
                break;
            if (Get32(s + 4, be) != kShtNote)
                continue;
            const auto found = elf.is64 ? ScanNotes(in, elf, Get64(s + 24, be), Get64(s + 32, be),
                                                    Get64(s + 48, be), budget)
                                        : ScanNotes(in, elf, Get32(s + 16, be), Get32(s + 20, be),
                                                    Get32(s + 32, be), budget);
            if (found)
                return *found;
        }
    }

    const std::uint64_t phOffset = elf.is64 ? Get64(h + 32, be) : Get32(h + 28, be);
    const std::uint16_t phEntrySize = Get16(h + (elf.is64 ? 54 : 42), be);
    const std::uint16_t phCount = Get16(h + (elf.is64 ? 56 : 44), be);
    const std::size_t phMinSize = elf.is64 ? 56 : 32;
    if (phOffset != 0 && phOffset <= in.Size() && phEntrySize >= phMinSize) {
        for (std::uint32_t i = 0; i < phCount; ++i) {
            std::uint8_t p[56];
            if (!in.Read(phOffset + std::uint64_t{i} * phEntrySize, phMinSize, p))
                break;
            if (Get32(p, be) != kPtNote)
                continue;
            const auto found = elf.is64 ? ScanNotes(in, elf, Get64(p + 8, be), Get64(p + 32, be),
                                                    Get64(p + 48, be), budget)
                                        : ScanNotes(in, elf, Get32(p + 4, be), Get32(p + 16, be),
                                                    Get32(p + 28, be), budget);
            if (found)
                return *found;
        }
    }
    return kNoVersion;
}

// PE

constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kResourceSubdirectory = 0x80000000;
constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
constexpr std::size_t kMaxVersionBlockBytes = 64 * 1024ULL;

// Where a relative virtual address lies in the file, and how many bytes of its section's
// raw data follow it there.
struct FileRange
{
    std::uint64_t offset = 0;
    std::uint64_t available = 0;
};

class SectionTable
{
public:
    SectionTable(const Input& in, std::uint64_t offset, std::uint16_t count)
    {
        if (!in.Read(offset, std::size_t{count} * 40, m_headers))
            m_headers.clear();
    }

    std::optional<FileRange> Map(std::uint32_t rva) const
    {
        for (std::size_t s = 0; s + 40 <= m_headers.size(); s += 40) {
            const std::uint8_t* section = m_headers.data() + s;
            const std::uint32_t address = Get32(section + 12, false);
            const std::uint32_t rawSize = Get32(section + 16, false);
            const std::uint32_t rawOffset = Get32(section + 20, false);
            if (rva >= address && rva - address < rawSize)
                return FileRange{std::uint64_t{rawOffset} + (rva - address),
                                 rawSize - (rva - address)};
        }
        return std::nullopt;
    }

private:
    std::vector<std::uint8_t> m_headers;
};

// The data word of a resource directory's entry with the given id, or of its first entry
// when no id is asked for. Offsets count from the start of the resource data.
std::optional<std::uint32_t> FindResourceEntry(const Input& in, const FileRange& resources,
                                               std::uint32_t directory,
                                               std::optional<std::uint32_t> id)
{
    std::uint8_t header[16];
    if (directory > resources.available || resources.available - directory < sizeof header
        || !in.Read(resources.offset + directory, sizeof header, header))
        return std::nullopt;
    const std::uint32_t count =
        std::uint32_t{Get16(header + 12, false)} + Get16(header + 14, false);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t entryPos = std::uint64_t{directory} + sizeof header + i * 8ULL;
        std::uint8_t entry[8];
        if (entryPos + sizeof entry > resources.available
            || !in.Read(resources.offset + entryPos, sizeof entry, entry))
            return std::nullopt;
        const std::uint32_t name = Get32(entry, false);
        if (!id || name == *id)
            return Get32(entry + 4, false);
    }
    return std::nullopt;
}

// The fixed file information that follows the "VS_VERSION_INFO" key of the version block.
FileVersion ParseVersionBlock(const std::vector<std::uint8_t>& block)
{
    static constexpr char16_t kKey[] = u"VS_VERSION_INFO";
    constexpr std::size_t kKeyBytes = sizeof kKey;
    constexpr std::size_t kValuePos = (6 + kKeyBytes + 3) / 4 * 4;
    constexpr std::size_t kFixedInfoBytes = 52;
    if (block.size() < 6)
        return kNoVersion;
    const std::size_t length = std::min<std::size_t>(Get16(block.data(), false), block.size());
    const std::uint16_t valueLength = Get16(block.data() + 2, false);
    if (length < kValuePos + kFixedInfoBytes || valueLength < kFixedInfoBytes)
        return kNoVersion;
    for (std::size_t i = 0; i < kKeyBytes / 2; ++i) {
        if (Get16(block.data() + 6 + 2 * i, false) != kKey[i])
            return kNoVersion;
    }
    const std::uint8_t* info = block.data() + kValuePos;
    if (Get32(info, false) != kFixedFileInfoSignature)
        return kNoVersion;
    const std::uint32_t ms = Get32(info + 8, false);
    const std::uint32_t ls = Get32(info + 12, false);
    return {static_cast<std::uint16_t>(ms >> 16), static_cast<std::uint16_t>(ms & 0xFFFF),
            static_cast<std::uint16_t>(ls >> 16), static_cast<std::uint16_t>(ls & 0xFFFF)};
}

// The version resource is found the way the system's loader finds it: the resource directory
// of the optional header, type RT_VERSION, then its first name and first language. The walk
// has exactly three levels, so an entry that points back at a parent cannot make it loop.
FileVersion ReadPeVersion(const Input& in)
{
    std::uint8_t dos[64];
    if (!in.Read(0, sizeof dos, dos))
        return kNoVersion;
    const std::uint64_t peOffset = Get32(dos + 0x3C, false);
    std::uint8_t coff[24];
    if (!in.Read(peOffset, sizeof coff, coff) || std::memcmp(coff, "PE\0\0", 4) != 0)
        return kNoVersion;
    const std::uint16_t sectionCount = Get16(coff + 6, false);
    const std::uint16_t optionalSize = Get16(coff + 20, false);
    const std::uint64_t optionalOffset = peOffset + sizeof coff;

    std::uint8_t optional[136];
    if (!in.Read(optionalOffset, 2, optional))
        return kNoVersion;
    std::size_t countPos = 0;
    switch (Get16(optional, false)) {
    case 0x10B:
        countPos = 92;
        break;
    case 0x20B:
        countPos = 108;
        break;
    default:
        return kNoVersion;
    }
    // The resource directory is the third entry of the data directory that follows the count.
    constexpr std::size_t kDataDirectoryEntryBytes = 8;
    const std::size_t resourceDirPos = countPos + 4 + 2 * kDataDirectoryEntryBytes;
    if (optionalSize < resourceDirPos + kDataDirectoryEntryBytes
        || !in.Read(optionalOffset, resourceDirPos + kDataDirectoryEntryBytes, optional))
        return kNoVersion;
    if (Get32(optional + countPos, false) <= 2)
        return kNoVersion;
    const std::uint32_t resourceRva = Get32(optional + resourceDirPos, false);
    if (resourceRva == 0)
        return kNoVersion;

    const SectionTable sections(in, optionalOffset + optionalSize, sectionCount);
    const auto resources = sections.Map(resourceRva);
    if (!resources)
        return kNoVersion;
    const auto type = FindResourceEntry(in, *resources, 0, kRtVersion);
    if (!type || !(*type & kResourceSubdirectory))
        return kNoVersion;
    const auto name = FindResourceEntry(in, *resources, *type & ~kResourceSubdirectory, {});
    if (!name || !(*name & kResourceSubdirectory))
        return kNoVersion;
    const auto language = FindResourceEntry(in, *resources, *name & ~kResourceSubdirectory, {});
    if (!language || (*language & kResourceSubdirectory))
        return kNoVersion;

    std::uint8_t dataEntry[16];
    if (*language > resources->available || resources->available - *language < sizeof dataEntry
        || !in.Read(resources->offset + *language, sizeof dataEntry, dataEntry))
        return kNoVersion;
    const auto data = sections.Map(Get32(dataEntry, false));
    if (!data)
        return kNoVersion;
    const std::size_t blockSize = static_cast<std::size_t>(std::min<std::uint64_t>(
        {Get32(dataEntry + 4, false), data->available, kMaxVersionBlockBytes}));
    std::vector<std::uint8_t> block;
    if (!in.Read(data->offset, blockSize, block))
        return kNoVersion;
    return ParseVersionBlock(block);
}

FileVersion ParseInput(const Input& in)
{
    std::uint8_t magic[4];
    if (in.Read(0, 4, magic)
        && std::memcmp(magic,
                       "\x7F"
                       "ELF",
                       4)
               == 0)
        return ReadElfVersion(in);
    if (in.Read(0, 2, magic) && magic[0] == 'M' && magic[1] == 'Z')
        return ReadPeVersion(in);
    return kNoVersion;
}

} // namespace

FileVersion ParseFileVersionInfo(std::span<const std::uint8_t> bytes)
{
    return ParseInput(Input(bytes));
}

FileVersion ReadFileVersionInfo(const std::string& path)
{
    // Only regular files: a folder has no version, and a FIFO or device would block or never end.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return kNoVersion;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return kNoVersion;
    // The file is read piece by piece where its headers point, never whole, so a large
    // installer costs no more than a small program.
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0)
        return kNoVersion;
    return ParseInput(Input(file, static_cast<std::uint64_t>(size)));
}

} // namespace platform
