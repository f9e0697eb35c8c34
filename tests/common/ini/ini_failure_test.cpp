/*
 * Runs the INI accessor against bad input and failing surroundings: junk bytes, huge lines,
 * missing or forbidden paths, a full disk, killed, competing and frozen writers. The common
 * pattern is to write through an accessor, commit, and then look at the file's bytes and at the
 * names left in its folder, so that both lost content and leftover helper files are noticed. Where
 * a write must be refused, the old content has to remain and the error has to name the path. Tests
 * that need another process fork one or run the helper program, and those that need special rights
 * skip themselves when they lack them.
 */
#include "common/ini/ini_accessor.h"
#include "common/ini/write_error.h"
#include "tests/support/stopped_lock_holder.h"
#include "tests/support/temp_world.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::ReadWholeFile;
using testsupport::TempDir;
using testsupport::WriteWholeFile;

// Returns a set because a directory is listed in no particular order. The tests compare it whole,
// so a temporary or lock file left behind fails them.
std::set<std::string> NamesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// What a run of the helper program gave: its standard output, and its exit code or -1 when it did
// not exit by itself. Standard error is not captured.
struct ToolResult
{
    int exitCode = -1;
    std::string output;
};

// Runs the helper program with the rights to override file permissions dropped, as a user
// without root would run it; nothing when this process cannot do that.
std::optional<ToolResult> RunToolWithoutOverride(const std::vector<std::string>& toolArguments)
{
    std::vector<std::string> arguments;
    if (testsupport::BypassesFilePermissions()) {
        if (!std::filesystem::exists("/usr/bin/setpriv"))
            return std::nullopt;
        // A program that root executes gets its capabilities from the bounding set, so what is
        // dropped there is missing in the helper program. The closing "--" ends the options of
        // setpriv, and the program's path and arguments follow it.
        arguments = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
    }
    arguments.push_back(INI_TOOL_PATH);
    arguments.insert(arguments.end(), toolArguments.begin(), toolArguments.end());

    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // The pointers lead into `arguments`, which must stay unchanged until execv has replaced
        // the process. execv finds the end of the list by the null pointer.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv failed. _exit skips the exit handlers and the buffered output
        // that the child copied from the test process.
        _exit(127);
    }
    // The parent's own write end has to go first, or the read loop below would never see the end
    // of the output.
    close(pipeFds[1]);
    ToolResult result;
    char buffer[4096];
    ssize_t got = 0;
    // The pipe is drained before the wait, because a child that fills the pipe blocks until
    // somebody reads and would then never exit.
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Content that is no INI text at all must neither break the reader nor be altered by a write,
// which may only append to it.
TEST(IniBadInput, BinaryJunkReadsAndSurvivesAWrite)
{
    TempDir dir;
    const std::string path = dir / "test.ini";
    // A fixed seed makes the same junk on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string junk(256 * 1024, '\0');
    for (char& c : junk)
        c = static_cast<char>(random());
    WriteWholeFile(path, junk);

    ini::IniAccessor accessor(path);
    accessor.ReadSectionNames();
    EXPECT_EQ(accessor.ReadString("settings", "HostName", "none"), "none");
    accessor.WriteString("new-section", "k", "v");
    accessor.Commit();

    const std::string after = ReadWholeFile(path);
    EXPECT_TRUE(after.starts_with(junk));
    // The new header and key take 18 bytes with one-byte line ends, and 19 if the last junk line
    // must be ended first, so a limit of 20 leaves no room for anything else.
    EXPECT_LE(after.size(), junk.size() + 20);
    EXPECT_EQ(ini::IniAccessor(path).ReadString("new-section", "k", ""), "v");
}

