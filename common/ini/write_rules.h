#pragma once

#include "common/ini/ini_document.h"

#include <string>
#include <string_view>

namespace ini {

// The rules that every way of writing an INI file shares.

/// Throws `WriteError` ("Unable to write to <path>: <why>") for a name or value that would
/// break the file's structure or not read back.
void RefuseBreakingWrite(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view value);

/// A document kept from one commit to the next gathers the lines of every edit. Once they
/// outweigh half the file, the file is read and parsed afresh, so memory stays bounded.
bool WorthKeeping(const IniDocument& document);

} // namespace ini
