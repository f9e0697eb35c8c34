#include "common/ini/ini_document.h"

#include "common/text/text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace ini {

namespace {

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

enum class LineKind : std::uint8_t
{
    Blank,
    Comment,
    // A ";" line with an "=": a comment to lists and writes, yet a read by its exact name
    // still finds it as a key, as the Windows functions do.
    CommentedKey,
    Header,
    Key,
    Other
};

struct Line
{
    LineKind kind = LineKind::Other;
    std::string_view name;      // a header's section name or a key's name
    std::size_t valueStart = 0; // where the value of a key begins in the line
};

// The file's bytes are C strings to the profile functions, so a NUL ends whatever it stands in.
// Most files hold none, and the lines of a document that holds none are not searched for one.
std::string_view CutAtNul(std::string_view s, bool mayHoldNul = true)
{
    return mayHoldNul ? s.substr(0, s.find('\0')) : s;
}

std::uint32_t NameHash(std::string_view name)
{
    // FNV-1a over the name folded to lower case, so names that match get the same hash.
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(text::AsciiLower(c));
        hash *= 16777619u;
    }
    return hash;
}

std::string_view Unquote(std::string_view value)
{
    if (value.size() > 1 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The reader takes one pair of matching quotes off a value, so a value that has such a pair of
// its own is written inside one more pair of double quotes and reads back as it was.
std::string Encoded(std::string_view value)
{
    const std::string_view trimmed = text::Trim(value);
    if (Unquote(trimmed).size() != trimmed.size())
        return std::string(1, '"').append(trimmed).append(1, '"');
    return std::string(value);
}

// The name runs to the last "]", so "[a]b]" is "a]b" and "[Sec] junk" is "Sec".
std::size_t HeaderClose(std::string_view trimmed)
{
    return trimmed.empty() || trimmed.front() != '[' ? std::string_view::npos : trimmed.rfind(']');
}

Line ParseLine(std::string_view text, bool mayHoldNul)
{
    Line line;
    const std::string_view trimmed = text::TrimLeft(text);
    if (trimmed.empty()) {
        line.kind = LineKind::Blank;
        return line;
    }
    if (const std::size_t close = HeaderClose(trimmed); close != std::string_view::npos) {
        line.kind = LineKind::Header;
        line.name = text::Trim(CutAtNul(trimmed.substr(1, close - 1), mayHoldNul));
        return line;
    }
    const bool comment = trimmed.front() == ';';
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) {
        line.kind = comment ? LineKind::Comment : LineKind::Other;
        return line;
    }
    line.kind = comment ? LineKind::CommentedKey : LineKind::Key;
    line.name = text::Trim(CutAtNul(trimmed.substr(0, equals), mayHoldNul));
    // The spacing after "=" stays with the line when a write replaces the value; a NUL there
    // is not spacing but the end of the value.
    std::size_t value = static_cast<std::size_t>(trimmed.data() - text.data()) + equals + 1;
    while (value < text.size() && text[value] != '\0' && text::IsBlank(text[value]))
        ++value;
    line.valueStart = value;
    return line;
}

// The value of a key line as the writer left it: from its start up to a NUL, without the
// blanks at its end.
std::string_view RawValue(std::string_view text, const Line& line, bool mayHoldNul)
{
    return text::TrimRight(CutAtNul(text.substr(line.valueStart), mayHoldNul));
}

struct LineBounds
{
    std::size_t stop; // where the line end begins
    std::size_t next; // where the next line begins
};

LineBounds FindLineEnd(std::string_view text, std::size_t start, bool lineFeedsOnly)
{
    std::size_t stop = start;
    if (lineFeedsOnly) {
        const void* lineFeed = std::memchr(text.data() + start, '\n', text.size() - start);
        stop = lineFeed != nullptr
                   ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - text.data())
                   : text.size();
    } else {
        // Every byte above CR is ordinary text, so the common case costs one comparison.
        while (stop < text.size()
               && (static_cast<unsigned char>(text[stop]) > '\r'
                   || (text[stop] != '\n' && text[stop] != '\r')))
            ++stop;
    }
    std::size_t next = stop;
    if (next < text.size())
        next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
    return {stop, next};
}

} // namespace

