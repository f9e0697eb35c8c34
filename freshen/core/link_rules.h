#pragma once

#include <string>
#include <string_view>

namespace freshen {

// What the PAD file gives is untrusted input: these rules decide which of its addresses and
// names may be opened or saved.

/// True for an absolute http or https address (scheme in any letter case) with a host.
bool IsWebAddress(std::string_view address);

/// True for a "mailto:" link (scheme in any letter case) with a non-empty address and nothing
/// else: no "?" part (which could fill in a subject, a body or more recipients) and no blanks
/// or control characters.
bool IsPlainMailto(std::string_view link);

/// True for a name that can only mean a file right inside the folder it is joined to: not
/// empty, no "/", "\" or NUL, and not starting with "." (which also refuses "." and "..", and
/// hidden files such as ".bashrc" that would replace a user's settings without a question).
bool IsPlainFileName(std::string_view name);

} // namespace freshen
