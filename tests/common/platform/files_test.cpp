/*
 * Checks the file helpers against a real folder tree that the fixture builds anew for every test.
 * The existence tests run a table of names, wildcards and links through both predicates, so each
 * row also says what the other one must answer. The creating helpers are checked by their return
 * value and by what is on disk afterwards. Refused writes need a forked child without the
 * capabilities that let root pass over file modes, and its answer comes back as an exit status.
 */
#include "common/platform/files.h"
#include "tests/support/temp_world.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::DirectoryExists;
using platform::FileMatchExists;
using platform::ForceDirectories;
using platform::OpenOrCreateFile;
using testsupport::TempDir;

void Touch(const std::string& path)
{
    testsupport::WriteWholeFile(path, "x");
}

// The tree holds names that are hard for a wildcard search: brackets, a folder with a real star in
// its name, a folder with nothing but a matching folder in it, and links to a folder, to a file
// and to nothing.
class FileTests : public ::testing::Test
{
protected:
    FileTests()
    {
        namespace fs = std::filesystem;
        fs::create_directories(m_dir / "dir");
        Touch(m_dir / "dir/inner.txt");
        Touch(m_dir / "file.txt");
        Touch(m_dir / "f1le");
        Touch(m_dir / "a[1].txt");
        Touch(m_dir / "b1.txt");
        fs::create_directories(m_dir / "only/sub.d");
        fs::create_directories(m_dir / "w*ld");
        Touch(m_dir / "w*ld/x.txt");
        fs::create_symlink(m_dir / "dir", m_dir / "link_to_dir");
        fs::create_symlink(m_dir / "file.txt", m_dir / "link_to_file");
        // A symbolic link can be made without its target, so this one dangles from the start.
        fs::create_symlink(m_dir / "nowhere", m_dir / "dangling");
    }

    TempDir m_dir;
};

TEST_F(FileTests, DirectoryAndFileTestsSeeWhatADirectorySearchSees)
{
    const struct
    {
        const char* name;
        const char* path;
        bool directory;
        bool file;
    } cases[] = {
        {"folder", "dir", true, false},
        {"folder with trailing slash", "dir/", true, false},
        {"file", "file.txt", false, true},
        {"file with trailing slash", "file.txt/", false, false},
        {"missing", "nope", false, false},
        {"star", "*.txt", false, true},
        {"star matching an empty run", "file.txt*", false, true},
        {"question mark", "f?le", false, true},
        {"question mark is exactly one character", "f??le", false, false},
        {"first match is a folder", "di?", false, false},
        {"star in a folder finds \".\" first", "dir/*", false, false},
        {"question mark in a folder finds \".\" first", "dir/?", false, false},
        {"star with extension in a folder", "dir/*.txt", false, true},
        {"folder holding only a matching folder", "only/*.d", false, false},
        {"bracket is an ordinary character", "a[1].txt", false, true},
        {"bracket beside a wildcard", "a[1]*", false, true},
        {"bracket is no character class", "b[12].txt", false, false},
        {"wildcard in a folder name is that name", "w*ld/x.txt", false, true},
        {"wildcards after a folder named with one", "w*ld/*.txt", false, true},
        {"wildcard folder that does not exist", "d*r/inner.txt", false, false},
        {"link to a folder", "link_to_dir", true, false},
        {"link to a file", "link_to_file", false, true},
        {"link to a file by wildcard", "link_to_f*", false, true},
        {"dangling link", "dangling", false, false},
        {"dangling link by wildcard", "dang*", false, false},
    };
    for (const auto& c : cases) {
        const std::string path = m_dir / c.path;
        EXPECT_EQ(DirectoryExists(path), c.directory) << c.name << ": " << path;
        EXPECT_EQ(FileMatchExists(path), c.file) << c.name << ": " << path;
    }
    EXPECT_FALSE(DirectoryExists(""));
    EXPECT_FALSE(FileMatchExists(""));
}

TEST_F(FileTests, NamesWithoutAFolderAreSearchedInTheCurrentFolder)
{
    // The current folder belongs to the whole process. The answers are stored and the old folder
    // is restored before anything is checked, so m_dir is not removed while the process stands in
    // it.
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.Path());
    const bool star = FileMatchExists("*.txt");
    const bool plain = FileMatchExists("f1le");
    const bool folderOnly = FileMatchExists("di?");
    std::filesystem::current_path(here);
    EXPECT_TRUE(star);
    EXPECT_TRUE(plain);
    EXPECT_FALSE(folderOnly);
}

