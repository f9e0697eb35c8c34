/*
 * Checks the version reader on PE and ELF images built in memory, on the project's own binaries
 * and, except on Windows, on paths that name no regular file. A fixture carries its bytes and the
 * shortest prefix from which the version can be read, and the tests hand these bytes to
 * ParseFileVersionInfo directly or write them to a temporary folder for ReadFileVersionInfo.
 * Whole, truncated, deliberately corrupted and randomly damaged images are covered in turn.
 * Results are compared as dotted text, with four zeros standing for "no version". The tests share
 * the case table and helpers but no state.
 */
#include "common/platform/paths.h"
#include "common/platform/version_info.h"
#include "tests/common/platform/version_fixtures.h"
#include "tests/support/temp_world.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#ifndef _WIN32
#include <fcntl.h>
#endif
#include <gtest/gtest.h>
#include <random>
#include <string>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <thread>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <vector>

namespace {

using platform::FileVersion;
using platform::ParseFileVersionInfo;
using platform::ReadFileVersionInfo;
using testfixtures::BuildElf;
using testfixtures::BuildPe;
using testfixtures::Fixture;

constexpr FileVersion kNone{};

std::string Text(const FileVersion& v)
{
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "."
           + std::to_string(v[3]);
}

// The string is built from an iterator pair, so zero bytes inside the image are kept. Callers
// write one path again and again and count on the earlier content being replaced.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    testsupport::WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
}

// The project version has four parts, so the note must give it back unchanged.
TEST(VersionInfo, OwnBuiltBinariesCarryTheProjectVersion)
{
    // The running test program is the first sample, so something is checked even when the build
    // defines neither macro below.
    std::vector<std::string> binaries = {platform::GetExecutablePath()};
#ifdef FRESHEN_BINARY
    binaries.push_back(FRESHEN_BINARY);
#endif
#ifdef LSC_BINARY
    binaries.push_back(LSC_BINARY);
#endif
    for (const auto& binary : binaries)
        EXPECT_EQ(Text(ReadFileVersionInfo(binary)), LANSCOUT_VERSION) << binary;
}

// One file and the version it must give when uncut. A case that expects a version also needs a
// correct versionEnd, because the truncation test relies on it.
struct FixtureCase
{
    const char* name;
    Fixture fixture;
    FileVersion expected;
};