// A read cuts the value at kMaxValueLength, but that limit must not reach the file: an edit in
// another section has to write the long line back in full.
TEST(IniBadInput, HundredMegabyteLineIsReadAndKept)
{
    TempDir dir;
    const std::string path = dir / "test.ini";
    const std::string big(100 * 1024 * 1024, 'z');
    WriteWholeFile(path, "[a]\nx=1\n[b]\nbig=" + big + "\nafter=2\n");

    ini::IniAccessor accessor(path);
    EXPECT_EQ(accessor.ReadString("b", "big", ""), std::string(ini::kMaxValueLength, 'z'));
    EXPECT_EQ(accessor.ReadString("b", "after", ""), "2");
    accessor.WriteString("a", "y", "2");
    accessor.Commit();
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both texts of over 100 MB on a
    // failure.
    EXPECT_TRUE(ReadWholeFile(path) == "[a]\nx=1\ny=2\n[b]\nbig=" + big + "\nafter=2\n");
}

TEST(IniBadInput, MissingFileReadsEmptyAndIsCreatedByAWrite)
{
    TempDir dir;
    const std::string path = dir / "test.ini";
    {
        ini::IniAccessor accessor(path);
        EXPECT_EQ(accessor.ReadString("s", "k", "d"), "d");
        EXPECT_TRUE(accessor.ReadSectionNames().empty());
        // Erasing a section that does not exist changes nothing, so the commit after it must not
        // create an empty file.
        accessor.EraseSection("s");
        accessor.Commit();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    ini::IniAccessor accessor(path);
    accessor.WriteString("s", "k", "v");
    accessor.Commit();
    EXPECT_EQ(ReadWholeFile(path), "[s]\nk=v\n");
}

TEST(IniBadInput, UnusablePathsReadEmptyAndRefuseWrites)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.ini");
    WriteWholeFile(dir / "file", "[s]\nk=v\n");
    // In order: no path, a folder, a file in a missing folder, a file below something that is
    // itself a file, and a FIFO.
    const std::string paths[] = {"", dir / "folder.ini", dir / "missing/test.ini",
                                 dir / "file/test.ini", dir / "fifo.ini"};
    // Opening a FIFO for reading normally blocks until a writer comes, so the accessor must notice
    // that this is no regular file; otherwise the test would hang instead of failing.
    mkfifo((dir / "fifo.ini").c_str(), 0644);
    for (const std::string& path : paths) {
        ini::IniAccessor accessor(path);
        EXPECT_EQ(accessor.ReadString("s", "k", "d"), "d") << path;
        EXPECT_TRUE(accessor.ReadSectionNames().empty()) << path;
        accessor.Commit(); // nothing pending: nothing to refuse
        accessor.WriteString("s", "k", "v");
        try {
            accessor.Commit();
            ADD_FAILURE() << path << ": commit did not fail";
        } catch (const ini::WriteError& error) {
            EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.ini"));
    // Refused commits must leave nothing behind, neither in the folder that has the INI file's
    // name nor beside it.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder.ini"));
    EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"file", "fifo.ini", "folder.ini"}));
}

// Covers three kinds of refusal: a file that cannot be read, a file that cannot be written, and a
// writable file in a folder where no new file can be made. The accesses go through the helper
// program because root would override all three.
TEST(IniBadInput, PermissionsAreRespected)
{
    TempDir dir;
    const std::string unreadable = dir / "unreadable.ini";
    const std::string readOnly = dir / "read-only.ini";
    const std::string inLockedFolder = dir / "locked/test.ini";
    std::filesystem::create_directory(dir / "locked");
    for (const std::string& path : {unreadable, readOnly, inLockedFolder})
        WriteWholeFile(path, "[s]\nk=old\n");
    std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    // Read and execute rights let the file in the folder be found and opened, but nothing can be
    // created or renamed there.
    std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read
                                                     | std::filesystem::perms::owner_exec);

    const auto read = RunToolWithoutOverride({"read", unreadable, "s", "k"});
    if (!read)
        GTEST_SKIP() << "cannot drop the right to override file permissions (no setpriv)";
    // A file that may not be read counts as one without keys: the tool succeeds and prints its
    // default.
    EXPECT_EQ(read->exitCode, 0);
    EXPECT_EQ(read->output, "<default>");
    EXPECT_EQ(RunToolWithoutOverride({"read", readOnly, "s", "k"})->output, "old");

    // Replacing a file by a rename needs write permission on the folder only. That the read-only
    // file is refused too shows that its own mode is respected.
    for (const std::string& path : {unreadable, readOnly, inLockedFolder}) {
        const auto write = RunToolWithoutOverride({"write", path, "s", "k", "new"});
        EXPECT_EQ(write->exitCode, 3) << path;
        EXPECT_EQ(write->output, "Unable to write to " + path);
    }
    // Read back with the rights given back, as a test run by an ordinary user needs them.
    std::filesystem::permissions(unreadable, std::filesystem::perms::owner_read);
    for (const std::string& path : {unreadable, readOnly, inLockedFolder})
        EXPECT_EQ(ReadWholeFile(path), "[s]\nk=old\n") << path;
    EXPECT_EQ(NamesIn(dir / "locked"), std::set<std::string>{"test.ini"});
    EXPECT_EQ(NamesIn(dir.Path()),
              (std::set<std::string>{"locked", "read-only.ini", "unreadable.ini"}));
}

