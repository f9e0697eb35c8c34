// The freshen program reads a version file and INI files by the names it is given; a FIFO
// under such a name must read as an empty file at once, never wait for a writer.

#include "tests/support/temp_world.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

#ifdef FRESHEN_BINARY
TEST(SpecialFiles, FreshenReadsAFifoAsNothingWithoutBlocking)
{
    testsupport::TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A copy of the program, so that the INI file beside it can be a FIFO too.
    const std::string program = dir / "freshen";
    std::filesystem::copy_file(FRESHEN_BINARY, program);
    ASSERT_EQ(mkfifo((dir / "freshen.ini").c_str(), 0600), 0);
    // Without a name or a PAD address freshen ends after reading its configuration; `timeout`
    // ends a run that hangs instead, with the exit code of a SIGKILL.
    for (const std::string& argument : {"-v=" + fifo, "-f:" + fifo, std::string("-f:fifo"),
                                        std::string("-v=fifo"), std::string()}) {
        const std::string command =
            "cd '" + dir.Path().string() + "' && timeout -s KILL 30 '" + program + "' "
            + (argument.empty() ? "" : "'" + argument + "'") + " </dev/null >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << argument;
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << "'" << argument << "'" << (WEXITSTATUS(status) == 137 ? ": hung" : "");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}
#endif

} // namespace