// The table serves both the whole-file test and the truncation test, so a case added here with a
// version is also cut at every length.
std::vector<FixtureCase> FixtureCases()
{
    using testfixtures::ElfOptions;
    using testfixtures::PeOptions;
    using testfixtures::PeResources;
    // Varies only the note's JSON in an ELF64 little-endian file that has both header tables. The
    // offsets behind the note move with the text's length, as BuildElf computes them anew.
    const auto elfJson = [](std::string json) {
        ElfOptions o;
        o.json = std::move(json);
        return BuildElf(o);
    };
    // Each of these three lacks one header table, so the note can be reached only through the
    // other. In the default ELF64 the note ends at byte 192, but its section header ends at 224 +
    // 2 * 64 = 352, which makes versionEnd 352 when program headers are missing.
    ElfOptions elf32be{.is64 = false, .bigEndian = true, .sectionHeaders = false};
    ElfOptions elf64be{.is64 = true, .bigEndian = true, .programHeaders = false};
    ElfOptions elf32le{.is64 = false, .bigEndian = false, .programHeaders = false};
    ElfOptions otherOwner;
    // As long as "FDO", so the layout stays the same and only the owner's name can make the reader
    // refuse the note.
    otherOwner.owner = "GNU";
    // Missing parts become zeros, an epoch is skipped and a suffix dropped: "1:2.30-4" gives
    // 2.30.0.0. Bad numbers give nothing rather than a part of the version, as with "1..2", a
    // fifth number or 65536. The two handwritten files at the end have versionEnd 0, since no
    // prefix of them holds a version.
    return {
        {"PE32 with a version resource", BuildPe({}), {1, 3, 1, 10}},
        {"PE32+ with a version resource",
         BuildPe({.pe32Plus = true, .fileVersion = {2, 6, 1, 42}}),
         {2, 6, 1, 42}},
        {"PE32 with the largest numbers",
         BuildPe({.fileVersion = {65535, 65535, 65535, 65535}}),
         {65535, 65535, 65535, 65535}},
        {"PE32 with resources but no version", BuildPe({.resources = PeResources::IconOnly}),
         kNone},
        {"PE32+ without resources", BuildPe({.pe32Plus = true, .resources = PeResources::None}),
         kNone},
        {"ELF64 little-endian, both header tables", BuildElf({}), {2, 6, 1, 42}},
        {"ELF32 big-endian, program headers only", BuildElf(elf32be), {2, 6, 1, 42}},
        {"ELF64 big-endian, section headers only", BuildElf(elf64be), {2, 6, 1, 42}},
        {"ELF32 little-endian, section headers only", BuildElf(elf32le), {2, 6, 1, 42}},
        {"ELF note of another owner", BuildElf(otherOwner), kNone},
        {"version word inside another member",
         elfJson(R"({"name":"version","nested":{"version":"9.9"},"version" : "3.2"})"),
         {3, 2, 0, 0}},
        {"escaped member name", elfJson(R"({"\u0076ersion":"4.5.6"})"), {4, 5, 6, 0}},
        {"one number", elfJson(R"({"version":"7"})"), {7, 0, 0, 0}},
        {"five numbers", elfJson(R"({"version":"1.2.3.4.5"})"), kNone},
        {"number above 65535", elfJson(R"({"version":"65536.0"})"), kNone},
        {"package revision after the numbers", elfJson(R"({"version":"1.2.3-1"})"), {1, 2, 3, 0}},
        {"pre-release after the numbers", elfJson(R"({"version":"2.0.0-rc1"})"), {2, 0, 0, 0}},
        {"suffix after two numbers", elfJson(R"({"version":"1.0-beta"})"), {1, 0, 0, 0}},
        {"suffix after four numbers", elfJson(R"({"version":"1.2.3.4~git5"})"), {1, 2, 3, 4}},
        {"suffix after a blank", elfJson(R"({"version":"3.1 beta"})"), {3, 1, 0, 0}},
        {"package epoch before the numbers", elfJson(R"({"version":"1:2.30-4"})"), {2, 30, 0, 0}},
        {"suffix after an empty part", elfJson(R"({"version":"1.2.-rc1"})"), kNone},
        {"five numbers and a suffix", elfJson(R"({"version":"1.2.3.4.5-1"})"), kNone},
        {"letters before the numbers", elfJson(R"({"version":"v1.2"})"), kNone},
        {"an epoch and nothing else", elfJson(R"({"version":"1:"})"), kNone},
        {"empty part", elfJson(R"({"version":"1..2"})"), kNone},
        {"version not a string", elfJson(R"({"version":1.2})"), kNone},
        {"no version member", elfJson(R"({"type":"app","name":"x"})"), kNone},
        {"not JSON", elfJson("version=1.2.3"), kNone},
        {"neither ELF nor PE", {{'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'}, 0}, kNone},
        {"empty file", {{}, 0}, kNone},
    };
}

// Each fixture is read from memory and from a file, and both must agree with the expectation.
TEST(VersionInfo, ReadsTheFixedFileVersionOfEachKindOfFile)
{
    testsupport::TempDir dir;
    for (const auto& c : FixtureCases()) {
        // EXPECT rather than ASSERT, so one failing case does not hide those after it.
        EXPECT_EQ(Text(ParseFileVersionInfo(c.fixture.bytes)), Text(c.expected)) << c.name;
        WriteBytes(dir / "fixture", c.fixture.bytes);
        EXPECT_EQ(Text(ReadFileVersionInfo(dir / "fixture")), Text(c.expected)) << c.name;
    }
}

