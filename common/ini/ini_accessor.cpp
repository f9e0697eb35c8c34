#include "common/ini/ini_accessor.h"

#include "common/ini/ini_document.h"
#include "common/ini/parse_cache.h"
#include "common/ini/write_error.h"
#include "common/ini/write_rules.h"
#include "common/platform/file_content.h"
#include "common/text/text.h"

#include <algorithm>
#include <stdexcept>
#include <variant>

namespace ini {

namespace {

struct SetOperation
{
    std::string section;
    std::string key;
    std::string value;
};

struct EraseOperation
{
    std::string section;
};

using Operation = std::variant<SetOperation, EraseOperation>;

// The rules of the reads, on the value found for a key (nothing when it is missing).
std::string_view StringValue(std::optional<std::string_view> value, std::string_view defaultValue)
{
    return value.value_or(defaultValue.substr(0, kMaxValueLength));
}

std::int32_t IntegerValue(std::optional<std::string_view> value, std::int32_t defaultValue)
{
    return value ? text::ReadInteger(*value, defaultValue) : defaultValue;
}

bool BoolValue(std::optional<std::string_view> value, bool defaultValue)
{
    return IntegerValue(value, defaultValue ? 1 : 0) != 0;
}

void Apply(IniDocument& document, const Operation& operation)
{
    if (const auto* set = std::get_if<SetOperation>(&operation))
        document.SetValue(set->section, set->key, set->value);
    else
        document.EraseSection(std::get<EraseOperation>(operation).section);
}

} // namespace

struct IniAccessor::State
{
    State(std::string filePath, const std::optional<platform::FileStamp>& seen)
        : path(std::move(filePath)), parsed(TakeParse(path, seen)),
          editsAtStart(parsed.document->EditCount())
    {
    }

    ~State()
    {
        if (!edited)
            GiveBackParse(path, std::move(parsed));
    }

    std::string path;
    ParsedFile parsed;
    // Set by the first write: the document then no longer shows the file's bytes alone.
    bool edited = false;
    std::vector<Operation> pending;
    // The document's edit count when it came: more since then means our writes changed it.
    std::size_t editsAtStart;
};

IniAccessor::IniAccessor(std::string path)
    : m_state(std::make_unique<State>(std::move(path), std::nullopt))
{
}

IniAccessor::IniAccessor(std::string path, const platform::FileStamp& seen)
    : m_state(std::make_unique<State>(std::move(path), seen))
{
}

IniAccessor::~IniAccessor() = default;

const std::string& IniAccessor::Path() const
{
    return m_state->path;
}

std::string IniAccessor::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const
{
    return std::string(
        StringValue(m_state->parsed.document->FindValue(section, key), defaultValue));
}

std::int32_t IniAccessor::ReadInteger(std::string_view section, std::string_view key,
                                      std::int32_t defaultValue) const
{
    return IntegerValue(m_state->parsed.document->FindValue(section, key), defaultValue);
}

bool IniAccessor::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    return BoolValue(m_state->parsed.document->FindValue(section, key), defaultValue);
}

SectionValues IniAccessor::ReadSection(std::string_view section,
                                       std::initializer_list<std::string_view> keys) const
{
    return ReadSection(section, std::span<const std::string_view>(keys.begin(), keys.size()));
}

SectionValues IniAccessor::ReadSection(std::string_view section,
                                       std::span<const std::string_view> keys) const
{
    SectionValues values;
    values.m_keys.assign(keys.begin(), keys.end());
    values.m_values.resize(keys.size());
    m_state->parsed.document->FindValues(section, values.m_keys, values.m_values);
    return values;
}

KeySet::KeySet(std::span<const std::string_view> keys)
    : m_keys(keys.begin(), keys.end()), m_asked(keys.size())
{
    std::transform(keys.begin(), keys.end(), m_asked.begin(), IniDocument::AskedName);
    m_distinct = IniDocument::AllDiffer(m_asked);
}

SectionValues IniAccessor::ReadSection(std::string_view section, const KeySet& keys) const
{
    SectionValues values;
    values.m_keys = keys.m_keys;
    values.m_values.resize(keys.m_keys.size());
    m_state->parsed.document->FindAskedValues(section, keys.m_asked, keys.m_distinct,
                                              values.m_values);
    return values;
}

std::optional<std::string_view> SectionValues::Value(std::string_view key) const
{
    // Found by the name as the caller spelled it when asking, not by the file's rules.
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key)
            return m_values[i];
    }
    throw std::logic_error("the key " + std::string(key) + " was not read with its section");
}

