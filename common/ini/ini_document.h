#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ini {

/// The text of an INI file, parsed once into lines that point into one buffer, with the
/// reading rules of the Windows profile functions and edits that leave every other byte alone.
class IniDocument
{
public:
    explicit IniDocument(std::string content);
    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;

    /// The value as a read gives it, or nothing when the section or key is missing.
    std::optional<std::string_view> FindValue(std::string_view section, std::string_view key) const;
    /// Every non-empty section name in file order, as many as fit a buffer of `bufferBytes`
    /// holding each name with a NUL and a final NUL.
    std::vector<std::string> SectionNames(std::size_t bufferBytes) const;

    /// The caller has checked that the names and the value keep the file's structure.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);
    void EraseSection(std::string_view section);

    std::string Text() const;
    /// Makes `text`, which must equal `Text()`, the document's content, as if it had been
    /// parsed from it, without parsing it again.
    void AdoptText(std::string text);
    /// The content the document was made from, without its edits.
    const std::string& Original() const { return m_content; }

private:
    enum class LineKind : std::uint8_t
    {
        Blank,
        Comment,
        Header,
        Key,
        Other
    };

    // Kept small: a file has one of these for every line, and every accessor parses anew.
    struct Line
    {
        std::string_view text;       // without its line end, which follows it in memory
        std::uint32_t nameStart = 0; // a header's section name or a key's name, in `text`
        std::uint32_t nameLength = 0;
        std::uint32_t valueStart = 0; // where the value of a key begins in `text`
        std::uint8_t endLength = 0;   // 2 for CRLF, 1 for LF or CR, 0 for a last line without
        LineKind kind = LineKind::Other;

        std::string_view End() const { return {text.data() + text.size(), endLength}; }
        std::string_view Name() const { return text.substr(nameStart, nameLength); }
    };

    struct Section
    {
        std::size_t header; // index of the header line
    };

    static Line ParseLine(std::string_view text, std::string_view end);
    void IndexSections();
    const Section* FindSection(std::string_view name) const;
    void AddToIndex(std::size_t ordinal);
    std::size_t SectionEnd(const Section& section) const;
    /// Keeps `text` alive for as long as the document and returns a view of it.
    std::string_view Store(std::string text);

    std::string m_content;
    std::deque<std::string> m_edits;
    std::vector<Line> m_lines;
    std::vector<Section> m_sections;
    // Every section by the hash of its name ignoring case, then by its place, so a lookup
    // does not walk every header of a file with a thousand profiles, and the first section of
    // a name comes first among its equals.
    struct IndexEntry
    {
        std::uint64_t hash;
        std::size_t ordinal;
        friend auto operator<=>(const IndexEntry&, const IndexEntry&) = default;
    };
    std::vector<IndexEntry> m_sectionIndex;
    std::string_view m_newLine = "\n";
};

} // namespace ini