std::string_view IniDocument::AskedName(std::string_view name)
{
    // A name is short: a loop finds its NUL sooner than a call into the C library.
    std::size_t end = 0;
    while (end < name.size() && name[end] != '\0')
        ++end;
    return text::Trim(name.substr(0, end));
}

bool IniDocument::AllDiffer(std::span<const std::string_view> asked)
{
    for (std::size_t i = 0; i < asked.size(); ++i) {
        for (std::size_t j = i + 1; j < asked.size(); ++j) {
            if (text::EqualsIgnoreAsciiCase(asked[i], asked[j]))
                return false;
        }
    }
    return true;
}

IniDocument::IniDocument(std::string content) : m_content(std::move(content))
{
    const std::string_view all = m_content;
    m_lineFeedsOnly = std::memchr(all.data(), '\r', all.size()) == nullptr;
    m_mayHoldNul = std::memchr(all.data(), '\0', all.size()) != nullptr;
    // Sections are rarely shorter than 32 bytes; capacity that stays unused costs address
    // space, not memory.
    m_starts.reserve(all.size() / 32 + 1);
    m_starts.push_back(0);
    bool haveNewLine = false;
    // A byte-order mark is not part of the first line, so it cannot hide a header there.
    for (std::size_t start = all.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
         start < all.size();) {
        const LineBounds bounds = FindLineEnd(all, start, m_lineFeedsOnly);
        // New lines take the file's own line end, the first one it has.
        if (!haveNewLine && bounds.next > bounds.stop) {
            m_newLine = all.substr(bounds.stop, bounds.next - bounds.stop);
            haveNewLine = true;
        }
        const std::string_view line = all.substr(start, bounds.stop - start);
        if (HeaderClose(text::TrimLeft(line)) != std::string_view::npos
            && m_starts.size() < UINT32_MAX)
            m_starts.push_back(start);
        start = bounds.next;
    }
    m_chunkCount = m_starts.size();
    m_index.reserve(m_chunkCount - 1);
    for (std::size_t ordinal = 1; ordinal < m_chunkCount; ++ordinal)
        m_index.push_back({NameHash(HeaderName(ordinal)), static_cast<std::uint32_t>(ordinal)});
    std::sort(m_index.begin(), m_index.end());
}

std::span<const std::string_view> IniDocument::ChunkPieces(std::size_t ordinal,
                                                           std::string_view& scratch) const
{
    if (!m_edited.empty()) {
        if (const auto edited = m_edited.find(ordinal); edited != m_edited.end())
            return edited->second;
    }
    const std::size_t end =
        ordinal + 1 < m_starts.size() ? m_starts[ordinal + 1] : m_content.size();
    scratch = std::string_view(m_content).substr(m_starts[ordinal], end - m_starts[ordinal]);
    return {&scratch, 1};
}

template <class Visit>
void IniDocument::ForEachLine(std::span<const std::string_view> pieces, Visit&& visit) const
{
    // Every piece holds whole lines, so no line runs from one piece into the next.
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const std::string_view piece = pieces[index];
        for (std::size_t start = 0; start < piece.size();) {
            const LineBounds bounds = FindLineEnd(piece, start, m_lineFeedsOnly);
            const LineAt line{piece.substr(start, bounds.stop - start),
                              piece.substr(bounds.stop, bounds.next - bounds.stop), index, start};
            if (!visit(line))
                return;
            start = bounds.next;
        }
    }
}

