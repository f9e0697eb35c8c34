#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ini {

/// Writes values into an INI file from a thread of its own, so that the caller goes on while
/// the disk takes them. Every value handed over is seen at once by the reads of this process;
/// the writer commits all values that wait at that moment in one commit, with the same
/// guarantees as `IniAccessor::Commit`: one atomic, durable replacement under the folder's
/// lock, and only these keys written, replayed onto the file read again under the lock when
/// someone else changed it. The price is that a crash loses the values whose commit was
/// still pending, where a commit of each at once would lose the newest one at most.
class GroupCommit
{
public:
    /// `locate` names the file each commit writes and runs on the writer's thread; it throws
    /// `WriteError` when there is none.
    explicit GroupCommit(std::function<std::string()> locate);
    /// Waits until every value handed over is committed, or a commit failed.
    ~GroupCommit();
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    /// Sets `key` of `section` to `value` in the file that the reads of this process take at
    /// `path` and hands it to the writer. When that file is not the one this process wrote
    /// last, the value is committed before this returns instead (the next ones then go on
    /// from that commit). Throws `WriteError` for a name or value that would break the file,
    /// and the error of an earlier commit, after which nothing more is written.
    void WriteString(const std::string& path, std::string_view section, std::string_view key,
                     std::string_view value);
    /// Throws the error of a failed commit, if any.
    void ThrowIfFailed();
    /// Waits while `kMostWaiting` values wait for the writer, then throws as `ThrowIfFailed`.
    /// A caller that calls it before each step whose value it will hand over is held up after
    /// a bounded number of steps when a commit hangs (a lock held elsewhere, a slow disk), so
    /// a failure leaves at most that many steps and those of the commit in flight without
    /// their values.
    void WaitForRoom();

    static constexpr std::size_t kMostWaiting = 256;
    /// Waits until every value handed over is on the disk; throws as `ThrowIfFailed`.
    void Finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace ini
