#include "common/platform/files.h"

#include "common/platform/posix/regular_file.h"
#include "common/platform/posix/unique_fd.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool IsDirectory(const char* path)
{
    struct stat info
    {
    };
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// "*" matches any run of characters, "?" exactly one; every other character, "[" included,
// stands for itself. The last "*" seen is the only backtracking point needed.
bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    size_t p = 0;
    size_t n = 0;
    size_t starAt = std::string_view::npos;
    size_t resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

class DirectoryStream
{
public:
    explicit DirectoryStream(const std::string& path) : m_dir(opendir(path.c_str())) {}
    ~DirectoryStream()
    {
        if (m_dir)
            closedir(m_dir);
    }
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;

    DIR* Get() const { return m_dir; }

private:
    DIR* m_dir;
};

// Answers whether the entry is a file that exists, judged as `stat` judges a plain name, so
// that a name found with and without wildcards gets the same answer: a symbolic link counts
// as what it points to, and a dangling one as nothing. Most file systems give the type in the
// entry itself; links and the others need a look, relative to the open folder.
bool IsExistingFile(DIR* dir, const dirent& entry)
{
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK)
        return entry.d_type != DT_DIR;
    struct stat info
    {
    };
    return fstatat(dirfd(dir), entry.d_name, &info, 0) == 0 && !S_ISDIR(info.st_mode);
}

// Searches the folder the way a directory search does: "." and ".." come first in any folder
// but the root, then the entries in the order the file system keeps them; only the first
// entry that matches counts. So "dir/*" finds "." and reports no file.
bool FirstMatchIsFile(const std::string& folder, std::string_view pattern)
{
    DirectoryStream dir(folder);
    if (!dir.Get())
        return false;
    const bool isRoot = folder.find_first_not_of('/') == std::string::npos;
    if (!isRoot && (WildcardMatch(pattern, ".") || WildcardMatch(pattern, "..")))
        return false;
    while (const dirent* entry = readdir(dir.Get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (WildcardMatch(pattern, name))
            return IsExistingFile(dir.Get(), *entry);
    }
    return false;
}

// A disk that fills up in the middle of a text leaves its first part in the file, without the
// line end, and the next text written there would be glued onto it. The part is cut off again,
// but only while the file still ends where our part ends: whatever another process appended
// after it stays.
void TakeBackPartialText(int fd, off_t start, off_t end)
{
    struct stat status
    {
    };
    if (start >= 0 && end > start && fstat(fd, &status) == 0 && status.st_size == end)
        (void)!ftruncate(fd, start);
}

} // namespace

bool DirectoryExists(const std::string& path)
{
    return !path.empty() && IsDirectory(path.c_str());
}

// Only the last component may hold wildcards. In a folder component "*" and "?" are taken as
// the plain characters they are on this system: a folder may really be named so, and where
// none is, the search finds nothing, as it would with wildcards there.
bool FileMatchExists(const std::string& pattern)
{
    if (pattern.empty())
        return false;
    const auto slash = pattern.rfind('/');
    const std::string_view last = slash == std::string::npos
                                      ? std::string_view(pattern)
                                      : std::string_view(pattern).substr(slash + 1);
    if (last.find_first_of("*?") == std::string_view::npos) {
        struct stat info
        {
        };
        return stat(pattern.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
    }
    if (slash == std::string::npos)
        return FirstMatchIsFile(".", last);
    return FirstMatchIsFile(slash == 0 ? "/" : pattern.substr(0, slash), last);
}

bool ForceDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    // Each prefix that ends before a "/" is a parent to make first; one that exists already
    // (as a directory or not) is left to the final test to judge.
    for (size_t end = path.find('/', 1); end != std::string::npos; end = path.find('/', end + 1))
        mkdir(path.substr(0, end).c_str(), 0777);
    mkdir(path.c_str(), 0777);
    return IsDirectory(path.c_str());
}

// Without O_NONBLOCK, opening a FIFO or a serial line could wait for its other end; whether
// what opened is fit for its use is judged by the operation that reads or writes it.
bool OpenOrCreateFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool AppendToFile(const std::string& path, std::string_view data)
{
    const UniqueFd file(OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT));
    if (!file)
        return false;
    // One write for the whole text where the system takes it, so that a second process
    // appending to the same file cannot put its text into the middle of ours.
    off_t start = -1;
    off_t end = -1;
    while (!data.empty()) {
        const ssize_t written = write(file.Get(), data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            TakeBackPartialText(file.Get(), start, end);
            return false;
        }
        // In append mode the offset is left at the end of what was just written.
        end = lseek(file.Get(), 0, SEEK_CUR);
        if (start < 0 && end >= 0)
            start = end - written;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace platform