IniDocument::PieceList& IniDocument::EditablePieces(std::size_t ordinal)
{
    std::string_view scratch;
    const std::span<const std::string_view> current = ChunkPieces(ordinal, scratch);
    const auto [edited, added] = m_edited.try_emplace(ordinal);
    if (added)
        edited->second.assign(current.begin(), current.end());
    return edited->second;
}

bool IniDocument::IsErased(std::size_t ordinal) const
{
    const auto edited = m_edited.find(ordinal);
    return edited != m_edited.end() && edited->second.empty();
}

std::string_view IniDocument::HeaderName(std::size_t ordinal) const
{
    std::string_view scratch;
    std::string_view name;
    ForEachLine(ChunkPieces(ordinal, scratch), [&](const LineAt& line) {
        name = ParseLine(line.text, m_mayHoldNul).name;
        return false;
    });
    return name;
}

std::optional<std::size_t> IniDocument::FindSection(std::string_view name) const
{
    const std::string_view asked = AskedName(name);
    const std::uint32_t hash = NameHash(asked);
    // Entries of one hash are in file order, so the first that matches is the first section
    // of that name; a later one of the same name is never searched.
    for (auto it = std::lower_bound(m_index.begin(), m_index.end(), IndexEntry{hash, 0});
         it != m_index.end() && it->hash == hash; ++it) {
        if (text::EqualsIgnoreAsciiCase(HeaderName(it->ordinal), asked))
            return it->ordinal;
    }
    return std::nullopt;
}

std::optional<std::string_view> IniDocument::FindValue(std::string_view section,
                                                       std::string_view key) const
{
    std::optional<std::string_view> value;
    FindValues(section, {&key, 1}, {&value, 1});
    return value;
}

void IniDocument::FindValues(std::string_view section, std::span<const std::string_view> keys,
                             std::span<std::optional<std::string_view>> values) const
{
    // A short list of names stays on the stack.
    std::array<std::string_view, 16> few;
    std::vector<std::string_view> many;
    if (keys.size() > few.size())
        many.resize(keys.size());
    const std::span<std::string_view> asked =
        many.empty() ? std::span(few).first(keys.size()) : std::span(many);
    std::transform(keys.begin(), keys.end(), asked.begin(), AskedName);
    FindAskedValues(section, asked, AllDiffer(asked), values);
}

void IniDocument::FindAskedValues(std::string_view section, std::span<const std::string_view> asked,
                                  bool distinct,
                                  std::span<std::optional<std::string_view>> values) const
{
    std::fill(values.begin(), values.end(), std::nullopt);
    const std::optional<std::size_t> ordinal = FindSection(section);
    if (!ordinal)
        return;
    std::size_t missing = asked.size();
    // Names that all differ match a line once at most, so the look for a line's name stops at
    // its match; it starts after the name found last, as callers mostly ask in the file's order.
    std::size_t first = 0;
    bool header = true;
    std::string_view scratch;
    ForEachLine(ChunkPieces(*ordinal, scratch), [&](const LineAt& at) {
        if (std::exchange(header, false))
            return true;
        const Line line = ParseLine(at.text, m_mayHoldNul);
        if (line.kind != LineKind::Key && line.kind != LineKind::CommentedKey)
            return true;
        // Each key takes the first line of its name, so a key already found keeps its value;
        // keys asked twice, or in another case, are all given the same line. Most keys differ
        // from the line's in length, and most that match are spelled the same: both are told
        // at once.
        for (std::size_t n = 0, i = first; n < asked.size(); ++n, ++i) {
            if (i == asked.size())
                i = 0;
            if (!values[i] && asked[i].size() == line.name.size()
                && (asked[i] == line.name || text::EqualsIgnoreAsciiCase(line.name, asked[i]))) {
                values[i] =
                    Unquote(RawValue(at.text, line, m_mayHoldNul)).substr(0, kMaxValueLength);
                --missing;
                if (distinct) {
                    first = i + 1;
                    break;
                }
            }
        }
        return missing > 0;
    });
}

