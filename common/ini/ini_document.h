#pragma once

#include "common/ini/section_list.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ini {

/// The longest value a read returns; longer values are cut.
inline constexpr std::size_t kMaxValueLength = 2047;

/// The text of an INI file with the reading rules of the Windows profile functions and edits
/// that leave every other byte alone. Only where each section starts is kept, not a table of
/// lines: a large file then costs little more memory than its own bytes. An edited section
/// becomes a short list of pieces, views of the file's bytes and of the new lines.
class IniDocument
{
public:
    explicit IniDocument(std::string content);
    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;

    /// The value as a read gives it, or nothing when the section or key is missing.
    std::optional<std::string_view> FindValue(std::string_view section, std::string_view key) const;
    /// `FindValue` of each of `keys`, put in the same place of `values` (as long as `keys`),
    /// found in one pass over the section's lines.
    void FindValues(std::string_view section, std::span<const std::string_view> keys,
                    std::span<std::optional<std::string_view>> values) const;
    /// `FindValues` of names that are already as `AskedName` gives them; `distinct` when
    /// `AllDiffer` says so of them.
    void FindAskedValues(std::string_view section, std::span<const std::string_view> asked,
                         bool distinct, std::span<std::optional<std::string_view>> values) const;
    /// A name as a read compares it: cut at a NUL, without blanks at its ends.
    static std::string_view AskedName(std::string_view name);
    /// True when no two of these names are the same, letter case aside.
    static bool AllDiffer(std::span<const std::string_view> asked);
    /// Every non-empty section name in file order: listed, as many as fit a buffer of
    /// `bufferBytes` holding each name with a NUL and a final NUL, and the rest beyond.
    SectionList Sections(std::size_t bufferBytes) const;

    /// Writes `value` so that a read gives it back, blanks at its ends aside. The caller has
    /// checked that the names and the value keep the file's structure.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);
    void EraseSection(std::string_view section);

    /// The document's text as pieces that follow each other. Their bytes stay valid and
    /// unchanged as long as the document lives, whatever edits follow (an edit only adds
    /// text), so another thread may write them out while the document is edited.
    std::vector<std::string_view> Pieces() const;
    /// True when the edits changed the bytes the document was made from.
    bool Changed() const;
    /// How many edits have changed the document since it was made.
    std::size_t EditCount() const { return m_editCount; }
    /// The bytes the document was made from, and the bytes its edits have added since; both
    /// stay in memory as long as the document.
    std::size_t OwnBytes() const { return m_content.size(); }
    std::size_t AddedBytes() const { return m_addedBytes; }

private:
    using PieceList = std::vector<std::string_view>;

    /// Where one line lies among the pieces of a section.
    struct LineAt
    {
        std::string_view text; // without its line end
        std::string_view end;
        std::size_t piece = 0;
        std::size_t offset = 0; // of the line in its piece
    };

    // A section's place in the index: the hash of its name ignoring case, then its ordinal, so
    // a lookup does not walk every header of a file with many profiles and the first section
    // of a name comes first among its equals.
    struct IndexEntry
    {
        std::uint32_t hash;
        std::uint32_t ordinal;
        friend auto operator<=>(const IndexEntry&, const IndexEntry&) = default;
    };

    /// The pieces of chunk `ordinal`: its edited pieces, else its range of the file's bytes,
    /// which `scratch` then holds.
    std::span<const std::string_view> ChunkPieces(std::size_t ordinal,
                                                  std::string_view& scratch) const;
    /// Calls `visit` with every line of the pieces in order until it returns false.
    template <class Visit>
    void ForEachLine(std::span<const std::string_view> pieces, Visit&& visit) const;
    PieceList& EditablePieces(std::size_t ordinal);
    bool IsErased(std::size_t ordinal) const;
    std::string_view HeaderName(std::size_t ordinal) const;
    std::optional<std::size_t> FindSection(std::string_view name) const;
    void AppendSection(std::string_view name, const std::string& keyLine);
    /// Gives the document's last line a line end, so that a line can follow it.
    void EndLastLine();
    /// Keeps `text` alive for as long as the document and returns a view of it.
    std::string_view Store(std::string text);
    void ReplaceLine(PieceList& pieces, const LineAt& line, std::string text);
    void InsertAfter(PieceList& pieces, const LineAt& line, std::string text);

    std::string m_content;
    // Chunk 0 is what stands before the first header; chunk i > 0 is the i-th section, from
    // its header line to the next header. Only the chunks of the file's bytes have a start.
    std::vector<std::size_t> m_starts;
    std::size_t m_chunkCount = 0;
    // Edited chunks, by ordinal; an erased section has no pieces.
    std::map<std::size_t, PieceList> m_edited;
    std::deque<std::string> m_newLines;
    std::vector<IndexEntry> m_index;
    std::string_view m_newLine = "\n";
    // No CR in the file: the line ends are found much faster.
    bool m_lineFeedsOnly = true;
    // Whether a NUL may stand in a line, which ends the line's name or value there.
    bool m_mayHoldNul = false;
    std::size_t m_editCount = 0;
    std::size_t m_addedBytes = 0;
};

} // namespace ini
