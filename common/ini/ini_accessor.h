#pragma once

#include "common/ini/ini_document.h"
#include "common/ini/section_list.h"
#include "common/platform/file_content.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ini {

/// The values of a few keys of one section, found in one pass over its lines. Each reads as
/// the accessor's read of that key alone would. It views the accessor's document, so it must not
/// outlive the accessor.
class SectionValues
{
public:
    /// As `IniAccessor::ReadString` and the others, for one of the keys that were asked for;
    /// throws `std::logic_error` for any other.
    std::string ReadString(std::string_view key, std::string_view defaultValue) const;
    std::int32_t ReadInteger(std::string_view key, std::int32_t defaultValue) const;
    bool ReadBool(std::string_view key, bool defaultValue) const;
    /// The same by the key's place in the list that was asked for, which a caller of fixed
    /// keys knows, so no name is compared again. The view lasts as long as the accessor.
    std::string_view ReadStringAt(std::size_t index, std::string_view defaultValue) const;
    std::int32_t ReadIntegerAt(std::size_t index, std::int32_t defaultValue) const;
    bool ReadBoolAt(std::size_t index, bool defaultValue) const;

private:
    friend class IniAccessor;
    std::optional<std::string_view> Value(std::string_view key) const;

    std::vector<std::string_view> m_keys;
    std::vector<std::optional<std::string_view>> m_values;
};

/// The names of keys that are read together, put once in the form a read compares them in, for
/// a caller that reads the same keys of many sections (a scan reads seven of every profile). The
/// names must outlive it.
class KeySet
{
public:
    explicit KeySet(std::span<const std::string_view> keys);

private:
    friend class IniAccessor;
    std::vector<std::string_view> m_keys;
    std::vector<std::string_view> m_asked;
    bool m_distinct = false;
};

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
    /// For a caller that took the stamp of the file at `path` a moment ago: when the parse the
    /// process holds shows that version, the accessor takes it without looking at the file
    /// once more.
    IniAccessor(std::string path, const platform::FileStamp& seen);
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
    /// The values of `keys` in `section`, for reads of several keys of one section (the keys'
    /// names must outlive the result).
    SectionValues ReadSection(std::string_view section,
                              std::initializer_list<std::string_view> keys) const;
    SectionValues ReadSection(std::string_view section,
                              std::span<const std::string_view> keys) const;
    SectionValues ReadSection(std::string_view section, const KeySet& keys) const;
    /// Every section header in file order, as far as `kSectionListBytes` holds them.
    std::vector<std::string> ReadSectionNames() const;
    /// Those names and the ones beyond the list.
    SectionList ReadSectionList() const;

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
