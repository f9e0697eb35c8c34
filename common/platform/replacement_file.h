#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// A new file beside a target, for the content that is to replace the target in one step.
/// It is made exclusively, under a hidden name made of the target's name, `infix` and random
/// characters ("<folder>/.<name><infix>xxxxxxxx"), so that neither a file that happens to
/// exist nor one planted under that name (a symlink included) is ever written through. It
/// takes the target's place only by Commit, with its data on the disk first, so a crash
/// leaves the old content or the new, never a mix; otherwise it is removed when the object
/// goes.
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
    explicit operator bool() const { return m_stream != nullptr; }
    /// The open file, for a writer that takes a C stream. A failed write stays on it, and
    /// Seal and Commit then fail.
    std::FILE* Stream() const { return m_stream; }
    /// The system's descriptor of the open file (POSIX only: Windows closes it to rename it),
    /// for what is set on the file itself: its owner and mode before the content, its stamp
    /// after the Commit. It stays open until the object goes.
    int Descriptor() const;
    /// Appends `data`; false when not all of it could be written.
    bool Write(std::string_view data);
    /// Appends the pieces one after another, in as few calls as the system allows.
    bool Write(const std::vector<std::string_view>& pieces);
    /// Puts what was written on the disk: its data and size, which are what a reader after
    /// the rename needs, not its times. False when that fails.
    bool Seal();
    /// Seals the file unless that was done, and renames it over the target. False when any
    /// step fails; the target then stays as it was and the new file is gone.
    bool Commit();

private:
    /// A hidden name beside `target` that no other writer picks.
    static std::string TemporaryName(const std::string& target, const char* infix);

    std::string m_target;
    std::string m_path;
    std::FILE* m_stream = nullptr;
    bool m_sealed = false;
    bool m_committed = false;
};

} // namespace platform