std::string SectionValues::ReadString(std::string_view key, std::string_view defaultValue) const
{
    return std::string(StringValue(Value(key), defaultValue));
}

std::int32_t SectionValues::ReadInteger(std::string_view key, std::int32_t defaultValue) const
{
    return IntegerValue(Value(key), defaultValue);
}

bool SectionValues::ReadBool(std::string_view key, bool defaultValue) const
{
    return BoolValue(Value(key), defaultValue);
}

std::string_view SectionValues::ReadStringAt(std::size_t index, std::string_view defaultValue) const
{
    return StringValue(m_values.at(index), defaultValue);
}

std::int32_t SectionValues::ReadIntegerAt(std::size_t index, std::int32_t defaultValue) const
{
    return IntegerValue(m_values.at(index), defaultValue);
}

bool SectionValues::ReadBoolAt(std::size_t index, bool defaultValue) const
{
    return BoolValue(m_values.at(index), defaultValue);
}

std::vector<std::string> IniAccessor::ReadSectionNames() const
{
    return ReadSectionList().listed;
}

SectionList IniAccessor::ReadSectionList() const
{
    return m_state->parsed.document->Sections(kSectionListBytes);
}

void IniAccessor::WriteString(std::string_view section, std::string_view key,
                              std::string_view value)
{
    RefuseBreakingWrite(m_state->path, section, key, value);
    SetOperation operation{std::string(section), std::string(key), std::string(value)};
    m_state->edited = true;
    Apply(*m_state->parsed.document, operation);
    m_state->pending.emplace_back(std::move(operation));
}

void IniAccessor::WriteInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void IniAccessor::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void IniAccessor::EraseSection(std::string_view section)
{
    EraseOperation operation{std::string(section)};
    m_state->edited = true;
    Apply(*m_state->parsed.document, operation);
    m_state->pending.emplace_back(std::move(operation));
}

bool IniAccessor::CommitOntoOwnWrite()
{
    State& state = *m_state;
    if (!state.parsed.ownWrite || !state.parsed.stamp || !WorthKeeping(*state.parsed.document))
        return false;
    IniDocument& document = *state.parsed.document;
    if (document.EditCount() == state.editsAtStart) {
        state.pending.clear();
        return true; // every write left the bytes as they were
    }
    platform::FileStamp written;
    const platform::KnownReplace outcome = platform::ReplaceKnownFileContent(
        state.path, *state.parsed.stamp, [&] { return platform::NewContent(document.Pieces()); },
        &written);
    if (outcome == platform::KnownReplace::NotThatFile)
        return false;
    if (outcome == platform::KnownReplace::Failed)
        throw WriteError("Unable to write to " + state.path);
    state.parsed.stamp = written;
    state.edited = false;
    state.editsAtStart = document.EditCount();
    state.pending.clear();
    return true;
}

void IniAccessor::Commit()
{
    State& state = *m_state;
    if (state.pending.empty())
        return;
    // The document shows the file this process wrote last: when the file under the lock is
    // still that one, our edits go on without reading or parsing it again.
    if (CommitOntoOwnWrite())
        return;
    // Our document goes before the file is read again: holding both would double the memory
    // that a large file takes.
    state.parsed = {};
    std::unique_ptr<IniDocument> latest;
    platform::FileStamp written;
    const bool replaced = platform::ReplaceFileContent(
        state.path,
        [&](std::string current) -> platform::NewContent {
            // The operations go onto the file's content of this moment, under the lock, so the
            // changes that another writer made since our read survive.
            latest = std::make_unique<IniDocument>(std::move(current));
            for (const Operation& operation : state.pending)
                Apply(*latest, operation);
            if (!latest->Changed())
                return std::nullopt;
            return latest->Pieces();
        },
        &written);
    if (!replaced) {
        // Reads through this accessor still see its writes, and a later commit may try again.
        latest.reset();
        state.parsed = TakeParse(state.path);
        for (const Operation& operation : state.pending)
            Apply(*state.parsed.document, operation);
        throw WriteError("Unable to write to " + state.path);
    }
    // The document now shows exactly what the file holds, so the next operation can start
    // from it instead of parsing the file again.
    // When it wrote nothing, the content it read is not known to be settled.
    const bool wrote = written.inode != 0;
    state.parsed.document = std::move(latest);
    state.parsed.stamp = wrote ? std::optional(written) : std::nullopt;
    state.parsed.ownWrite = wrote;
    state.editsAtStart = state.parsed.document->EditCount();
    state.edited = false;
    state.pending.clear();
}

} // namespace ini
