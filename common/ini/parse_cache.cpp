#include "parse_cache.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace ini {

namespace {

// A group commit's outcome for a document that was not in the cache when it came.
struct CommitNote
{
    std::weak_ptr<IniDocument> document;
    std::optional<platform::FileStamp> written;
};

struct ParseCache
{
    std::mutex mutex;
    std::string path;
    ParsedFile parsed;
    std::vector<CommitNote> notes;
};

ParseCache& TheCache()
{
    static ParseCache cache;
    return cache;
}

// The note about the cached document, taken out of the list.
std::optional<CommitNote> TakeNote(ParseCache& cache)
{
    const auto note =
        std::find_if(cache.notes.begin(), cache.notes.end(), [&](const CommitNote& n) {
            return n.document.lock() == cache.parsed.document;
        });
    if (note == cache.notes.end())
        return std::nullopt;
    CommitNote taken = std::move(*note);
    cache.notes.erase(note);
    return taken;
}

} // namespace

ParsedFile TakeParse(const std::string& path)
{
    ParseCache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    bool cached = cache.parsed.document && cache.path == path;
    std::optional<CommitNote> note = cached ? TakeNote(cache) : std::nullopt;
    if (note && !note->written) {
        // Its edits never reached the file, or the file has moved on without it.
        cache.parsed = {};
        cached = false;
    }

    if (cached) {
        const std::optional<platform::FileStamp> now = platform::StampFile(path);
        if (now && cache.parsed.stamp
            && (cache.parsed.stamp->SameSettledVersion(*now)
                || (cache.parsed.ownWrite && cache.parsed.stamp->SameFileAndTimes(*now))))
            return std::move(cache.parsed);
        // Either the file is still the version the document was taken at, or the group
        // commit's: the order in which the two reached the cache tells nothing.
        if (now && note && note->written->SameFileAndTimes(*now)) {
            cache.parsed.stamp = note->written;
            cache.parsed.ownWrite = true;
            return std::move(cache.parsed);
        }
    }
    platform::FileStamp stamp;
    if (cached && platform::FileHasContent(path, cache.parsed.document->Pieces(), &stamp)) {
        ParsedFile parsed = std::move(cache.parsed);
        parsed.stamp = stamp;
        parsed.ownWrite = false;
        return parsed;
    }

    // The old parse goes before the file is read: holding both would double the memory that
    // a large file takes.
    cache.parsed = {};
    std::optional<std::string> content = platform::ReadFileContent(path, &stamp);
    if (!content)
        return {std::make_shared<IniDocument>(std::string()), std::nullopt};
    return {std::make_shared<IniDocument>(std::move(*content)), stamp};
}

void GiveBackParse(const std::string& path, ParsedFile parsed)
{
    ParseCache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    cache.path = path;
    cache.parsed = std::move(parsed);
}

void NoteGroupCommit(const std::shared_ptr<IniDocument>& document,
                     std::optional<platform::FileStamp> written)
{
    ParseCache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    std::erase_if(cache.notes, [&](const CommitNote& note) {
        const std::shared_ptr<IniDocument> noted = note.document.lock();
        return !noted || noted == document;
    });
    cache.notes.push_back({document, written});
}

} // namespace ini
