// Writes the seed corpus of the version reader's fuzz target: the PE and ELF test fixtures
// and this program's own executable, which carries the project's version note.

#include "tests/common/platform/version_fixtures.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

// Opening the stream truncates an existing file, so a repeated run replaces a seed instead of
// appending to it.
void Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "Usage: version_info_seeds FOLDER\n";
        return 2;
    }
    using namespace testfixtures;
    const std::filesystem::path folder = argv[1];
    // Missing parent folders are made too, and a folder that already exists is no error.
    std::filesystem::create_directories(folder);
    Write(folder / "pe32", BuildPe({}).bytes);
    Write(folder / "pe32plus", BuildPe({.pe32Plus = true}).bytes);
    Write(folder / "pe32-icon-only", BuildPe({.resources = PeResources::IconOnly}).bytes);
    Write(folder / "pe32-names-and-languages",
          BuildPe({.versionNames = {{.named = true, .languages = {{0x409, {9, 9, 9, 9}}}},
                                    {.languages = {{0x407, {4, 0, 7, 0}}, {0x409, {4, 0, 9, 0}}}}}})
              .bytes);
    Write(folder / "elf64le", BuildElf({}).bytes);
    // Here the number 2.3.4 has text on both sides: the epoch "1:" before it and the revision
    // "-1+b2" after it.
    Write(folder / "elf64le-suffix",
          BuildElf({.json = R"({"type":"deb","version":"1:2.3.4-1+b2"})"}).bytes);
    Write(folder / "elf32be", BuildElf({.is64 = false, .bigEndian = true}).bytes);
    Write(folder / "elf64be-sections",
          BuildElf({.bigEndian = true, .programHeaders = false}).bytes);
    // The link leads to the running executable, and copy_file follows it, so the seed is a regular
    // file. Without overwrite_existing a second run would throw here.
    std::filesystem::copy_file("/proc/self/exe", folder / "own-executable",
                               std::filesystem::copy_options::overwrite_existing);
    return 0;
}