// The system's loader takes the version type's resource 1, never one under another name or
// number, and of its languages the neutral one, else US English, else the first.
TEST(VersionInfo, PeResourceIsChosenAsTheLoaderChoosesIt)
{
    using testfixtures::PeVersionName;
    constexpr FileVersion kOne{1, 0, 0, 1};
    constexpr FileVersion kOther{9, 9, 9, 9};
    constexpr FileVersion kNeutral{5, 0, 0, 0};
    constexpr FileVersion kGerman{4, 0, 7, 0};
    constexpr FileVersion kUs{4, 0, 9, 0};
    constexpr FileVersion kFrench{4, 0, 12, 0};
    const PeVersionName named{.named = true, .languages = {{0x409, kOther}}};
    const struct
    {
        const char* name;
        // Written in the order given, without sorting, so named entries must be listed first.
        // Everything must fit into 512 bytes: one name with three languages takes 430, while a
        // fourth language would need 546 and make BuildPe throw.
        std::vector<PeVersionName> names;
        FileVersion expected;
    } cases[] = {
        {"a named resource before resource 1",
         {named, {.id = 1, .languages = {{0x409, kOne}}}},
         kOne},
        {"resource 1 before resource 2",
         {{.id = 1, .languages = {{0x409, kOne}}}, {.id = 2, .languages = {{0x409, kOther}}}},
         kOne},
        {"only a named resource", {named}, kNone},
        {"only resource 2", {{.id = 2, .languages = {{0x409, kOther}}}}, kNone},
        {"German before US English", {{.languages = {{0x407, kGerman}, {0x409, kUs}}}}, kUs},
        {"neutral after US English",
         {{.languages = {{0x407, kGerman}, {0x409, kUs}, {0, kNeutral}}}},
         kNeutral},
        {"neither neutral nor US English",
         {{.languages = {{0x40C, kFrench}, {0x407, kGerman}}}},
         kFrench},
    };
    for (const auto& c : cases) {
        const Fixture pe = BuildPe({.versionNames = c.names});
        EXPECT_EQ(Text(ParseFileVersionInfo(pe.bytes)), Text(c.expected)) << c.name;
    }
}

// Tests versionEnd from both sides: one byte less must give nothing, and every length from there
// up to the whole file must give the full version.
TEST(VersionInfo, TruncationGivesNothingUntilTheVersionIsWhole)
{
    testsupport::TempDir dir;
    for (const auto& c : FixtureCases()) {
        // Without a version there is no length at which the answer should change.
        if (c.expected == kNone)
            continue;
        const auto& bytes = c.fixture.bytes;
        for (std::size_t length = 0; length <= bytes.size(); ++length) {
            const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + length);
            // For the default PE, versionEnd is 0x400 + 0x100 + 92 = 1372 of 1536 bytes, so a cut
            // at 1371 gives nothing and one at 1372 gives 1.3.1.10.
            const FileVersion expected = length >= c.fixture.versionEnd ? c.expected : kNone;
            // ASSERT stops at the first wrong length; otherwise a single mistake could report
            // hundreds of cuts.
            ASSERT_EQ(Text(ParseFileVersionInfo(prefix)), Text(expected))
                << c.name << ", cut at " << length;
        }
    }
    // The file path reads through a stream; its bounds are checked on one fixture.
    const Fixture pe = BuildPe({});
    for (std::size_t length = 0; length <= pe.bytes.size(); ++length) {
        WriteBytes(dir / "cut", {pe.bytes.begin(), pe.bytes.begin() + length});
        const FileVersion expected = length >= pe.versionEnd ? FileVersion{1, 3, 1, 10} : kNone;
        ASSERT_EQ(Text(ReadFileVersionInfo(dir / "cut")), Text(expected)) << "cut at " << length;
    }
}

// Damages one field of an otherwise good PE image, so the result depends on that field alone.
struct CorruptionCase
{
    const char* name;
    // Must match the offsets used by `corrupt`: the data directories start at 112 in a PE32+
    // optional header but at 96 in a PE32 one.
    bool pe32Plus;
    // A plain function pointer, so the lambdas cannot capture and may use only constants and their
    // argument.
    void (*corrupt)(std::vector<std::uint8_t>&);
    FileVersion expected;
};

