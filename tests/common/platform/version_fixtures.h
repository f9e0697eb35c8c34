#pragma once

// Small executables built byte by byte, so the version reader is tested on files whose every
// offset we know, without shipping binaries from elsewhere.

#include "common/platform/version_info.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testfixtures {

struct Fixture
{
    std::vector<std::uint8_t> bytes;
    /// The shortest prefix of `bytes` from which the version can be read.
    std::size_t versionEnd = 0;
};

inline void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, bool be = false)
{
    b[at + (be ? 1 : 0)] = static_cast<std::uint8_t>(v);
    b[at + (be ? 0 : 1)] = static_cast<std::uint8_t>(v >> 8);
}

inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, bool be = false)
{
    Put16(b, at + (be ? 2 : 0), v & 0xFFFF, be);
    Put16(b, at + (be ? 0 : 2), v >> 16, be);
}

inline void Put64(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v, bool be = false)
{
    Put32(b, at + (be ? 4 : 0), static_cast<std::uint32_t>(v), be);
    Put32(b, at + (be ? 0 : 4), static_cast<std::uint32_t>(v >> 32), be);
}

enum class PeResources
{
    Version,  ///< an icon type first, then RT_VERSION
    IconOnly, ///< resources, but none of type RT_VERSION
    None      ///< no resource directory at all
};

/// One name under the version type, with a version block for each of its languages.
struct PeVersionName
{
    bool named = false; ///< a string name ("VERSION") in place of the id
    std::uint16_t id = 1;
    std::vector<std::pair<std::uint16_t, platform::FileVersion>> languages{};
};

struct PeOptions
{
    bool pe32Plus = false;
    PeResources resources = PeResources::Version;
    platform::FileVersion fileVersion{1, 3, 1, 10};
    /// When given, the version type holds these names in this order, in place of the one
    /// name 1 with language 0x409 and `fileVersion`.
    std::vector<PeVersionName> versionNames{};
};

// File layout of the PE fixture, kept here so tests can corrupt chosen fields.
inline constexpr std::size_t kPeOffset = 0x40;
inline constexpr std::size_t kPeOptionalHeader = kPeOffset + 24;
inline constexpr std::size_t kPeTextRaw = 0x200;
inline constexpr std::size_t kPeRsrcRaw = 0x400;
inline constexpr std::uint32_t kPeRsrcRva = 0x2000;
// Offsets inside the resource section.
inline constexpr std::size_t kRsrcVersionTypeEntry = 0x18;
inline constexpr std::size_t kRsrcVersionLanguageEntry = 0x78;
inline constexpr std::size_t kRsrcVersionDataEntry = 0x90;
inline constexpr std::size_t kRsrcVersionBlock = 0x100;
inline constexpr std::size_t kVersionBlockBytes = 92;

inline std::size_t PeSectionTable(bool pe32Plus)
{
    return kPeOptionalHeader + (pe32Plus ? 240 : 224);
}

/// A VS_VERSIONINFO block holding only the fixed file information; the product version is set
/// apart from the file version so that a reader taking the wrong one fails.
inline void PutVersionBlock(std::vector<std::uint8_t>& b, std::size_t at,
                            const platform::FileVersion& v)
{
    Put16(b, at, kVersionBlockBytes);
    Put16(b, at + 2, 52);
    Put16(b, at + 4, 0);
    constexpr std::u16string_view kKey = u"VS_VERSION_INFO";
    for (std::size_t i = 0; i < kKey.size(); ++i)
        Put16(b, at + 6 + 2 * i, kKey[i]);
    const std::size_t info = at + 40;
    Put32(b, info, 0xFEEF04BD);
    Put32(b, info + 4, 0x00010000);
    Put32(b, info + 8, std::uint32_t{v[0]} << 16 | v[1]);
    Put32(b, info + 12, std::uint32_t{v[2]} << 16 | v[3]);
    Put32(b, info + 16, 0x00630063);
    Put32(b, info + 20, 0x00630063);
    Put32(b, info + 24, 0x3F);
    Put32(b, info + 32, 0x00040004);
    Put32(b, info + 36, 1);
}

inline constexpr std::uint32_t kResourceSubdirectory = 0x80000000;
inline constexpr std::uint32_t kResourceNamed = 0x80000000;