// A file shared through its group, in a folder that both may write: root's rewrite keeps its
// owner and group; an ordinary user's makes the user its owner, as only root can give a file
// away, yet keeps the group and the mode, so the others of the group can still use it.
TEST(IniFailure, AnotherUsersRewriteKeepsTheGroupAndTheMode)
{
    if (!testsupport::BypassesFilePermissions() || !std::filesystem::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "only root can make a file of another owner and run the writer as a "
                        "member of its group (with setpriv)";
    TempDir dir;
    constexpr gid_t kSharedGroup = 4242;
    const std::string shared = dir / "shared";
    std::filesystem::create_directory(shared);
    // The other user has to pass through the outer folder to reach the shared one, and needs write
    // permission in the shared one to put a replacement there.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms(0755));
    std::filesystem::permissions(shared, std::filesystem::perms(0777));
    const std::string path = shared + "/test.ini";
    WriteWholeFile(path, "[a]\nx=1\n");
    ASSERT_EQ(chown(path.c_str(), 0, kSharedGroup), 0);
    // Set explicitly, because the umask may have removed the group's write permission when the
    // file was created.
    std::filesystem::permissions(path, std::filesystem::perms(0664));

    // The user's primary group is 65534 and the shared group only a supplementary one. A new file
    // would normally get the primary group, so the check of the group below passes only if the
    // writer sets it on the replacement.
    const std::string command =
        "/usr/bin/setpriv --reuid=65534 --regid=65534 --groups=" + std::to_string(kSharedGroup)
        + " -- " + INI_TOOL_PATH + " write '" + path + "' a x 2";
    ASSERT_EQ(std::system(command.c_str()), 0);

    EXPECT_EQ(ReadWholeFile(path), "[a]\nx=2\n");
    struct stat info
    {
    };
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534U);
    EXPECT_EQ(info.st_gid, kSharedGroup);
    // The mask removes the file type bits and keeps the permissions with the set-id and sticky
    // bits.
    EXPECT_EQ(info.st_mode & 07777, 0664U);
}

