#include "ini_document.h"

#include "common/text/text.h"
#include "ini_accessor.h"

#include <algorithm>
#include <cstring>

namespace ini {

namespace {

// The file's bytes are C strings to the profile functions, so a NUL ends whatever it stands in.
std::string_view CutAtNul(std::string_view s)
{
    return s.substr(0, s.find('\0'));
}

std::string_view AskedName(std::string_view name)
{
    return text::Trim(CutAtNul(name));
}

std::uint64_t NameHash(std::string_view name)
{
    // FNV-1a over the name folded to lower case, so names that match get the same hash.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(text::AsciiLower(c));
        hash *= 1099511628211ull;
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

} // namespace

IniDocument::IniDocument(std::string content) : m_content(std::move(content))
{
    const char* const first = m_content.data();
    const char* const last = first + m_content.size();
    // Most lines are short "Key=1" lines; reserving by that estimate avoids most regrowth.
    m_lines.reserve(m_content.size() / 12 + 1);
    // Files with LF line ends only are the common case; memchr finds their line ends much
    // faster than a look at every byte.
    const bool lineFeedsOnly = std::memchr(first, '\r', m_content.size()) == nullptr;
    bool haveNewLine = false;
    for (const char* start = first; start < last;) {
        const char* stop = start;
        if (lineFeedsOnly) {
            const void* lineFeed = std::memchr(start, '\n', static_cast<std::size_t>(last - start));
            stop = lineFeed != nullptr ? static_cast<const char*>(lineFeed) : last;
        } else {
            // Every byte above CR is ordinary text, so the common case costs one comparison.
            while (
                stop < last
                && (static_cast<unsigned char>(*stop) > '\r' || (*stop != '\n' && *stop != '\r')))
                ++stop;
        }
        const char* next = stop;
        if (next < last)
            next += (*next == '\r' && next + 1 < last && next[1] == '\n') ? 2 : 1;
        const std::string_view end(stop, static_cast<std::size_t>(next - stop));
        // New lines take the file's own line end, the first one it has.
        if (!haveNewLine && !end.empty()) {
            m_newLine = end;
            haveNewLine = true;
        }
        m_lines.push_back(
            ParseLine(std::string_view(start, static_cast<std::size_t>(stop - start)), end));
        start = next;
    }
    IndexSections();
}

IniDocument::Line IniDocument::ParseLine(std::string_view text, std::string_view end)
{
    Line line;
    line.text = text;
    line.endLength = static_cast<std::uint8_t>(end.size());
    const std::string_view trimmed = text::TrimLeft(text);
    if (trimmed.empty()) {
        line.kind = LineKind::Blank;
        return line;
    }
    // Offsets within a line are 32 bits; a line of 4 GB or more is kept but not interpreted.
    if (trimmed.front() == ';' || text.size() > UINT32_MAX) {
        line.kind = LineKind::Comment;
        return line;
    }
    const auto setName = [&](std::string_view name) {
        name = text::Trim(CutAtNul(name));
        line.nameStart = static_cast<std::uint32_t>(name.data() - text.data());
        line.nameLength = static_cast<std::uint32_t>(name.size());
    };
    if (trimmed.front() == '[') {
        // The name runs to the last "]", so "[a]b]" is "a]b" and "[Sec] junk" is "Sec".
        const std::size_t close = trimmed.rfind(']');
        if (close != std::string_view::npos) {
            line.kind = LineKind::Header;
            setName(trimmed.substr(1, close - 1));
            return line;
        }
    }
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return line;
    line.kind = LineKind::Key;
    setName(trimmed.substr(0, equals));
    // The spacing after "=" stays with the line when a write replaces the value; a NUL there
    // is not spacing but the end of the value.
    std::size_t value = static_cast<std::size_t>(trimmed.data() - text.data()) + equals + 1;
    while (value < text.size() && text[value] != '\0' && text::IsBlank(text[value]))
        ++value;
    line.valueStart = static_cast<std::uint32_t>(value);
    return line;
}

void IniDocument::IndexSections()
{
    m_sections.clear();
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == LineKind::Header)
            m_sections.push_back({i});
    }
    m_sectionIndex.clear();
    m_sectionIndex.reserve(m_sections.size());
    for (std::size_t ordinal = 0; ordinal < m_sections.size(); ++ordinal)
        m_sectionIndex.push_back({NameHash(m_lines[m_sections[ordinal].header].Name()), ordinal});
    std::sort(m_sectionIndex.begin(), m_sectionIndex.end());
}

