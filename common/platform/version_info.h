#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace platform {

/// The four numbers of a file version: major, minor, release, build.
using FileVersion = std::array<std::uint16_t, 4>;

/// The file version of an executable: from the ELF package-metadata note, or from a Windows
/// PE file's version resource. Anything else, and any damaged file, gives 0.0.0.0.
FileVersion ReadFileVersionInfo(const std::string& path);

/// The same reading over a file's bytes already in memory.
FileVersion ParseFileVersionInfo(std::span<const std::uint8_t> bytes);

} // namespace platform