// Most damage must give no version, but where an intact way to the version remains, it must still
// be found.
TEST(VersionInfo, CorruptOffsetsNeverLeadOutsideTheFile)
{
    using namespace testfixtures;
    // Directory offsets count from the start of the resource section, so a test adds this to reach
    // the byte in the file: the version type's offset word lies at 0x400 + 0x18 + 4 = 0x41C.
    constexpr std::size_t kRsrc = kPeRsrcRaw;
    // The high bit of an entry's second word marks a subdirectory. So 0x80000000 leads back to the
    // root at offset 0, and 0x80000000 | 0x68 makes the language entry point at the directory that
    // holds it. The short sizes fall just inside a needed structure: the PE32 resource entry ends
    // at 96 + 24 = 120, beyond 100, and the fixed information fills bytes 40 to 92 of its block,
    // beyond 60.
    const CorruptionCase cases[] = {
        {"PE offset past the end", false, [](auto& b) { Put32(b, 0x3C, 0xFFFFFFF0); }, kNone},
        {"unknown optional header magic", false,
         [](auto& b) { Put16(b, kPeOptionalHeader, 0x107); }, kNone},
        {"optional header too short for the resource entry", false,
         [](auto& b) { Put16(b, kPeOffset + 20, 100); }, kNone},
        {"resource address in no section", true,
         [](auto& b) { Put32(b, kPeOptionalHeader + 112 + 16, 0x9000); }, kNone},
        {"section count far beyond the file", false,
         [](auto& b) { Put16(b, kPeOffset + 6, 0xFFFF); }, kNone},
        {"resource section's raw data past the end", false,
         [](auto& b) { Put32(b, PeSectionTable(false) + 40 + 20, 0x7FFFFFF0); }, kNone},
        {"version type leads back to the root", false,
         [](auto& b) { Put32(b, kRsrc + kRsrcVersionTypeEntry + 4, 0x80000000); }, kNone},
        {"language entry is a directory", false,
         [](auto& b) { Put32(b, kRsrc + kRsrcVersionLanguageEntry + 4, 0x80000000 | 0x68); },
         kNone},
        {"directory offset past the section", false,
         [](auto& b) { Put32(b, kRsrc + kRsrcVersionTypeEntry + 4, 0x8FFFFFF0); }, kNone},
        {"data address past the end", false,
         [](auto& b) { Put32(b, kRsrc + kRsrcVersionDataEntry, 0xFFFFFFF0); }, kNone},
        {"huge data size is cut at the section's end",
         false,
         [](auto& b) { Put32(b, kRsrc + kRsrcVersionDataEntry + 4, 0xFFFFFFFF); },
         {1, 3, 1, 10}},
        {"block length shorter than the fixed information", false,
         [](auto& b) { Put16(b, kRsrc + kRsrcVersionBlock, 60); }, kNone},
        {"value length 0", false, [](auto& b) { Put16(b, kRsrc + kRsrcVersionBlock + 2, 0); },
         kNone},
        {"misspelt key", false, [](auto& b) { b[kRsrc + kRsrcVersionBlock + 6] = 'W'; }, kNone},
        {"wrong fixed information signature", false,
         [](auto& b) { Put32(b, kRsrc + kRsrcVersionBlock + 40, 0xFEEF04BE); }, kNone},
    };
    for (const auto& c : cases) {
        // Built anew for each case, because `corrupt` changes the bytes in place.
        Fixture pe = BuildPe({.pe32Plus = c.pe32Plus});
        c.corrupt(pe.bytes);
        EXPECT_EQ(Text(ParseFileVersionInfo(pe.bytes)), Text(c.expected)) << c.name;
    }

    struct ElfCase
    {
        const char* name;
        // Where no version is expected from damage to one table or to the note, the other table is
        // usually left out, so that the reader has a single way to the note.
        testfixtures::ElfOptions options;
        // Takes the layout because the offsets depend on the ELF class and the note's length. The
        // lambdas write little-endian, which fits the default byte order of these cases.
        void (*corrupt)(std::vector<std::uint8_t>&, const testfixtures::ElfLayout&);
        FileVersion expected;
    };
    // In the first case offset plus table size wraps around: 0xFFFFFFFFFFFFFFF0 + 3 * 64 becomes
    // 176, which would seem to lie inside the 416-byte file.
    const ElfCase elfCases[] = {
        {"section table offset near 2^64, program headers still read",
         {},
         [](auto& b, const auto&) { Put64(b, 40, 0xFFFFFFFFFFFFFFF0); },
         {2, 6, 1, 42}},
        {"note region larger than the file",
         {.programHeaders = false},
         [](auto& b, const auto& l) { Put64(b, l.shOffset + 64 + 32, 0xFFFFFFFFFFFF); },
         kNone},
        {"note name size beyond its region",
         {.programHeaders = false},
         [](auto& b, const auto& l) { Put32(b, l.noteOffset, 0xFFFFFFFF); },
         kNone},
        {"note data size beyond its region",
         {.sectionHeaders = false},
         [](auto& b, const auto& l) { Put32(b, l.noteOffset + 4, 0xFFFFFFF0); },
         kNone},
        {"section header entries too small",
         {.programHeaders = false},
         [](auto& b, const auto&) { Put16(b, 58, 8); },
         kNone},
        {"unknown ELF class", {}, [](auto& b, const auto&) { b[4] = 3; }, kNone},
    };
    for (const auto& c : elfCases) {
        Fixture elf = BuildElf(c.options);
        // The layout must come from the same options as the file, or the damage would hit other
        // fields.
        c.corrupt(elf.bytes, testfixtures::LayoutOfElf(c.options));
        EXPECT_EQ(Text(ParseFileVersionInfo(elf.bytes)), Text(c.expected)) << c.name;
    }
}

