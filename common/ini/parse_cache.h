#pragma once

#include "common/ini/ini_document.h"
#include "common/platform/file_content.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ini {

// The last parsed file of the process. A scan reads the same file once per profile, and
// parsing it each time would make a scan over many profiles quadratic. A cached parse is used
// only for the same version of the file: by its stamp when the file has settled or is the one
// this process just wrote, else by comparing its bytes, so a change by another process is
// always seen.

struct ParsedFile
{
    /// Shared only with a group commit that writes the document's bytes on its own thread;
    /// whoever took the parse is the only one who reads or edits the document itself.
    std::shared_ptr<IniDocument> document;
    /// The version of the file the document shows; none when unknown or unreadable.
    std::optional<platform::FileStamp> stamp;
    /// True when `stamp` is of a file this process wrote from the document, so the file
    /// still having that stamp shows it unchanged, settled or not. The document may then hold
    /// edits beyond that version that a group commit is still to write.
    bool ownWrite = false;
};

/// The parse of the file at `path` as it is now, taken out of the cache when it holds it.
/// `seen` is a stamp of the file that the caller took a moment ago: when the cache shows that
/// version it is not taken again, else the cache takes one of its own.
ParsedFile TakeParse(const std::string& path,
                     std::optional<platform::FileStamp> seen = std::nullopt);

/// Keeps a parse of `path` for the next operation on that file: an unedited one, or one whose
/// edits a group commit has been handed.
void GiveBackParse(const std::string& path, ParsedFile parsed);

/// What a group commit made of `document` on its own thread, where the parse may be taken
/// or cached at that moment: `written` is the stamp of the file it wrote from the document's
/// pieces (later edits of the document are still to come); nothing when the document no
/// longer shows the file (the commit failed, or it wrote what it read afresh). The next take
/// of that parse heeds it.
void NoteGroupCommit(const std::shared_ptr<IniDocument>& document,
                     std::optional<platform::FileStamp> written);

/// Told under the folder's lock by a group commit that is about to replace the file with the
/// pieces of `document`: a take that finds the file changed before the commit's stamp is
/// noted waits for the note, so the document is not read or parsed afresh for its own commit.
void NoteGroupCommitWriting(const std::shared_ptr<IniDocument>& document);

} // namespace ini
