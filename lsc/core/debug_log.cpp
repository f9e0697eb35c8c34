#include "lsc/core/debug_log.h"

#include "common/platform/files.h"
#include "common/platform/local_time.h"
#include "lsc/core/store.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <string_view>
#include <thread>

namespace lsc {

namespace {

// A scan's lines wait for one append only while nothing can hold them up, so a few KiB
// at most; this bound keeps a long run of lines on one second from growing without end.
constexpr std::size_t kMaxWaitingBytes = 16 * 1024;

// How long the writer looks out for the next lines before it sleeps. A scan of quick profiles
// hands lines over every ten microseconds or so; a hand-over within this time costs no wake.
constexpr std::chrono::microseconds kLookOut{100};

// "date time<TAB>": the line's moment, read when the line is made.
std::string Stamp()
{
    const platform::LocalMoment now = platform::Now();
    return platform::FormatShortDate(now.date) + " " + now.longTime + "\t";
}

bool AppendLines(std::string_view lines)
{
    if (platform::AppendToFile(KnownDataFile(kProductName, kLogFileName), lines))
        return true;
    return platform::AppendToFile(LocateDataFileAgain(kProductName, kLogFileName).path, lines);
}

// A batch that the file does not take whole (a disk that is nearly full) is tried again line
// by line, as if each line had an append of its own. So which lines reach the file depends
// only on the room, never on how the writer happened to batch them.
void AppendBatch(std::string_view lines)
{
    // A single line that did not fit has nothing to split. The place has just been located
    // again, so the lines go there without another look.
    if (AppendLines(lines) || lines.find("\r\n") + 2 == lines.size())
        return;
    const std::string path = KnownDataFile(kProductName, kLogFileName);
    for (std::size_t start = 0, end; (end = lines.find("\r\n", start)) != std::string_view::npos;
         start = end + 2)
        platform::AppendToFile(path, lines.substr(start, end + 2 - start));
}

} // namespace

void AppendLogLine(const std::string& path, const std::string& text) noexcept
{
    try {
        // The file is created when missing and every line goes after its last byte, also
        // when another instance appends at the same time. It is closed again at once, so the
        // user can watch it grow and nothing holds it between lines. Anything but a regular
        // file in its place (a FIFO, say) takes no line and cannot hold up the scan.
        platform::AppendToFile(path, Stamp() + text + "\r\n");
    } catch (...) {
        // Even a failure to build the line (out of memory) only loses this line.
    }
}

void AppendToDebugLog(const std::string& text) noexcept
{
    try {
        AppendLines(Stamp() + text + "\r\n");
    } catch (...) {
        // As above: a line that cannot be built or written is lost, and nothing else.
    }
}

// The log's own thread, so that the scan never waits for the disk. Everything handed over
// while it appends goes out together in its next append.
//
// Waking a sleeping thread costs the waker a system call and, on a virtual machine, an
// interrupt to another processor: measured, that cost the scan nearly as much as the append
// it saved. So the writer is woken only when it sleeps, and it sleeps only after it has looked
// out for more lines for a moment, giving up the processor between looks, so that on one
// processor the scan goes on meanwhile. A scan of quick profiles thus hands its lines over
// without any wake, and a scan that waits on its probes pays one wake for each.
//
// The price of the thread: a line handed over is in the file a few microseconds later rather
// than when `Write` returns, so the "Load : " line of a profile reaches the file just after
// its probe has begun. A probe that hangs does not hold the writer up, so the line is there
// while it hangs. A process that crashes or is killed within those microseconds loses what was
// handed over and not yet appended, as it loses the lines that wait for `Write` meanwhile.
struct DebugLog::Writer
{
    Writer() : thread([this] { Run(); }) {}
    ~Writer()
    {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
            news.store(true, std::memory_order_release);
        }
        wake.notify_one();
        thread.join();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void Hand(std::string& lines);
    void Run() noexcept;
    void LookOut() const;

    std::mutex mutex;
    std::condition_variable wake;
    std::string handed;
    bool sleeping = false;
    bool stopping = false;
    // Set with `handed` or `stopping`, so the writer's look-out needs no lock.
    std::atomic<bool> news{false};
    // Last, so that everything it uses is made before it starts.
    std::thread thread;
};

void DebugLog::Writer::Hand(std::string& lines)
{
    bool wakeUp = false;
    {
        const std::lock_guard lock(mutex);
        // An empty hand-over takes the buffer itself, and gives back the one the writer is
        // done with, so a long scan makes no new ones.
        if (handed.empty())
            handed.swap(lines);
        else
            handed += lines;
        news.store(true, std::memory_order_release);
        wakeUp = sleeping;
    }
    lines.clear();
    if (wakeUp)
        wake.notify_one();
}

void DebugLog::Writer::Run() noexcept
{
    std::string batch;
    std::unique_lock lock(mutex);
    for (;;) {
        sleeping = true;
        wake.wait(lock, [&] { return !handed.empty() || stopping; });
        sleeping = false;
        // What was handed over before the end is written first.
        if (handed.empty())
            return;
        batch.swap(handed);
        news.store(false, std::memory_order_relaxed);
        lock.unlock();
        try {
            AppendBatch(batch);
        } catch (...) {
            // Lines that cannot be written are lost, and nothing else.
        }
        batch.clear();
        LookOut();
        lock.lock();
    }
}

void DebugLog::Writer::LookOut() const
{
    const auto until = std::chrono::steady_clock::now() + kLookOut;
    while (!news.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

DebugLog::DebugLog(bool enabled) : m_enabled(enabled)
{
    if (!m_enabled)
        return;
    try {
        m_writer = std::make_unique<Writer>();
    } catch (...) {
        // Without a thread of its own the log still works: the scan appends its lines itself.
    }
}

DebugLog::~DebugLog()
{
    Write();
    // Waits until the writer has appended every line handed to it.
    m_writer.reset();
}

void DebugLog::Add(std::initializer_list<std::string_view> parts) noexcept
{
    if (!m_enabled)
        return;
    try {
        // Lines of an earlier second go out first, so the file is never more than a moment
        // behind the scan, however long it runs without a step that writes them. Within a
        // second the date and time are the same for every line, so they are made once.
        const std::time_t second = std::time(nullptr);
        if (second != m_second || m_lines.size() >= kMaxWaitingBytes) {
            Write();
            m_stamp = Stamp();
            m_second = second;
        }
        m_lines += m_stamp;
        for (const std::string_view part : parts)
            m_lines += part;
        m_lines += "\r\n";
    } catch (...) {
        // A line that cannot be built is lost; the lines before it still go out.
    }
}

void DebugLog::Write() noexcept
{
    if (m_lines.empty())
        return;
    try {
        if (m_writer)
            m_writer->Hand(m_lines);
        else
            AppendBatch(m_lines);
    } catch (...) {
        // Lines that cannot be handed over or written are lost, and nothing else.
    }
    m_lines.clear();
}

} // namespace lsc