// Random damage may leave a readable version or none; either way the reading must end, stay
// inside the buffer (the sanitizer build checks that) and read files as it reads memory.
TEST(VersionInfo, RandomCorruptionIsReadAlikeFromMemoryAndFromFile)
{
    testsupport::TempDir dir;
    // The seed is fixed and the standard defines this generator's sequence, so a failing round can
    // be repeated from its number.
    std::mt19937 random(20240611);
    const std::vector<Fixture> seeds = {BuildPe({}), BuildPe({.pe32Plus = true}), BuildElf({}),
                                        BuildElf({.is64 = false, .bigEndian = true})};
    for (int round = 0; round < 4000; ++round) {
        // A copy, so damage does not add up from round to round; the four seeds take turns.
        std::vector<std::uint8_t> bytes = seeds[round % seeds.size()].bytes;
        // One to eight writes. A write may hit the same byte twice or store the value already
        // there, so fewer bytes can change.
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        const FileVersion fromMemory = ParseFileVersionInfo(bytes);
        // One round in ten also goes through a file, which makes 400 writes instead of 4000.
        if (round % 10 == 0) {
            WriteBytes(dir / "damaged", bytes);
            ASSERT_EQ(Text(ReadFileVersionInfo(dir / "damaged")), Text(fromMemory))
                << "round " << round;
        }
    }
}

// The type is judged on the descriptor that is read, not on the name before it is opened: a
// FIFO that takes the file's place in between would block the reader until a writer comes.
#ifndef _WIN32
// Windows has no FIFOs in the file system and no atomic exchange of two names.
TEST(VersionInfo, AFifoSwappedInDuringTheReadNeverBlocks)
{
    testsupport::TempDir dir;
    const std::string path = dir / "program";
    const std::string fifo = dir / "fifo";
    WriteBytes(path, BuildElf({}).bytes);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // This first exchange finds out whether the file system supports it, and skips the test while
    // no thread is running yet. After it, `path` names the FIFO and `fifo` the ELF file.
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE) != 0)
        GTEST_SKIP() << "the file system cannot exchange names: " << std::strerror(errno);

    constexpr int kReads = 2000;
    // Advances only when a read returns, so a blocked reader shows as a count that stands still.
    std::atomic<int> reads{0};
    std::atomic<int> unexpected{0};
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop)
            renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE);
    });
    std::thread reader([&] {
        for (; reads < kReads; ++reads) {
            const FileVersion v = ReadFileVersionInfo(path);
            // Both answers are right, depending on which file the name led to at that moment;
            // anything else would be a mixture.
            if (v != kNone && v != FileVersion{2, 6, 1, 42})
                ++unexpected;
        }
    });
    // Polls until all reads are done or the limit has passed. With a limit of zero it only looks
    // at the count.
    const auto done = [&](std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (reads < kReads && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return reads == kReads;
    };
    // Recorded before the loop below, whose writers would free a blocked reader and so hide the
    // failure.
    const bool finished = done(std::chrono::seconds(30));
    stop = true;
    // Once the swapper has ended, the names stay put while the writers are opened.
    swapper.join();
    // A reader caught in the FIFO's open is let go by a writer, so the test ends either way.
    while (!done(std::chrono::seconds(0))) {
        // Either name may have ended up on the FIFO, so both are tried.
        for (const std::string& name : {path, fifo}) {
            // Without O_NONBLOCK this open would itself wait for a reader; with it, a FIFO that
            // nobody is reading makes the call fail at once.
            const int writer = open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                close(writer);
        }
        // Repeated because the freed reader still has reads to do and may block in the next one.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Cannot hang, as the loop above ends only when the last read has been counted.
    reader.join();
    EXPECT_TRUE(finished) << "the reader blocked on the FIFO";
    EXPECT_EQ(unexpected, 0);
}

// The FIFO never gets a writer, so a reader that waited for one would hang here instead of
// failing.
TEST(VersionInfo, ThingsThatAreNoRegularFileGiveNothing)
{
    testsupport::TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO would block a reader that opened it; a folder has no content to read.
    for (const std::string& path : {dir.Path().string(), dir / "missing.exe", fifo, std::string()})
        EXPECT_EQ(Text(ReadFileVersionInfo(path)), Text(kNone)) << "'" << path << "'";
}
#endif

} // namespace
