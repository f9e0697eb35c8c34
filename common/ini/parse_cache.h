#pragma once

#include "common/platform/file_content.h"
#include "ini_document.h"

#include <memory>
#include <optional>
#include <string>

namespace ini {

// The last parsed file of the process. A scan reads the same file once per profile, and
// parsing it each time would make a scan over many profiles quadratic. A cached parse is used
// only for the same version of the file: by its stamp when the file has settled or is the one
// this process just wrote, else by comparing its bytes, so a change by another process is
// always seen.

struct ParsedFile
{
    std::unique_ptr<IniDocument> document;
    /// The version of the file the document shows; none when unknown or unreadable.
    std::optional<platform::FileStamp> stamp;
    /// True when `stamp` is of a file this process wrote from the document, so the file
    /// still having that stamp shows it unchanged, settled or not.
    bool ownWrite = false;
};

/// The parse of the file at `path` as it is now, taken out of the cache when it holds it.
ParsedFile TakeParse(const std::string& path);

/// Keeps an unedited parse of `path` for the next operation on that file.
void GiveBackParse(const std::string& path, ParsedFile parsed);

} // namespace ini
