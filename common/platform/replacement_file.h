#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

/// A new file beside a target, for the content that is to replace the target in one step.
/// It is made exclusively, under the target's name with `infix` and random characters after
/// it, so that neither a file that happens to exist nor one planted under that name (a
/// symlink included) is ever written through. It takes the target's place only by Commit,
/// with its data on the disk first, so a crash leaves the old content or the new, never a
/// mix; otherwise it is removed when the object goes.
class ReplacementFile
{
public:
    /// `mode` holds the new file's permission bits where the system has them, before the
    /// process's mask takes its share.
    explicit ReplacementFile(const std::string& target, const char* infix = ".tmp-",
                             unsigned mode = 0666);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    /// False when no new file could be made beside the target.
    explicit operator bool() const { return m_stream != nullptr || m_sealed; }
    /// The open file, for a writer that takes a C stream. A failed write stays on it, and
    /// Commit then fails.
    std::FILE* Stream() const { return m_stream; }
    /// Appends `data`; false when not all of it could be written.
    bool Write(std::string_view data);
    /// Puts what was written on the disk and closes the file, so that a Commit after it takes
    /// no more than the rename. False when either fails.
    bool Seal();
    /// Seals the file unless that was done, and renames it over the target. False when any
    /// step fails; the target then stays as it was and the new file is gone.
    bool Commit();

private:
    std::string m_target;
    std::string m_path;
    std::FILE* m_stream = nullptr;
    bool m_sealed = false;
    bool m_committed = false;
};

} // namespace platform
