/*
 * Puts three ways of opening a scratch file through the same two tests, with the function under
 * test carried as a pointer in the test parameter. Each test makes its own temporary folder and
 * hands the opener a model path inside it. The results are judged through the open streams and
 * through a listing of the folder, since the scratch files have no path to look at.
 */
#include "common/net/scratch_file.h"
#include "tests/support/temp_world.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

namespace {

struct OpenCase
{
    const char* name;
    net::FilePointer (*open)(const std::string&);
};

// Names the case in test listings, which would otherwise show its bytes.
void PrintTo(const OpenCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class ScratchFile : public testing::TestWithParam<OpenCase>
{
};

// Two scratch files beside a file that already has the model's name: each is written on its
// own, nothing new shows in the folder, and the file of that name stays as it was.
TEST_P(ScratchFile, IsPrivateAndNamelessBesideAFileOfTheSameName)
{
    const testsupport::TempDir folder;
    const std::string model = folder / "lsc.tmp";
    testsupport::WriteWholeFile(model, "someone else's");
    net::FilePointer first = GetParam().open(model);
    // Only the unnamed way may be skipped. A null from the other two openers goes on to the
    // assertion and fails the test.
    if (!first && GetParam().open == net::OpenUnnamedFile)
        GTEST_SKIP() << "this file system makes no file without a name";
    ASSERT_TRUE(first);
    net::FilePointer second = GetParam().open(model);
    ASSERT_TRUE(second);

    ASSERT_EQ(std::fputs("first", first.get()), 1);
    ASSERT_EQ(std::fputs("second!", second.get()), 1);
    // Bytes still in the stdio buffer do not count in st_size, so both streams are flushed before
    // fstat. The texts differ in length, 5 and 7 bytes, so two streams on one shared file would
    // show.
    ASSERT_EQ(std::fflush(first.get()), 0);
    ASSERT_EQ(std::fflush(second.get()), 0);
    struct stat firstStat
    {
    };
    struct stat secondStat
    {
    };
    ASSERT_EQ(fstat(fileno(first.get()), &firstStat), 0);
    ASSERT_EQ(fstat(fileno(second.get()), &secondStat), 0);
    EXPECT_EQ(firstStat.st_size, 5);
    EXPECT_EQ(secondStat.st_size, 7);
    // A link count of zero means that no folder entry leads to the file.
    EXPECT_EQ(firstStat.st_nlink, 0U);
    EXPECT_EQ(firstStat.st_mode & 0777, 0600U);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"lsc.tmp"});
    EXPECT_EQ(testsupport::ReadWholeFile(model), "someone else's");
}

TEST_P(ScratchFile, MissingFolderGivesNone)
{
    const testsupport::TempDir folder;
    EXPECT_FALSE(GetParam().open(folder / "absent/lsc.tmp"));
}

INSTANTIATE_TEST_SUITE_P(BothWays, ScratchFile,
                         testing::Values(OpenCase{"Unnamed", net::OpenUnnamedFile},
                                         OpenCase{"Unlinked", net::OpenUnlinkedFile},
                                         OpenCase{"Either", net::OpenScratchFile}),
                         [](const testing::TestParamInfo<OpenCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