// A commit that runs out of space must fail as a whole: the old file stays as it was and the
// partly written replacement disappears.
TEST(IniFailure, FullDiskKeepsTheOldFile)
{
    TempDir dir;
    const std::string small = dir / "small";
    std::filesystem::create_directory(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    // Declared after `dir`, so it is destroyed first and the file system is detached before the
    // temporary folder is removed. MNT_DETACH works even if something still holds the mount busy.
    struct Unmount
    {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{small};

    const std::string path = small + "/test.ini";
    WriteWholeFile(path, "[a]\nx=1\n");
    const int filler = open((small + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'f');
    // Writes until the disk refuses more. At most 16 blocks of 4096 bytes fit into 64k, so this
    // ends quickly, and the 16 KiB value below then finds no room.
    while (write(filler, block.data(), block.size()) > 0) {
    }
    close(filler);

    ini::IniAccessor accessor(path);
    accessor.WriteString("a", "big", std::string(16 * 1024, 'b'));
    try {
        accessor.Commit();
        ADD_FAILURE() << "commit on a full disk did not fail";
    } catch (const ini::WriteError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
    }
    EXPECT_EQ(ReadWholeFile(path), "[a]\nx=1\n");
    EXPECT_EQ(NamesIn(small), (std::set<std::string>{"filler", "test.ini"}));
}

// The body of the writer process, which runs until it is killed. It alternates two values so that
// commits keep changing the file, and starts with `second`, as the file first holds the other one.
// An exception ends it with _exit(1), which the parent can tell from a death by signal.
[[noreturn]] void CommitForever(const std::string& path, const std::string& first,
                                const std::string& second)
{
    try {
        for (bool flip = false;; flip = !flip) {
            ini::IniAccessor accessor(path);
            accessor.WriteString("s", "k", flip ? first : second);
            accessor.Commit();
        }
    } catch (...) {
        _exit(1);
    }
}

// Kills a writer at random moments and checks that the file always holds one of the two complete
// contents, never a mixture or a part.
TEST(IniFailure, KilledWriterLeavesOldOrNewContent)
{
    TempDir dir;
    const std::string path = dir / "test.ini";
    // Values of 1 MiB make a commit take long enough for a random kill to have a chance of landing
    // in the middle of it.
    const std::string valueA(1024 * 1024, 'a');
    const std::string valueB(1024 * 1024, 'b');
    const std::string contentA = "[s]\nk=" + valueA + "\n";
    const std::string contentB = "[s]\nk=" + valueB + "\n";
    WriteWholeFile(path, contentA);

    std::mt19937 random(11);
    std::uniform_int_distribution<int> delayMicroseconds(0, 40000);
    int changes = 0;
    std::string last = contentA;
    for (int round = 0; round < 40; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            CommitForever(path, valueA, valueB);
        // Every other round lets one commit through first, so the writer is also killed in
        // later commits however slow a build or a loaded machine makes it.
        if (round % 2 == 1) {
            // The deadline keeps a writer that makes no progress from hanging the test.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (ReadWholeFile(path) == last && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // If the child had exited by itself, its commit threw an exception, and the round would
        // prove nothing about being killed.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own in round " << round;

        const std::string now = ReadWholeFile(path);
        ASSERT_TRUE(now == contentA || now == contentB) << "torn file in round " << round;
        // The comparison adds 1 when this round left other content than the round before. The file
        // is not reset between rounds, so `last` is also what the next writer starts from.
        changes += now != last;
        last = now;
    }
    // Without at least one change, the checks above would pass even if every writer died before
    // its first commit.
    EXPECT_GT(changes, 0) << "the writer never got a commit through";

    // What a killed writer left behind is cleared by the next one.
    ini::IniAccessor next(path);
    next.WriteString("s", "after", "1");
    next.Commit();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"test.ini"});
}

// Both processes add their own keys to the same section. Each commit rewrites the file, so it must
// take in what the other process committed meanwhile, or those keys would vanish.
TEST(IniFailure, TwoProcessesWritingAtOnceLoseNothing)
{
    TempDir dir;
    const std::string path = dir / "test.ini";
    WriteWholeFile(path, "[shared]\n");
    constexpr int kKeysEach = 200;
    std::vector<pid_t> children;
    for (int process = 0; process < 2; ++process) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                for (int i = 0; i < kKeysEach; ++i) {
                    // A new accessor for every key makes 200 separate commits in each process,
                    // which gives the two many chances to collide.
                    ini::IniAccessor accessor(path);
                    accessor.WriteInteger(
                        "shared", "p" + std::to_string(process) + "k" + std::to_string(i), i);
                    accessor.Commit();
                }
            } catch (...) {
                _exit(1);
            }
            // The child must not return into the test runner, or it would go on with the remaining
            // tests as a second copy.
            _exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const ini::IniAccessor accessor(path);
    int present = 0;
    for (int process = 0; process < 2; ++process) {
        // A lost key reads as -1, which equals no `i`, so only keys that hold their own number are
        // counted. The full count is 2 * 200 = 400.
        for (int i = 0; i < kKeysEach; ++i)
            present += accessor.ReadInteger(
                           "shared", "p" + std::to_string(process) + "k" + std::to_string(i), -1)
                       == i;
    }
    EXPECT_EQ(present, 2 * kKeysEach);
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"test.ini"});
}