/// A resource directory with one entry per (id, data word) pair; an id with the high bit set
/// is the offset of a name string, counted among the named entries as the format wants.
inline void
PutResourceDirectory(std::vector<std::uint8_t>& b, std::size_t at,
                     const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries)
{
    std::uint32_t named = 0;
    for (const auto& entry : entries)
        named += (entry.first & kResourceNamed) != 0 ? 1 : 0;
    Put16(b, at + 12, named);
    Put16(b, at + 14, static_cast<std::uint32_t>(entries.size()) - named);
    std::size_t entry = at + 16;
    for (const auto& [id, data] : entries) {
        Put32(b, entry, id);
        Put32(b, entry + 4, data);
        entry += 8;
    }
}

/// The version type alone, with the given names and languages, laid out from the start of
/// the resource section at `r`: the directories, one name string, the data entries and the
/// blocks. Named entries come first in each directory, as the format sorts them.
inline void PutVersionNames(std::vector<std::uint8_t>& b, std::size_t r,
                            const std::vector<PeVersionName>& names)
{
    const auto directoryBytes = [](std::size_t entries) { return 16 + 8 * entries; };
    std::size_t cursor = directoryBytes(1);
    const std::size_t nameDirectory = cursor;
    cursor += directoryBytes(names.size());
    std::vector<std::size_t> languageDirectories;
    std::size_t blockCount = 0;
    for (const PeVersionName& name : names) {
        languageDirectories.push_back(cursor);
        cursor += directoryBytes(name.languages.size());
        blockCount += name.languages.size();
    }
    constexpr std::u16string_view kName = u"VERSION";
    const std::size_t nameString = cursor;
    cursor += 2 + 2 * kName.size() + 2;
    std::size_t dataEntry = cursor;
    std::size_t block = dataEntry + 16 * blockCount;
    if (block + kVersionBlockBytes * blockCount > 0x200)
        throw std::length_error("the version names do not fit into the resource section");

    const auto word = [](std::size_t value) { return static_cast<std::uint32_t>(value); };
    PutResourceDirectory(b, r, {{16, kResourceSubdirectory | word(nameDirectory)}});
    Put16(b, r + nameString, static_cast<std::uint32_t>(kName.size()));
    for (std::size_t i = 0; i < kName.size(); ++i)
        Put16(b, r + nameString + 2 + 2 * i, kName[i]);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> nameEntries;
    for (std::size_t n = 0; n < names.size(); ++n) {
        const std::uint32_t id = names[n].named ? kResourceNamed | word(nameString) : names[n].id;
        nameEntries.emplace_back(id, kResourceSubdirectory | word(languageDirectories[n]));
        std::vector<std::pair<std::uint32_t, std::uint32_t>> languageEntries;
        for (const auto& [language, version] : names[n].languages) {
            languageEntries.emplace_back(language, word(dataEntry));
            Put32(b, r + dataEntry, kPeRsrcRva + word(block));
            Put32(b, r + dataEntry + 4, kVersionBlockBytes);
            PutVersionBlock(b, r + block, version);
            dataEntry += 16;
            block += kVersionBlockBytes;
        }
        PutResourceDirectory(b, r + languageDirectories[n], languageEntries);
    }
    PutResourceDirectory(b, r + nameDirectory, nameEntries);
}