TEST_F(FileTests, ForceDirectoriesMakesEveryMissingParent)
{
    EXPECT_TRUE(ForceDirectories(m_dir / "a/b/c"));
    EXPECT_TRUE(DirectoryExists(m_dir / "a/b/c"));
    EXPECT_TRUE(ForceDirectories(m_dir / "a/b/c")) << "an existing folder is success";
    // Doubled and trailing slashes make no empty parts: the result is x/y.
    EXPECT_TRUE(ForceDirectories(m_dir / "x//y/"));
    EXPECT_TRUE(DirectoryExists(m_dir / "x/y"));
    EXPECT_FALSE(ForceDirectories(m_dir / "file.txt/sub")) << "a file stands in the way";
    // Something that exists at the path is success only if it is a folder.
    EXPECT_FALSE(ForceDirectories(m_dir / "file.txt"));
    EXPECT_FALSE(ForceDirectories(""));
}

TEST_F(FileTests, OpenOrCreateFileCreatesEmptyAndKeepsExisting)
{
    const std::string fresh = m_dir / "fresh.ini";
    // Fixes the umask, so the expected mode does not depend on who runs the test: 0666 without the
    // bits of 022 is 0644. umask returns the old value, which is put back straight after the call.
    const mode_t mask = umask(022);
    EXPECT_TRUE(OpenOrCreateFile(fresh));
    umask(mask);
    struct stat info
    {
    };
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u) << "0666 less the umask";

    testsupport::WriteWholeFile(fresh, "[settings]\n");
    // Opening an existing file must not truncate it, so the text written above has to survive.
    EXPECT_TRUE(OpenOrCreateFile(fresh));
    EXPECT_EQ(testsupport::ReadWholeFile(fresh), "[settings]\n");

    EXPECT_FALSE(OpenOrCreateFile(m_dir / "dir")) << "a folder cannot be opened for writing";
    EXPECT_FALSE(OpenOrCreateFile(m_dir / "missing/file.ini"));
    EXPECT_FALSE(OpenOrCreateFile(""));
}

// Runs `test` in a child process that obeys file permissions even when we run as root.
std::optional<bool> WithoutPermissionOverride(bool (*test)(const std::string&),
                                              const std::string& path)
{
    // The capabilities are dropped in a child, so the test process keeps its own for the tests
    // that follow.
    const pid_t child = fork();
    if (child == 0) {
        // Process id 0 means the caller. Version 3 of the interface splits the capability sets
        // over two 32-bit elements, hence the array of two.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) != 0)
            _exit(3);
        // CAP_DAC_OVERRIDE is bit 1 and CAP_DAC_READ_SEARCH bit 2, so both lie in the first
        // element and the mask clears the value 6. Giving up effective capabilities needs no
        // privilege, so this also works for an ordinary user.
        data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        if (syscall(SYS_capset, &header, data) != 0)
            _exit(3);
        // The status carries the answer: 1 for true, 0 for false, and 3 above for capabilities
        // that could not be changed. _exit leaves without running exit handlers or flushing
        // buffers copied from the parent.
        _exit(test(path) ? 1 : 0);
    }
    int status = 0;
    // A failed fork is tested first, because waitpid with -1 would wait for any child. A child
    // ended by a signal or with status 3 gives no answer, which is kept apart from the answer
    // false.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)
        || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 1;
}

TEST_F(FileTests, OpenOrCreateFileFailsWhereWritingIsRefused)
{
    const std::string readOnlyFile = m_dir / "read-only.ini";
    Touch(readOnlyFile);
    ASSERT_EQ(chmod(readOnlyFile.c_str(), 0444), 0);
    std::filesystem::create_directories(m_dir / "locked");
    ASSERT_EQ(chmod((m_dir / "locked").c_str(), 0555), 0);

    // Covers both refusals: an existing file without a write bit, and a new file in a folder where
    // no entry can be added.
    for (const std::string& path : {readOnlyFile, m_dir / "locked/new.ini"}) {
        const auto opened = WithoutPermissionOverride(&OpenOrCreateFile, path);
        if (!opened)
            GTEST_SKIP() << "cannot drop the right to override file permissions";
        EXPECT_FALSE(*opened) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir / "locked/new.ini"));
}

} // namespace
