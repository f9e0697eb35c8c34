#pragma once

#include <string>
#include <string_view>

namespace freshen {

/// The characters that separate the tokens of a version. No other character does: "-", "_"
/// and letters belong to the token they stand in, so 1.0-rc1 is the two tokens 1 and 0-rc1.
inline constexpr std::string_view VersionDelimiters = " \"(),.:;";

/// Takes the next token off the front of `version`: leading delimiters are dropped, then the
/// run up to the next delimiter becomes `token`, and that run and the one delimiter after it
/// are removed. True when a non-empty token was taken; a version of delimiters only is emptied.
bool NextVersionToken(std::string& version, std::string& token);

/// How a version stands against the published one, judged by the tokens of the published
/// version only: tokens of `version` beyond them are never looked at, and a missing one is
/// empty and smaller than any. The first pair that differs decides, as in IsNewerVersion.
enum class VersionOrder
{
    Older,
    Same,
    Newer,
};
VersionOrder CompareWithPublished(std::string_view version, std::string_view published);

/// True when `published` is newer than `installed`. Versions equal after trimming blanks are
/// not newer. Otherwise the tokens are compared pair by pair, as far as the published version
/// has tokens (a missing installed token is empty and smaller than any): two all-digit tokens
/// compare as numbers, leading zeros ignored, so 1.10 is newer than 1.9; any other pair
/// compares byte by byte, so 1.2b is newer than 1.2a. Works on the raw bytes of both.
bool IsNewerVersion(std::string_view installed, std::string_view published);

} // namespace freshen