void IniDocument::AddToIndex(std::size_t ordinal)
{
    const IndexEntry entry{NameHash(m_lines[m_sections[ordinal].header].Name()), ordinal};
    m_sectionIndex.insert(std::upper_bound(m_sectionIndex.begin(), m_sectionIndex.end(), entry),
                          entry);
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const
{
    const std::string_view asked = AskedName(name);
    const std::uint64_t hash = NameHash(asked);
    // Entries of one hash are in file order, so the first that matches is the first section
    // of that name; a later one of the same name is never searched.
    for (auto it =
             std::lower_bound(m_sectionIndex.begin(), m_sectionIndex.end(), IndexEntry{hash, 0});
         it != m_sectionIndex.end() && it->hash == hash; ++it) {
        const Section& section = m_sections[it->ordinal];
        if (text::EqualsIgnoreAsciiCase(m_lines[section.header].Name(), asked))
            return &section;
    }
    return nullptr;
}

std::size_t IniDocument::SectionEnd(const Section& section) const
{
    const auto index = static_cast<std::size_t>(&section - m_sections.data());
    return index + 1 < m_sections.size() ? m_sections[index + 1].header : m_lines.size();
}

std::optional<std::string_view> IniDocument::FindValue(std::string_view section,
                                                       std::string_view key) const
{
    const Section* found = FindSection(section);
    if (found == nullptr)
        return std::nullopt;
    const std::string_view asked = AskedName(key);
    for (std::size_t i = found->header + 1, end = SectionEnd(*found); i < end; ++i) {
        const Line& line = m_lines[i];
        if (line.kind == LineKind::Key && text::EqualsIgnoreAsciiCase(line.Name(), asked)) {
            const std::string_view value =
                Unquote(text::Trim(CutAtNul(line.text.substr(line.valueStart))));
            return value.substr(0, kMaxValueLength);
        }
    }
    return std::nullopt;
}

std::vector<std::string> IniDocument::SectionNames(std::size_t bufferBytes) const
{
    std::vector<std::string> names;
    std::size_t used = 1; // the NUL that ends the list
    for (const Section& section : m_sections) {
        // An empty name would read as the end of the list and hide every name after it.
        const std::string_view name = m_lines[section.header].Name();
        if (name.empty())
            continue;
        used += name.size() + 1;
        if (used > bufferBytes)
            break;
        names.emplace_back(name);
    }
    return names;
}

std::string_view IniDocument::Store(std::string text)
{
    return m_edits.emplace_back(std::move(text));
}

void IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    const auto makeLine = [&](std::string text, std::string_view end) {
        const std::size_t length = text.size();
        text.append(end);
        const std::string_view stored = Store(std::move(text));
        return ParseLine(stored.substr(0, length), stored.substr(length));
    };
    const auto endLine = [&](std::size_t index) {
        Line& line = m_lines[index];
        if (line.endLength == 0)
            line = makeLine(std::string(line.text), m_newLine);
    };

    const Section* found = FindSection(section);
    if (found == nullptr) {
        if (!m_lines.empty())
            endLine(m_lines.size() - 1);
        m_lines.push_back(makeLine(std::string("[").append(section).append("]"), m_newLine));
        // A new section goes at the end, so it only joins the index.
        m_sections.push_back({m_lines.size() - 1});
        AddToIndex(m_sections.size() - 1);
        m_lines.push_back(makeLine(std::string(key) + "=" + std::string(value), m_newLine));
        return;
    }

    const std::string_view asked = AskedName(key);
    std::size_t last = found->header;
    for (std::size_t i = found->header + 1, end = SectionEnd(*found); i < end; ++i) {
        Line& line = m_lines[i];
        if (line.kind == LineKind::Key && text::EqualsIgnoreAsciiCase(line.Name(), asked)) {
            const std::string_view current =
                text::TrimRight(CutAtNul(line.text.substr(line.valueStart)));
            if (current != value) {
                // The name, the "=" and the spacing around it keep their spelling. A value that
                // brings blanks of its own replaces that spacing instead: kept, it would grow by
                // the value's blanks at every save of the same value.
                std::size_t keep = line.valueStart;
                if (!value.empty() && text::IsBlank(value.front()))
                    keep = line.text.rfind('=', line.valueStart - 1) + 1;
                line = makeLine(std::string(line.text.substr(0, keep)) + std::string(value),
                                line.End());
            }
            return;
        }
        if (line.kind != LineKind::Blank)
            last = i;
    }
    // After the section's last line that is not blank, so its trailing comments stay with it
    // and the blank lines that part it from the next section stay in between.
    endLine(last);
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(last + 1),
                   makeLine(std::string(key) + "=" + std::string(value), m_newLine));
    // Only the headers below the new line move; the names and their order stay.
    const auto sectionIndex = static_cast<std::size_t>(found - m_sections.data());
    for (std::size_t i = sectionIndex + 1; i < m_sections.size(); ++i)
        ++m_sections[i].header;
}