/// A PE32 or PE32+ image with a .text section and, unless `None`, a .rsrc section that lies
/// at a virtual address other than its file offset, so a reader must map through the table.
inline Fixture BuildPe(const PeOptions& options)
{
    const bool withRsrc = options.resources != PeResources::None;
    std::vector<std::uint8_t> b(withRsrc ? 0x600 : 0x400, 0);
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 0x3C, kPeOffset);
    b[kPeOffset] = 'P';
    b[kPeOffset + 1] = 'E';
    Put16(b, kPeOffset + 4, options.pe32Plus ? 0x8664 : 0x14C);
    Put16(b, kPeOffset + 6, withRsrc ? 2 : 1);
    Put16(b, kPeOffset + 20, options.pe32Plus ? 240 : 224);
    Put16(b, kPeOffset + 22, options.pe32Plus ? 0x22 : 0x102);

    const std::size_t o = kPeOptionalHeader;
    Put16(b, o, options.pe32Plus ? 0x20B : 0x10B);
    Put32(b, o + 16, 0x1000);                     // entry point
    Put32(b, o + 32, 0x1000);                     // section alignment
    Put32(b, o + 36, 0x200);                      // file alignment
    Put32(b, o + 56, withRsrc ? 0x3000 : 0x2000); // size of image
    Put32(b, o + 60, 0x200);                      // size of headers
    Put16(b, o + 68, 2);                          // GUI subsystem
    const std::size_t dirs = o + (options.pe32Plus ? 112 : 96);
    Put32(b, dirs - 4, 16);
    if (withRsrc) {
        Put32(b, dirs + 16, kPeRsrcRva);
        Put32(b, dirs + 20, kRsrcVersionBlock + kVersionBlockBytes);
    }

    const std::size_t sections = PeSectionTable(options.pe32Plus);
    const auto putSection = [&](std::size_t at, const char* name, std::uint32_t rva,
                                std::uint32_t raw, std::uint32_t flags) {
        for (std::size_t i = 0; name[i] != '\0'; ++i)
            b[at + i] = static_cast<std::uint8_t>(name[i]);
        Put32(b, at + 8, 0x200);
        Put32(b, at + 12, rva);
        Put32(b, at + 16, 0x200);
        Put32(b, at + 20, raw);
        Put32(b, at + 36, flags);
    };
    putSection(sections, ".text", 0x1000, kPeTextRaw, 0x60000020);
    b[kPeTextRaw] = 0xC3;
    if (!withRsrc)
        return {b, 0};
    putSection(sections + 40, ".rsrc", kPeRsrcRva, kPeRsrcRaw, 0x40000040);

    const std::size_t r = kPeRsrcRaw;
    if (!options.versionNames.empty()) {
        PutVersionNames(b, r, options.versionNames);
        return {b, b.size()};
    }
    // Type 3 (icon) comes first and leads to a decoy version block, so a reader that takes
    // the first type instead of RT_VERSION reads 7.7.7.7.
    constexpr std::uint32_t kSub = kResourceSubdirectory;
    if (options.resources == PeResources::Version)
        PutResourceDirectory(b, r, {{3, kSub | 0x20}, {16, kSub | 0x38}});
    else
        PutResourceDirectory(b, r, {{3, kSub | 0x20}});
    PutResourceDirectory(b, r + 0x20, {{1, kSub | 0x50}});
    PutResourceDirectory(b, r + 0x38, {{1, kSub | 0x68}});
    PutResourceDirectory(b, r + 0x50, {{0x409, 0x80}});
    PutResourceDirectory(b, r + 0x68, {{0x409, kRsrcVersionDataEntry}});
    Put32(b, r + 0x80, kPeRsrcRva + 0xA0);
    Put32(b, r + 0x84, kVersionBlockBytes);
    Put32(b, r + kRsrcVersionDataEntry, kPeRsrcRva + kRsrcVersionBlock);
    Put32(b, r + kRsrcVersionDataEntry + 4, kVersionBlockBytes);
    PutVersionBlock(b, r + 0xA0, {7, 7, 7, 7});
    PutVersionBlock(b, r + kRsrcVersionBlock, options.fileVersion);
    return {b, options.resources == PeResources::Version
                   ? r + kRsrcVersionBlock + kVersionBlockBytes
                   : 0};
}

struct ElfOptions
{
    bool is64 = true;
    bool bigEndian = false;
    bool sectionHeaders = true;
    bool programHeaders = true;
    std::string owner = "FDO";
    std::string json = R"({"type":"app","name":"fixture","version":"2.6.1.42"})";
};

// Layout: ELF header, program header, the note, the section-name table, section headers.
struct ElfLayout
{
    std::size_t headerSize, phOffset, noteOffset, noteSize, strOffset, shOffset, shEntry;
};

inline ElfLayout LayoutOfElf(const ElfOptions& options)
{
    const auto align4 = [](std::size_t n) { return (n + 3) / 4 * 4; };
    ElfLayout l{};
    l.headerSize = options.is64 ? 64 : 52;
    l.phOffset = l.headerSize;
    l.noteOffset = l.phOffset + (options.is64 ? 56 : 32);
    l.noteSize = 12 + align4(options.owner.size() + 1) + align4(options.json.size() + 1);
    l.strOffset = l.noteOffset + l.noteSize;
    l.shOffset = (l.strOffset + 32 + 7) / 8 * 8;
    l.shEntry = options.is64 ? 64 : 40;
    return l;
}

