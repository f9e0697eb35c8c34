#pragma once

#include "common/ini/group_commit.h"

#include <string>

namespace lsc {

/// The stamps of one scan, written while the scan goes on: each is seen at once by the reads
/// of this process, and a thread of its own commits every stamp that waits at that moment in
/// one atomic, durable commit under the lock, of `LastRunDate` of those profiles alone. The
/// next launch waits for no disk. A crash can lose the stamps whose commit was still pending,
/// those waiting and those being written (a commit of each stamp at once could lose the newest
/// one), so those profiles run once more at the next scan.
class StampWriter
{
public:
    StampWriter();

    /// Stamps `LastRunDate` of the profile `name` with `date`, unless `loaded`, the date the
    /// scan read for it, is that date already: such a stamp changes nothing, so it reads,
    /// commits and waits for nothing. Throws `ini::WriteError` as `ThrowIfFailed`, and for a
    /// name that cannot be written.
    void Stamp(const std::string& name, const std::string& loaded, const std::string& date);
    /// Throws the "Unable to write to …" error of a commit that failed, if one did.
    void ThrowIfFailed();
    /// Called before each launch: waits while `ini::GroupCommit::kMostWaiting` stamps wait
    /// for their commit, then throws as `ThrowIfFailed`. So a failed commit leaves unstamped
    /// the launches of its own stamps and those made while it was written, at most twice
    /// that many, and no launch follows once the failure is known.
    void WaitForRoom();
    /// Waits until every stamp is on the disk; throws as `ThrowIfFailed`.
    void Finish();

private:
    ini::GroupCommit m_commits;
};

} // namespace lsc
