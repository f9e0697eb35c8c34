#include "common/ini/parse_cache.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace ini {

namespace {

// What the group commits on another thread have done with a document.
struct CommitNote
{
    std::weak_ptr<IniDocument> document;
    // The stamp of the file the last finished commit wrote.
    std::optional<platform::FileStamp> written;
    // Set when the last finished commit failed, or wrote what it read afresh: the document
    // then no longer shows the file.
    bool stale = false;
    // Set while a commit writes the document's pieces, under the folder's lock.
    bool writing = false;
};

struct ParseCache
{
    std::mutex mutex;
    std::string path;
    ParsedFile parsed;
    std::vector<CommitNote> notes;
    // Told each time a group commit's note comes.
    std::condition_variable noted;
};

ParseCache& TheCache()
{
    static ParseCache cache;
    return cache;
}

std::vector<CommitNote>::iterator FindNote(ParseCache& cache,
                                           const std::shared_ptr<IniDocument>& document)
{
    return std::find_if(cache.notes.begin(), cache.notes.end(),
                        [&](const CommitNote& n) { return n.document.lock() == document; });
}

// The cached parse when the file is the version it shows, with the stamp that says so.
bool ShowsTheFile(ParseCache& cache, const platform::FileStamp& now)
{
    ParsedFile& parsed = cache.parsed;
    if (parsed.stamp
        && (parsed.stamp->SameSettledVersion(now)
            || (parsed.ownWrite && parsed.stamp->SameFileAndTimes(now))))
        return true;
    // Either the file is still the version the document was taken at, or a group commit's:
    // the order in which the two reached the cache tells nothing.
    const auto note = FindNote(cache, parsed.document);
    if (note == cache.notes.end())
        return false;
    if (!note->written || !note->written->SameFileAndTimes(now))
        return false;
    parsed.stamp = *note->written;
    parsed.ownWrite = true;
    return true;
}

// Whether a group commit of this process is putting the cached document's file in place now.
bool CommitIsWriting(ParseCache& cache)
{
    const auto note = FindNote(cache, cache.parsed.document);
    return note != cache.notes.end() && note->writing;
}

} // namespace

ParsedFile TakeParse(const std::string& path, std::optional<platform::FileStamp> seen)
{
    ParseCache& cache = TheCache();
    std::unique_lock lock(cache.mutex);
    bool cached = false;
    for (;;) {
        cached = cache.parsed.document && cache.path == path;
        if (cached) {
            const auto note = FindNote(cache, cache.parsed.document);
            if (note != cache.notes.end() && note->stale) {
                // Its edits never reached the file, or the file has moved on without it.
                cache.notes.erase(note);
                cache.parsed = {};
                cached = false;
            }
        }
        if (!cached)
            break;
        // A stamp the caller took a moment ago serves as well as one taken now: the document
        // it matches showed the file at that moment, as it would have a moment later had the
        // file changed just after the stamp was taken. After a wait only a new one will do.
        const bool callers = seen.has_value();
        const std::optional<platform::FileStamp> now = callers ? seen : platform::StampFile(path);
        seen.reset();
        if (now && ShowsTheFile(cache, *now))
            return std::move(cache.parsed);
        // The caller's stamp may be older than a commit of this process that the cache shows
        // since; one taken now tells.
        if (callers)
            continue;
        // A commit of this process may have just put its file in place, or, where a
        // replacement is more than one step (Windows), the file may be missing or neither
        // version for a moment, and a read then would see an empty file. The commit's note
        // comes at once and says which version is there, without a read of the file.
        if (!CommitIsWriting(cache))
            break;
        cache.noted.wait(lock);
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

namespace {

// The note about `document`, made when missing; notes of documents that are gone are dropped.
CommitNote& NoteFor(ParseCache& cache, const std::shared_ptr<IniDocument>& document)
{
    std::erase_if(cache.notes, [](const CommitNote& note) { return note.document.expired(); });
    const auto note = FindNote(cache, document);
    if (note != cache.notes.end())
        return *note;
    return cache.notes.emplace_back(CommitNote{document, std::nullopt, false, false});
}

} // namespace

void NoteGroupCommit(const std::shared_ptr<IniDocument>& document,
                     std::optional<platform::FileStamp> written)
{
    ParseCache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    CommitNote& note = NoteFor(cache, document);
    note.written = written;
    note.stale = !written;
    note.writing = false;
    cache.noted.notify_all();
}

void NoteGroupCommitWriting(const std::shared_ptr<IniDocument>& document)
{
    ParseCache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    NoteFor(cache, document).writing = true;
}

} // namespace ini
