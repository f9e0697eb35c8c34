#include "common/ini/group_commit.h"

#include "common/ini/ini_document.h"
#include "common/ini/parse_cache.h"
#include "common/ini/write_error.h"
#include "common/ini/write_rules.h"
#include "common/platform/file_content.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ini {

namespace {

// One value handed to the writer.
struct Handover
{
    std::string section;
    std::string key;
    std::string value;
    // The file that the reads of this process took the document from.
    std::string path;
    // The document the value was set in, with its pieces right after; none when the value is
    // to be set on the file as the writer finds it. Only the bytes of the pieces are used on
    // the writer's thread: the document itself belongs to whoever took it from the cache.
    std::shared_ptr<IniDocument> document;
    std::vector<std::string_view> pieces;
    // The version of the file that the document showed before the edits that wait for the
    // writer.
    std::optional<platform::FileStamp> base;
};

struct LastWrite
{
    std::weak_ptr<IniDocument> document;
    platform::FileStamp written;
};

} // namespace

struct GroupCommit::State
{
    void Hand(Handover handover);
    void WriterLoop();
    void Commit(const std::vector<Handover>& batch);
    void CommitAfresh(const std::string& path, const std::vector<Handover>& batch);

    std::function<std::string()> locate;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Handover> waiting;
    bool committing = false;
    bool stopping = false;
    std::exception_ptr error;
    // The writer thread's own: what it wrote last, so that the next commit of the same
    // document finds the file unchanged by its stamp and does not read it.
    std::optional<LastWrite> last;
    // Started by the first value handed over: a scan that stamps nothing costs no thread.
    std::thread writer;
};

GroupCommit::GroupCommit(std::function<std::string()> locate) : m_state(std::make_unique<State>())
{
    m_state->locate = std::move(locate);
}

GroupCommit::~GroupCommit()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->changed.notify_all();
    if (m_state->writer.joinable())
        m_state->writer.join();
}

void GroupCommit::WriteString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view value)
{
    RefuseBreakingWrite(path, section, key, value);
    ThrowIfFailed();
    Handover handover;
    handover.section = section;
    handover.key = key;
    handover.value = value;
    handover.path = path;
    ParsedFile parsed = TakeParse(path);
    if (!parsed.ownWrite || !parsed.stamp || !WorthKeeping(*parsed.document)) {
        // Only a document that shows a file this process wrote lets the writer go on without
        // reading the file. This value goes onto the file as the writer reads it, and the
        // values after it go on from that commit. The parse is let go first, so that a large
        // file is not held twice.
        parsed = {};
        m_state->Hand(std::move(handover));
        Finish();
        return;
    }
    IniDocument& document = *parsed.document;
    const std::size_t edits = document.EditCount();
    document.SetValue(section, key, value);
    if (document.EditCount() != edits) {
        handover.document = parsed.document;
        handover.pieces = document.Pieces();
        handover.base = parsed.stamp;
        m_state->Hand(std::move(handover));
    }
    // With the value in it, so the next reads of this process see it before the disk has it.
    GiveBackParse(path, std::move(parsed));
    // Where a reader could find the file missing while it is replaced, the caller's next read
    // must not come while the writer is at work: one commit at a time, as without a writer.
    if (!platform::ReplacementIsOneStep())
        Finish();
}

void GroupCommit::ThrowIfFailed()
{
    const std::lock_guard lock(m_state->mutex);
    if (m_state->error)
        std::rethrow_exception(m_state->error);
}

void GroupCommit::WaitForRoom()
{
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait(lock,
                          [&] { return m_state->waiting.size() < kMostWaiting || m_state->error; });
    if (m_state->error)
        std::rethrow_exception(m_state->error);
}

void GroupCommit::Finish()
{
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait(lock, [&] { return m_state->waiting.empty() && !m_state->committing; });
    if (m_state->error)
        std::rethrow_exception(m_state->error);
}

void GroupCommit::State::Hand(Handover handover)
{
    {
        const std::lock_guard lock(mutex);
        waiting.push_back(std::move(handover));
        if (!writer.joinable())
            writer = std::thread([this] { WriterLoop(); });
    }
    changed.notify_all();
}

void GroupCommit::State::WriterLoop()
{
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [&] { return !waiting.empty() || stopping; });
        if (waiting.empty())
            return;
        std::vector<Handover> batch = std::move(waiting);
        waiting.clear();
        committing = true;
        lock.unlock();
        changed.notify_all(); // there is room again

        std::exception_ptr failed;
        try {
            Commit(batch);
        } catch (...) {
            failed = std::current_exception();
        }
        std::vector<Handover> dropped;
        if (failed) {
            // Nothing more is written once a commit failed: the caller ends at the error, as
            // it would have at a commit of its own.
            lock.lock();
            error = failed;
            dropped = std::move(waiting);
            waiting.clear();
            lock.unlock();
            dropped.insert(dropped.end(), std::make_move_iterator(batch.begin()),
                           std::make_move_iterator(batch.end()));
        }
        // Their values are in the documents that this process reads, and not on the disk.
        for (const Handover& handover : dropped) {
            if (handover.document)
                NoteGroupCommit(handover.document, std::nullopt);
        }
        batch.clear();
        dropped.clear();

        lock.lock();
        committing = false;
        changed.notify_all();
    }
}

void GroupCommit::State::Commit(const std::vector<Handover>& batch)
{
    const std::string path = locate();
    const std::shared_ptr<IniDocument>& document = batch.back().document;
    const bool oneDocument =
        document && std::all_of(batch.begin(), batch.end(), [&](const Handover& h) {
            return h.document == document && h.path == path;
        });
    if (oneDocument) {
        // The newest pieces hold every value of the batch, on top of the version the
        // document showed before them: that is either the one this writer wrote last or
        // the one the document came with.
        std::optional<platform::FileStamp> known = batch.front().base;
        if (last && last->document.lock() == document)
            known = last->written;
        if (known) {
            platform::FileStamp written;
            const platform::KnownReplace outcome = platform::ReplaceKnownFileContent(
                path, *known,
                [&] {
                    NoteGroupCommitWriting(document);
                    return platform::NewContent(batch.back().pieces);
                },
                &written);
            if (outcome == platform::KnownReplace::Failed)
                throw WriteError("Unable to write to " + path);
            if (outcome == platform::KnownReplace::Replaced) {
                last = LastWrite{document, written};
                NoteGroupCommit(document, written);
                return;
            }
        }
    }
    CommitAfresh(path, batch);
}

// The values go onto the file's content of this moment, under the lock, so the changes that
// another writer made since our read survive.
void GroupCommit::State::CommitAfresh(const std::string& path, const std::vector<Handover>& batch)
{
    std::shared_ptr<IniDocument> fresh;
    platform::FileStamp written;
    const bool replaced = platform::ReplaceFileContent(
        path,
        [&](std::string current) -> platform::NewContent {
            fresh = std::make_shared<IniDocument>(std::move(current));
            for (const Handover& handover : batch)
                fresh->SetValue(handover.section, handover.key, handover.value);
            if (!fresh->Changed())
                return std::nullopt;
            return fresh->Pieces();
        },
        &written);
    // The documents the values were set in no longer show the file.
    for (const Handover& handover : batch) {
        if (handover.document)
            NoteGroupCommit(handover.document, std::nullopt);
    }
    if (!replaced)
        throw WriteError("Unable to write to " + path);
    last.reset();
    // When it wrote nothing, the content it read is not known to be settled.
    if (written.inode != 0) {
        last = LastWrite{fresh, written};
        GiveBackParse(path, {fresh, written, true});
    }
}

} // namespace ini