/// An ELF file whose package note is reachable through section headers, program headers, or
/// both, as the options say.
inline Fixture BuildElf(const ElfOptions& options)
{
    const ElfLayout l = LayoutOfElf(options);
    const bool be = options.bigEndian;
    const bool is64 = options.is64;
    std::vector<std::uint8_t> b(l.shOffset + 3 * l.shEntry, 0);
    b[0] = 0x7F;
    b[1] = 'E';
    b[2] = 'L';
    b[3] = 'F';
    b[4] = is64 ? 2 : 1;
    b[5] = be ? 2 : 1;
    b[6] = 1;
    Put16(b, 16, 2, be);
    Put16(b, 18, is64 ? 62 : 8, be);
    Put32(b, 20, 1, be);
    if (is64) {
        Put64(b, 32, options.programHeaders ? l.phOffset : 0, be);
        Put64(b, 40, options.sectionHeaders ? l.shOffset : 0, be);
        Put16(b, 52, 64, be);
        Put16(b, 54, 56, be);
        Put16(b, 56, options.programHeaders ? 1 : 0, be);
        Put16(b, 58, 64, be);
        Put16(b, 60, options.sectionHeaders ? 3 : 0, be);
        Put16(b, 62, 2, be);
    } else {
        Put32(b, 28, options.programHeaders ? l.phOffset : 0, be);
        Put32(b, 32, options.sectionHeaders ? l.shOffset : 0, be);
        Put16(b, 40, 52, be);
        Put16(b, 42, 32, be);
        Put16(b, 44, options.programHeaders ? 1 : 0, be);
        Put16(b, 46, 40, be);
        Put16(b, 48, options.sectionHeaders ? 3 : 0, be);
        Put16(b, 50, 2, be);
    }

    const std::size_t ph = l.phOffset;
    Put32(b, ph, 4, be);
    if (is64) {
        Put32(b, ph + 4, 4, be);
        Put64(b, ph + 8, l.noteOffset, be);
        Put64(b, ph + 32, l.noteSize, be);
        Put64(b, ph + 40, l.noteSize, be);
        Put64(b, ph + 48, 4, be);
    } else {
        Put32(b, ph + 4, l.noteOffset, be);
        Put32(b, ph + 16, l.noteSize, be);
        Put32(b, ph + 20, l.noteSize, be);
        Put32(b, ph + 24, 4, be);
        Put32(b, ph + 28, 4, be);
    }

    const std::size_t n = l.noteOffset;
    Put32(b, n, static_cast<std::uint32_t>(options.owner.size() + 1), be);
    Put32(b, n + 4, static_cast<std::uint32_t>(options.json.size() + 1), be);
    Put32(b, n + 8, 0xcafe1a7e, be);
    std::copy(options.owner.begin(), options.owner.end(), b.begin() + n + 12);
    std::copy(options.json.begin(), options.json.end(),
              b.begin() + n + 12 + (options.owner.size() + 1 + 3) / 4 * 4);

    constexpr std::string_view kNames("\0.note.package\0.shstrtab\0", 26);
    std::copy(kNames.begin(), kNames.end(), b.begin() + l.strOffset);

    const auto putSection = [&](std::size_t index, std::uint32_t name, std::uint32_t type,
                                std::uint64_t offset, std::uint64_t size, std::uint64_t align) {
        const std::size_t s = l.shOffset + index * l.shEntry;
        Put32(b, s, name, be);
        Put32(b, s + 4, type, be);
        if (is64) {
            Put64(b, s + 24, offset, be);
            Put64(b, s + 32, size, be);
            Put64(b, s + 48, align, be);
        } else {
            Put32(b, s + 16, static_cast<std::uint32_t>(offset), be);
            Put32(b, s + 20, static_cast<std::uint32_t>(size), be);
            Put32(b, s + 32, static_cast<std::uint32_t>(align), be);
        }
    };
    putSection(1, 1, 7, l.noteOffset, l.noteSize, 4);
    putSection(2, 15, 3, l.strOffset, kNames.size(), 1);

    const std::size_t noteEnd = l.noteOffset + l.noteSize;
    const std::size_t noteHeaderEnd = l.shOffset + 2 * l.shEntry;
    return {b, options.programHeaders ? noteEnd : std::max(noteEnd, noteHeaderEnd)};
}

} // namespace testfixtures
