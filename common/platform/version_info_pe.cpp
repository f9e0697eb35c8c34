#include "common/platform/version_info_input.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace platform::version {
namespace {

constexpr std::uint32_t kRtVersion = 16;
// The id under which resource compilers store a program's version (VS_VERSION_INFO); a
// resource of the version type under any other name or number is not the file's version.
constexpr std::uint32_t kVersionInfoId = 1;
constexpr std::uint32_t kLanguageNeutral = 0;
constexpr std::uint32_t kLanguageUsEnglish = 0x409;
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
// when no id is asked for. Offsets count from the start of the resource data. The entries are
// read at once, as far as they lie inside the data, so a forged count of thousands costs one
// read.
std::optional<std::uint32_t> FindResourceEntry(const Input& in, const FileRange& resources,
                                               std::uint32_t directory,
                                               std::optional<std::uint32_t> id)
{
    constexpr std::size_t kHeaderBytes = 16;
    constexpr std::size_t kEntryBytes = 8;
    std::uint8_t header[kHeaderBytes];
    if (directory > resources.available || resources.available - directory < kHeaderBytes
        || !in.Read(resources.offset + directory, kHeaderBytes, header))
        return std::nullopt;
    const std::uint64_t count =
        std::uint64_t{Get16(header + 12, false)} + Get16(header + 14, false);
    const std::uint64_t fitting = (resources.available - directory - kHeaderBytes) / kEntryBytes;
    const auto readable = static_cast<std::size_t>(std::min(count, fitting));
    std::vector<std::uint8_t> entries;
    if (!in.Read(resources.offset + directory + kHeaderBytes, readable * kEntryBytes, entries))
        return std::nullopt;
    for (std::size_t i = 0; i < readable; ++i) {
        const std::uint8_t* entry = entries.data() + i * kEntryBytes;
        if (!id || Get32(entry, false) == *id)
            return Get32(entry + 4, false);
    }
    return std::nullopt;
}

// Of the languages of a version resource the loader takes the neutral one, else US English,
// else the first that the file lists.
std::optional<std::uint32_t> FindLanguageEntry(const Input& in, const FileRange& resources,
                                               std::uint32_t directory)
{
    for (const std::uint32_t language : {kLanguageNeutral, kLanguageUsEnglish}) {
        if (const auto entry = FindResourceEntry(in, resources, directory, language))
            return entry;
    }
    return FindResourceEntry(in, resources, directory, std::nullopt);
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

} // namespace

// The version resource is found the way the system's loader finds it: the resource directory
// of the optional header, type RT_VERSION, name 1 and the language that the loader prefers.
// The walk has exactly three levels, so an entry that points back at a parent cannot make it
// loop.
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
    const auto name =
        FindResourceEntry(in, *resources, *type & ~kResourceSubdirectory, kVersionInfoId);
    if (!name || !(*name & kResourceSubdirectory))
        return kNoVersion;
    const auto language = FindLanguageEntry(in, *resources, *name & ~kResourceSubdirectory);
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

} // namespace platform::version