void IniDocument::EraseSection(std::string_view section)
{
    const Section* found = FindSection(section);
    if (found == nullptr)
        return;
    const auto ordinal = static_cast<std::size_t>(found - m_sections.data());
    const std::size_t first = found->header;
    const std::size_t removed = SectionEnd(*found) - first;
    const IndexEntry erased{NameHash(m_lines[first].Name()), ordinal};
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(first),
                  m_lines.begin() + static_cast<std::ptrdiff_t>(first + removed));

    // The index follows without being rebuilt: the sections below move up one place, which
    // keeps the order of the entries.
    m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(ordinal));
    for (std::size_t i = ordinal; i < m_sections.size(); ++i)
        m_sections[i].header -= removed;
    m_sectionIndex.erase(std::lower_bound(m_sectionIndex.begin(), m_sectionIndex.end(), erased));
    for (IndexEntry& entry : m_sectionIndex) {
        if (entry.ordinal > ordinal)
            --entry.ordinal;
    }
}

std::string IniDocument::Text() const
{
    std::size_t size = 0;
    for (const Line& line : m_lines)
        size += line.text.size() + line.endLength;
    std::string result;
    result.reserve(size);
    // Lines that still lie next to each other in one buffer are copied as one piece, so an
    // edit costs a few copies instead of one per line.
    const char* runStart = nullptr;
    const char* runEnd = nullptr;
    for (const Line& line : m_lines) {
        if (line.text.data() != runEnd) {
            if (runStart != nullptr)
                result.append(runStart, static_cast<std::size_t>(runEnd - runStart));
            runStart = line.text.data();
        }
        runEnd = line.text.data() + line.text.size() + line.endLength;
    }
    if (runStart != nullptr)
        result.append(runStart, static_cast<std::size_t>(runEnd - runStart));
    return result;
}

void IniDocument::AdoptText(std::string text)
{
    m_content = std::move(text);
    // The text is the lines one after another, each followed by its line end, so each line's
    // place in it follows from the lengths alone; the offsets within a line stay as they are.
    const char* at = m_content.data();
    bool haveNewLine = false;
    for (Line& line : m_lines) {
        line.text = std::string_view(at, line.text.size());
        at += line.text.size() + line.endLength;
        if (!haveNewLine && line.endLength > 0) {
            m_newLine = line.End();
            haveNewLine = true;
        }
    }
    if (!haveNewLine)
        m_newLine = "\n";
    m_edits.clear();
}

} // namespace ini
