#pragma once

#include "common/platform/local_time.h"
#include "common/text/display_text.h"
#include "freshen/core/ini_rec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace freshen {

/// The whole content of the file at `path`, bytes as they are: no character set decoded, line
/// ends and NUL bytes kept. A symlink, a FIFO or anything else that is not a regular file is
/// refused. Throws std::runtime_error, with a message fit for the user, when the file cannot be
/// opened or read.
std::string ReadTextFile(const std::string& path);

/// The text between the first `openTag` and the next `closeTag` after it, both found ignoring
/// the case of A to Z, with bytes of code 32 or less removed from both ends; empty when either
/// tag is missing. A tag is matched literally, so one with attributes is not found.
std::string TagText(std::string_view text, std::string_view openTag, std::string_view closeTag);

/// The part of `address` after its last `separator`: the whole address when it has none, empty
/// when it ends with one. A query string after the last separator stays part of the name.
std::string FileNameFromUrl(std::string_view address, char separator);

/// A number of bytes as PAD files write it: digits, perhaps grouped by commas, dots, blanks or
/// apostrophes ("266,752" is 266752). None for anything else (a placeholder, a unit such as
/// "4.5 MB", an empty text), for 0, which PAD editors leave when the size is not known, and
/// for a number too large to be a file size.
std::optional<std::uint64_t> ReadByteCount(std::string_view text);

/// What the page's detail rows show of a PAD file, as display text (UTF-8, see DisplayText).
/// An empty text means "leave the row as it was", as the window's ShowLabelText treats it.
struct PadDetails
{
    /// Label22: the update's file name.
    std::string fileName;
    /// Label4: the published version.
    std::string padVersion;
    /// Label13: File_Size_K followed by " KB", so a PAD file without a size shows " KB".
    std::string fileSize;
    /// Label10: Program_Change_Info.
    std::string changeInfo;
    /// Label7: the release date; none unless year, month and day are whole numbers that form a
    /// valid calendar date. ReleaseDateText writes it for the page; a silent check that finds
    /// the program up to date never needs the locale's date format.
    std::optional<platform::Date> released;
    /// JvLinkLabel1: the web site address (InfoUrl), the one link of that label; it is shown
    /// even when empty. It is plain text, to stand in the link label as a literal, never as
    /// markup; open the raw TIniRec::InfoUrl only when IsWebAddress allows it.
    std::string webSite;
};

/// Reads rec.PadText into PadVersion, UpdateUrl, InfoUrl (Application_Info_URL, else
/// Company_WebSite_URL), CompanyUrl, SupportEmail and UpdateFileName, all as the raw bytes of
/// the file, and FileSizeBytes (ReadByteCount of File_Size_Bytes), and fills `details` for the
/// page. True when both PadVersion and UpdateUrl are non-empty. UpdateFileName is taken as it
/// stands; DownloadUpdate refuses a name that is not a plain file name (IsPlainFileName).
bool ReadPadInfo(TIniRec& rec, PadDetails& details);

/// The release date in the user's short date format, empty when there is none.
std::string ReleaseDateText(const PadDetails& details);

/// PAD files come in UTF-8 and in Windows-1252, declared or not; their values are kept as raw
/// bytes and shown by the one rule both programs use for text from outside.
using text::DisplayText;

} // namespace freshen