// A writer that froze while it held the lock must not stall every later write for good: the
// wait ends after about ten seconds with the error of any refused write.
TEST(IniFailure, StoppedLockHolderEndsTheWaitWithAWriteError)
{
    TempDir dir;
    const std::string path = dir / "test.ini";
    WriteWholeFile(path, "[s]\nk=old\n");
    // Another process takes the lock for this folder and is stopped while it holds it. The test
    // makes sense only if it really got the lock, hence the assertion.
    testsupport::StoppedLockHolder holder(dir.Path().string());
    ASSERT_TRUE(holder.Holding());

    ini::IniAccessor accessor(path);
    accessor.WriteString("s", "k", "new");
    // The clock starts after the write has been prepared, so the time measured is that of the
    // commit.
    const auto start = std::chrono::steady_clock::now();
    try {
        accessor.Commit();
        // Something outside this test (a stray signal to a reused process id) may have ended
        // the holder; say so rather than blame the wait.
        ADD_FAILURE() << "commit did not fail while the lock was held; the holder "
                      << (holder.Ended() ? "had ended" : "was still there");
    } catch (const ini::WriteError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the commit waited for the lock instead of giving up at once, with
    // a second of slack. The upper bound leaves room for a loaded machine.
    EXPECT_GE(waited, std::chrono::seconds(9));
    EXPECT_LE(waited, std::chrono::seconds(20));
    EXPECT_EQ(ReadWholeFile(path), "[s]\nk=old\n");

    holder.End();
    // With the holder gone the same write goes through.
    ini::IniAccessor again(path);
    again.WriteString("s", "k", "new");
    again.Commit();
    EXPECT_EQ(ReadWholeFile(path), "[s]\nk=new\n");
}

// Access control lists and other extended attributes belong to the file, not to its content,
// so the replacement that every write makes must carry them over, as it does the mode.
TEST(IniFailure, ExtendedAttributesSurviveAWrite)
{
    TempDir dir;
    const std::string path = dir / "test.ini";
    WriteWholeFile(path, "[s]\nk=old\n");
    const std::string label = "kept across writes";
    // Not every file system takes user attributes, and without this one the test has nothing
    // certain to check.
    if (setxattr(path.c_str(), "user.lanscout.test", label.data(), label.size(), 0) != 0)
        GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
    // An access control list that also lets the user "nobody" read, in the kernel's format:
    // a version, then tag, permissions and id of each entry.
    const std::vector<std::uint32_t> acl = {2,          0x00060001, 0xffffffff, 0x00040002,
                                            65534,      0x00040004, 0xffffffff, 0x00040010,
                                            0xffffffff, 0x00040020, 0xffffffff};
    const std::size_t aclBytes = acl.size() * sizeof acl[0];
    // The list is optional: where the file system refuses it, the test still checks the plain
    // attribute.
    const bool haveAcl =
        setxattr(path.c_str(), "system.posix_acl_access", acl.data(), aclBytes, 0) == 0;

    ini::IniAccessor accessor(path);
    accessor.WriteString("s", "k", "new");
    accessor.Commit();

    ASSERT_EQ(ReadWholeFile(path), "[s]\nk=new\n");
    char value[64] = {};
    const ssize_t length = getxattr(path.c_str(), "user.lanscout.test", value, sizeof value);
    // getxattr returns -1 when the attribute is gone. That becomes an empty string here, which
    // differs from the label, instead of a huge length.
    EXPECT_EQ(std::string(value, length > 0 ? static_cast<std::size_t>(length) : 0), label);
    if (haveAcl) {
        // One element more than was written, so that a slightly longer list is reported with its
        // own length. The expected length is 11 * 4 = 44 bytes, and a missing list gives -1.
        std::vector<std::uint32_t> kept(acl.size() + 1);
        EXPECT_EQ(getxattr(path.c_str(), "system.posix_acl_access", kept.data(),
                           kept.size() * sizeof kept[0]),
                  static_cast<ssize_t>(aclBytes))
            << "the access control list was lost";
    }
}

} // namespace