SectionList IniDocument::Sections(std::size_t bufferBytes) const
{
    SectionList list;
    std::size_t used = 1; // the NUL that ends the list
    for (std::size_t ordinal = 1; ordinal < m_chunkCount; ++ordinal) {
        if (!m_edited.empty() && IsErased(ordinal))
            continue;
        // An empty name would read as the end of the list and hide every name after it.
        const std::string_view name = HeaderName(ordinal);
        if (name.empty())
            continue;
        // Once a name does not fit, a shorter one after it is not listed either: the list
        // never skips a name.
        if (list.beyond.empty()) {
            used += name.size() + 1;
            if (used <= bufferBytes) {
                list.listed.emplace_back(name);
                continue;
            }
        }
        list.beyond.emplace_back(name);
    }
    return list;
}

std::string_view IniDocument::Store(std::string text)
{
    // Every edit that changes a line or adds one stores its new text.
    ++m_editCount;
    m_addedBytes += text.size();
    m_mayHoldNul = m_mayHoldNul || text.find('\0') != std::string::npos;
    return m_newLines.emplace_back(std::move(text));
}

void IniDocument::ReplaceLine(PieceList& pieces, const LineAt& line, std::string text)
{
    const std::string_view piece = pieces[line.piece];
    const std::size_t after = line.offset + line.text.size() + line.end.size();
    const std::string_view parts[] = {piece.substr(0, line.offset), Store(std::move(text)),
                                      piece.substr(after)};
    const auto at = pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(line.piece));
    std::vector<std::string_view> kept;
    for (const std::string_view part : parts) {
        if (!part.empty())
            kept.push_back(part);
    }
    pieces.insert(at, kept.begin(), kept.end());
}

void IniDocument::InsertAfter(PieceList& pieces, const LineAt& line, std::string text)
{
    // The same as putting the line back with the new one after it, without copying it.
    const std::string_view piece = pieces[line.piece];
    const std::size_t after = line.offset + line.text.size() + line.end.size();
    pieces[line.piece] = piece.substr(0, after);
    const std::string_view parts[] = {Store(std::move(text)), piece.substr(after)};
    auto at = pieces.begin() + static_cast<std::ptrdiff_t>(line.piece) + 1;
    for (const std::string_view part : parts) {
        if (!part.empty())
            at = pieces.insert(at, part) + 1;
    }
}

void IniDocument::EndLastLine()
{
    for (std::size_t ordinal = m_chunkCount; ordinal-- > 0;) {
        std::string_view scratch;
        const std::span<const std::string_view> pieces = ChunkPieces(ordinal, scratch);
        for (std::size_t index = pieces.size(); index-- > 0;) {
            const std::string_view piece = pieces[index];
            if (piece.empty())
                continue;
            if (piece.back() == '\n' || piece.back() == '\r')
                return;
            PieceList& editable = EditablePieces(ordinal);
            const std::size_t lastBreak = piece.find_last_of("\r\n");
            const std::size_t start = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
            ReplaceLine(editable, LineAt{piece.substr(start), {}, index, start},
                        std::string(piece.substr(start)) + std::string(m_newLine));
            return;
        }
    }
}

void IniDocument::AppendSection(std::string_view name, const std::string& keyLine)
{
    EndLastLine();
    const std::size_t ordinal = m_chunkCount++;
    // Appended piece by piece: GCC 12 misreads "[" + name + ... as an overlapping copy.
    std::string lines(1, '[');
    lines.append(name).append("]").append(m_newLine).append(keyLine).append(m_newLine);
    m_edited[ordinal] = {Store(std::move(lines))};
    // A new section comes last, so it only joins the index.
    const IndexEntry entry{NameHash(name), static_cast<std::uint32_t>(ordinal)};
    m_index.insert(std::upper_bound(m_index.begin(), m_index.end(), entry), entry);
}

void IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string written = Encoded(value);
    const std::optional<std::size_t> ordinal = FindSection(section);
    if (!ordinal) {
        // Blanks at the name's ends are dropped, as the reader drops them.
        AppendSection(AskedName(section), std::string(key) + "=" + written);
        return;
    }

    PieceList& pieces = EditablePieces(*ordinal);
    const std::string_view asked = AskedName(key);
    std::optional<LineAt> match;
    Line matched;
    LineAt last;
    bool header = true;
    ForEachLine(pieces, [&](const LineAt& at) {
        if (std::exchange(header, false)) {
            last = at;
            return true;
        }
        const Line line = ParseLine(at.text, m_mayHoldNul);
        if (line.kind == LineKind::Key && text::EqualsIgnoreAsciiCase(line.name, asked)) {
            match = at;
            matched = line;
            return false;
        }
        if (line.kind != LineKind::Blank)
            last = at;
        return true;
    });

    if (match) {
        // A value that already reads as the one written stays as it is spelled.
        const std::string_view current = RawValue(match->text, matched, m_mayHoldNul);
        if (current == written || Unquote(current) == text::Trim(value))
            return;
        // The name, the "=" and the spacing around it keep their spelling. A value that brings
        // blanks of its own replaces that spacing instead: kept, it would grow by the value's
        // blanks at every save of the same value.
        std::size_t keep = matched.valueStart;
        if (!written.empty() && text::IsBlank(written.front()))
            keep = match->text.rfind('=', matched.valueStart - 1) + 1;
        ReplaceLine(pieces, *match,
                    std::string(match->text.substr(0, keep)) + written + std::string(match->end));
        return;
    }
    // After the section's last line that is not blank, so its trailing comments stay with it
    // and the blank lines that part it from the next section stay in between. Only the file's
    // last line can lack a line end; it gets one.
    const std::string line = std::string(key) + "=" + written + std::string(m_newLine);
    if (last.end.empty())
        ReplaceLine(pieces, last, std::string(last.text) + std::string(m_newLine) + line);
    else
        InsertAfter(pieces, last, line);
}

void IniDocument::EraseSection(std::string_view section)
{
    const std::optional<std::size_t> ordinal = FindSection(section);
    if (!ordinal)
        return;
    ++m_editCount;
    const IndexEntry erased{NameHash(AskedName(section)), static_cast<std::uint32_t>(*ordinal)};
    m_index.erase(std::lower_bound(m_index.begin(), m_index.end(), erased));
    m_edited[*ordinal].clear();
}

std::vector<std::string_view> IniDocument::Pieces() const
{
    const std::string_view all = m_content;
    std::vector<std::string_view> pieces;
    // The chunks between two edited ones lie next to each other in the file's bytes, so they
    // are one piece.
    std::size_t copied = 0;
    const auto copyUpTo = [&](std::size_t end) {
        if (end > copied)
            pieces.push_back(all.substr(copied, end - copied));
        copied = std::max(copied, end);
    };
    for (const auto& [ordinal, edited] : m_edited) {
        if (ordinal < m_starts.size()) {
            copyUpTo(m_starts[ordinal]);
            copied = ordinal + 1 < m_starts.size() ? m_starts[ordinal + 1] : all.size();
        } else {
            copyUpTo(all.size());
        }
        for (const std::string_view piece : edited) {
            if (!piece.empty())
                pieces.push_back(piece);
        }
    }
    copyUpTo(all.size());
    return pieces;
}

bool IniDocument::Changed() const
{
    std::size_t at = 0;
    for (const std::string_view piece : Pieces()) {
        if (at + piece.size() > m_content.size())
            return true;
        // A piece of the file's own bytes in its own place needs no comparison.
        if (piece.data() != m_content.data() + at
            && std::memcmp(piece.data(), m_content.data() + at, piece.size()) != 0)
            return true;
        at += piece.size();
    }
    return at != m_content.size();
}

} // namespace ini
