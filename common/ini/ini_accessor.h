#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ini {

/// The longest value a read returns; longer values are cut.
inline constexpr std::size_t kMaxValueLength = 2047;
/// Size of the section-name list as one buffer: every name followed by a NUL, the list ended
/// by a second NUL. Names beyond it are not listed.
inline constexpr std::size_t kSectionListBytes = 16384;

/// One store operation's access to an INI file, with the rules of the Windows profile
/// functions. The file is read once, when the accessor is made; writes are collected and
/// `Commit` applies them to the file's content of that moment under an advisory lock, as one
/// atomic replacement. So a crash never leaves a torn file and a second process's writes
/// between our read and our commit are kept.
class IniAccessor
{
public:
    /// A missing or unreadable file reads as empty. An empty path reads as empty and refuses
    /// every commit that has writes.
    explicit IniAccessor(std::string path);
    ~IniAccessor();
    IniAccessor(const IniAccessor&) = delete;
    IniAccessor& operator=(const IniAccessor&) = delete;

    const std::string& Path() const;

    /// The value, cut to `kMaxValueLength`, with blanks and one pair of matching quotes
    /// removed; `defaultValue` only when the section or key is missing.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    /// `text::ReadInteger` of the value; `defaultValue` when missing or not a number.
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t defaultValue) const;
    /// Read as an integer with 1 or 0 as default; any value other than 0 is true.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    /// Every section header in file order, as far as `kSectionListBytes` holds them.
    std::vector<std::string> ReadSectionNames() const;

    /// Throws `WriteError` for a name or value that would break the file's structure.
    /// Reads through this accessor see the pending writes.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    /// Written as "1" or "0".
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void EraseSection(std::string_view section);

    /// Writes the pending changes, if any changed the file's bytes; throws `WriteError`
    /// ("Unable to write to <path>") when the file cannot be replaced. The old content then
    /// stays whole.
    void Commit();

private:
    /// Commits onto the file this process wrote last without reading it; false when the file
    /// is not that one any more (or the document is due to be parsed afresh).
    bool CommitOntoOwnWrite();

    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace ini
