/*
 * Tests what happens after an update is downloaded: the size, version and digest checks on the
 * saved file, and the one older copy kept beside it. The fixture serves a body from a local HTTP
 * server, writes a PAD text that points to it, and passes one shared record through ReadPadInfo,
 * DownloadUpdate and CheckSavedUpdate, in that order. Each step leaves in the record what the next
 * one reads, so skipping one means filling the fields by hand. The plain tests call the byte
 * count, version and digest functions directly, without a server.
 */
#include "freshen/core/download_checks.h"
#include "freshen/core/file_digest.h"
#include "freshen/core/pad_reader.h"
#include "freshen/core/private_temp_folder.h"
#include "freshen/core/transfers.h"
#include "freshen/core/version_compare.h"
#include "tests/common/platform/version_fixtures.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_world.h"
#include "tests/support/unprivileged_rerun.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using freshen::TIniRec;
using freshen::UpdateSaveResult;
using testsupport::HttpServer;

using testsupport::SortedEntries;

std::string Bytes(const testfixtures::Fixture& fixture)
{
    return std::string(fixture.bytes.begin(), fixture.bytes.end());
}

// The start of a ZIP archive: a local file header, and nothing a version reader knows.
std::string ZipArchive()
{
    // The explicit length 10 is needed because the literal holds zero bytes. Without it the string
    // would end before the first of them, after five bytes.
    std::string zip("PK\x03\x04\x14\x00\x00\x00\x00\x00", 10);
    // The 20 zero bytes bring the header to 30 bytes, the fixed part of a local file header,
    // before the name and the content follow.
    zip += std::string(20, '\0') + "readme.txt" + "hello";
    // An end-of-central-directory record without a comment takes 22 bytes: the 4 of its signature
    // and 18 more.
    zip += std::string("PK\x05\x06", 4) + std::string(18, '\0');
    return zip;
}

// Holds everything for one download. Members are built in the order of declaration and destroyed
// in reverse, so that order matters here.
class DownloadChecks : public testing::Test
{
protected:
    DownloadChecks()
    {
        m_rec.TempFolder = m_temp.Path();
        m_limits.update = {.connectTime = 5s, .stallTime = 2s, .totalTime = 0s, .maxBytes = 0};
        // The lambda reads m_chosenFolder when it is called, not when it is set up, so a test may
        // still change the folder before it calls Save.
        m_hooks.browseForFolder = [this](const std::string&) { return m_chosenFolder; };
    }

    // The PAD file announces `version` and `size` (the element left out when empty) for a
    // download that the server answers with `body`; the update is saved into the chosen
    // folder as `name`.
    UpdateSaveResult Save(const std::string& name, const std::string& body,
                          const std::string& version, const std::string& size,
                          bool announceLength = true)
    {
        // Tests call this again with the same name, so each call has to replace the answer served
        // for that path before.
        m_server.Serve("/files/" + name, 200, body, announceLength);
        m_rec.PadText = "<XML_DIZ_INFO><Program_Info><Program_Version>" + version
                        + "</Program_Version><File_Info>"
                        + (size.empty() ? "" : "<File_Size_Bytes>" + size + "</File_Size_Bytes>")
                        + "</File_Info></Program_Info><Web_Info><Download_URLs>"
                          "<Primary_Download_URL>"
                        + m_server.Url("/files/" + name)
                        + "</Primary_Download_URL></Download_URLs></Web_Info></XML_DIZ_INFO>";
        freshen::PadDetails details;
        // This fills the record with the download address, and DownloadUpdate has no other source
        // for it. EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(freshen::ReadPadInfo(m_rec, details));
        return freshen::DownloadUpdate(m_rec, m_hooks, m_limits);
    }

    // Keeps requests to the local server away from a proxy set in the environment. As the first
    // member it is in force before the server starts and until after it is gone.
    testsupport::ScopedEnv m_noProxy{"no_proxy", "127.0.0.1"};
    testsupport::TempWorld m_world;
    freshen::PrivateTempFolder m_temp;
    HttpServer m_server;
    TIniRec m_rec;
    freshen::TransferLimits m_limits;
    freshen::TransferHooks m_hooks;
    testsupport::TempDir m_saveDir;
    // The initialiser reads m_saveDir, so this member must stay below it.
    std::string m_chosenFolder = m_saveDir.Path().string();
};

TEST(ByteCount, DigitsWithGroupMarksOnly)
{
    struct Case
    {
        const char* text;
        std::optional<std::uint64_t> count;
    };
    // A comma, dot, blank or apostrophe between digits is dropped, so "266,752" gives 266752. The
    // limit is stricter than 64 bits: the longer row of nines would still fit but is refused. Zero
    // is no count either, so a PAD file that says 0 announces no size.
    const Case cases[] = {
        {"217749", 217749},
        {"266,752", 266752},
        {"1.234.567", 1234567},
        {"1 234 567", 1234567},
        {"1'234'567", 1234567},
        {"999999999999999999", 999999999999999999ULL},
        {"9999999999999999999", std::nullopt},
        {"@WOOFYEXEFILESIZE@", std::nullopt},
        {"4.5 MB", std::nullopt},
        {"-300", std::nullopt},
        {"0", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(freshen::ReadByteCount(c.text), c.count) << c.text;
}

TEST(ByteCount, PublishedPadFiles)
{
    const std::string folder = LANSCOUT_PAD_SAMPLES;
    // The path is fixed at build time, so a machine without the samples skips the test instead of
    // failing it.
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "the PAD samples folder was not found when the build was configured";
    struct Case
    {
        const char* file;
        std::optional<std::uint64_t> size;
    };
    const Case cases[] = {
        {"01-white_dune-minimal-no-decl-no-padversion.xml", std::nullopt},
        {"03-dumphex-pad110-windows1252-attrs.xml", 32712},
        {"04-cmdlinehere-pad115-windows1252-crlf.xml", 266752},
        {"10-woofy-pad301-template-placeholders-crlf.xml", std::nullopt},
        // Its closing tag lacks the "<", so the element has no end.
        {"11-woofy-pad301-malformed-crlf.xml", std::nullopt},
        {"21-getxbook-pad311-empty-date-size.xml", std::nullopt},
        {"25-finalcrypt-pad40-signature-malformed.xml", 72613888},
    };
    for (const Case& c : cases) {
        TIniRec rec;
        rec.PadText = freshen::ReadTextFile(folder + "/" + c.file);
        freshen::PadDetails details;
        // Only the side effect on rec.FileSizeBytes matters here. Whether the PAD file is complete
        // is left to the tests of the reader.
        freshen::ReadPadInfo(rec, details);
        EXPECT_EQ(rec.FileSizeBytes, c.size) << c.file;
    }
}

TEST(FileVersionAgainstPad, JudgedByThePublishedTokens)
{
    struct Case
    {
        const char* file;
        const char* pad;
        const char* warning;
    };
    const Case cases[] = {
        {"1.2.0.0", "1.2", ""},
        {"2.4.5.0", "2.4.5.0", ""},
        {"1.10.0.0", "1.10", ""},
        {"0.0.0.0", "1.0", ""},
        {"1.0.0.0", "1.0.1",
         "The downloaded file reports version 1.0.0.0; the PAD file announced 1.0.1."},
        {"1.0.2.0", "1.0.1",
         "The downloaded file reports version 1.0.2.0; the PAD file announced 1.0.1."},
        {"4.0.0.0", "4.0.0 Beta 3",
         "The downloaded file reports version 4.0.0.0; the PAD file announced 4.0.0 Beta 3."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(freshen::VersionWarning(c.file, c.pad), c.warning) << c.file << " " << c.pad;
    // Parts compare as numbers: 9 is less than 10, so 1.9 is older, although it sorts after 1.10
    // as text. The result describes the first argument.
    EXPECT_EQ(freshen::CompareWithPublished("1.9", "1.10"), freshen::VersionOrder::Older);
}

TEST_F(DownloadChecks, SizeAgainstTheAnnouncedSize)
{
    // 300 * 1024 + 5 is 307205 bytes. That is no whole number of kilobytes, so a comparison in
    // rounded units would not give the expected lines.
    const std::string body = HttpServer::GeneratedBody(300 * 1024 + 5);
    struct Case
    {
        const char* name;
        std::string announced;
        std::string served;
        // When false, the server leaves out the Content-Length header.
        bool announceLength;
        std::string line;
        bool differs;
    };
    const Case cases[] = {
        {"exact size", "307,205", body, true,
         "The downloaded file has 307205 bytes, the size that the PAD file announced.", false},
        {"rounded size", "300000", body, true,
         "The downloaded file has 307205 bytes; the PAD file announced 300000 bytes.", true},
        // Without a Content-Length the transfer ends when the server closes, so it looks
        // complete; only the announced size tells.
        {"shorter, no length sent", "307205", body.substr(0, 1000), false,
         "The downloaded file has 1000 bytes; the PAD file announced 307205 bytes.", true},
        {"no size announced", "", body, true, "", false},
    };
    for (const Case& c : cases) {
        // ASSERT stops the test here, since the checks below would otherwise judge the file that
        // an earlier row saved under the same name.
        ASSERT_EQ(Save("tool.zip", c.served, "2.0", c.announced, c.announceLength),
                  UpdateSaveResult::usSaved)
            << c.name;
        // The check takes the folder, the file name and the announced size from the record alone,
        // so it must follow the Save it is meant to judge.
        const freshen::DownloadChecks checks = freshen::CheckSavedUpdate(m_rec);
        EXPECT_EQ(checks.sizeLine, c.line) << c.name;
        EXPECT_EQ(checks.sizeDiffers, c.differs) << c.name;
        EXPECT_EQ(checks.sha256, testsupport::Sha256Sum(m_saveDir / "tool.zip")) << c.name;
        // SHA-256 gives 32 bytes, written as two hex digits each.
        EXPECT_EQ(checks.sha256.size(), 64U) << c.name;
        EXPECT_EQ(checks.readError, "") << c.name;
    }
}

TEST_F(DownloadChecks, VersionOfTheDownloadedFile)
{
    struct Case
    {
        const char* name;
        std::string file;
        std::string body;
        std::string padVersion;
        std::string warning;
    };
    // The ZIP row announces 9.9 and still expects no warning, because a file without a readable
    // version cannot contradict the PAD file.
    std::vector<Case> cases = {
        {"PE older than announced", "setup.exe",
         Bytes(testfixtures::BuildPe({.fileVersion = {2, 5, 0, 7}})), "2.6",
         "The downloaded file reports version 2.5.0.7; the PAD file announced 2.6."},
        {"PE newer than announced", "setup.exe",
         Bytes(testfixtures::BuildPe({.fileVersion = {2, 7, 0, 0}})), "2.6",
         "The downloaded file reports version 2.7.0.0; the PAD file announced 2.6."},
        {"ZIP is not judged", "tool.zip", ZipArchive(), "9.9", ""},
    };
#ifdef FRESHEN_BINARY
    // The built program carries the project's version in its package note.
    cases.push_back({"ELF of the announced version", "freshen",
                     testsupport::ReadWholeFile(FRESHEN_BINARY), LANSCOUT_VERSION, ""});
    // So the case above was judged, not passed over for want of a version.
    cases.push_back(
        {"ELF of another version", "freshen", testsupport::ReadWholeFile(FRESHEN_BINARY), "0.9",
         "The downloaded file reports version " LANSCOUT_VERSION "; the PAD file announced 0.9."});
#endif
    for (const Case& c : cases) {
        // The empty size leaves the size element out of the PAD text, so these rows depend on the
        // version only.
        ASSERT_EQ(Save(c.file, c.body, c.padVersion, ""), UpdateSaveResult::usSaved) << c.name;
        const freshen::DownloadChecks checks = freshen::CheckSavedUpdate(m_rec);
        EXPECT_EQ(checks.versionWarning, c.warning) << c.name;
        EXPECT_EQ(checks.sha256, testsupport::Sha256Sum(m_saveDir / c.file)) << c.name;
    }
}

TEST_F(DownloadChecks, ReplacedFileIsKeptOneGenerationBack)
{
    // The older copy gets its name by adding ".previous" to the whole file name, extension
    // included.
    const std::string saved = m_saveDir / "tool.zip";
    const std::string previous = m_saveDir / "tool.zip.previous";

    // The first save into an empty folder keeps nothing.
    ASSERT_EQ(Save("tool.zip", "release 1", "1", ""), UpdateSaveResult::usSaved);
    EXPECT_EQ(m_rec.PreviousFileName, "");
    EXPECT_EQ(freshen::CheckSavedUpdate(m_rec).previousLine, "");

    ASSERT_EQ(Save("tool.zip", "release 2", "2", ""), UpdateSaveResult::usSaved);
    // The record carries only the name, without the folder, and the line shown to the user is
    // built from it.
    EXPECT_EQ(m_rec.PreviousFileName, "tool.zip.previous");
    EXPECT_EQ(freshen::CheckSavedUpdate(m_rec).previousLine,
              "The file that was there before is kept as tool.zip.previous.");
    EXPECT_EQ(testsupport::ReadWholeFile(saved), "release 2");
    EXPECT_EQ(testsupport::ReadWholeFile(previous), "release 1");

    // The next run replaces the older ".previous": one generation only.
    ASSERT_EQ(Save("tool.zip", "release 3", "3", ""), UpdateSaveResult::usSaved);
    EXPECT_EQ(testsupport::ReadWholeFile(saved), "release 3");
    EXPECT_EQ(testsupport::ReadWholeFile(previous), "release 2");
    // The exact listing also proves that no partial or temporary file stays behind in the user's
    // folder.
    EXPECT_EQ(SortedEntries(m_saveDir.Path().string()),
              (std::vector<std::string>{"tool.zip", "tool.zip.previous"}));
}

TEST_F(DownloadChecks, FailedRenameKeepsTheOldFileWhereItWas)
{
    const std::string saved = m_saveDir / "tool.zip";
    testsupport::WriteWholeFile(saved, "old release");
    // A folder in the place of ".previous" cannot be replaced by a file.
    std::filesystem::create_directories(m_saveDir / "tool.zip.previous/inside");
    // The download itself can succeed here; it is the step of setting the old file aside that
    // fails. The new release must then not overwrite the only copy of the old one.
    EXPECT_EQ(Save("tool.zip", "new release", "2", ""), UpdateSaveResult::usCopyFailed);
    EXPECT_EQ(testsupport::ReadWholeFile(saved), "old release");
    EXPECT_TRUE(std::filesystem::is_directory(m_saveDir / "tool.zip.previous/inside"));
    EXPECT_EQ(m_rec.PreviousFileName, "");
    EXPECT_EQ(SortedEntries(m_saveDir.Path().string()),
              (std::vector<std::string>{"tool.zip", "tool.zip.previous"}));
}

TEST_F(DownloadChecks, ReadOnlyFolderKeepsEverything)
{
    // Permission bits do not stop root, so the chmod below would prove nothing in a privileged
    // run.
    if (!testsupport::RunsWithFilePermissions())
        return;
    const std::string saved = m_saveDir / "tool.zip";
    testsupport::WriteWholeFile(saved, "old release");
    testsupport::WriteWholeFile(m_saveDir / "tool.zip.previous", "older release");
    // Without write permission on the folder, entries cannot be created, renamed or removed, even
    // though the files in it stay writable.
    chmod(m_saveDir.Path().c_str(), 0555);
    const UpdateSaveResult result = Save("tool.zip", "new release", "2", "");
    // Restored before any result is checked, so that the temporary folder can be emptied at the
    // end whatever the outcome.
    chmod(m_saveDir.Path().c_str(), 0755);
    EXPECT_EQ(result, UpdateSaveResult::usCopyFailed);
    EXPECT_EQ(testsupport::ReadWholeFile(saved), "old release");
    EXPECT_EQ(testsupport::ReadWholeFile(m_saveDir / "tool.zip.previous"), "older release");
    EXPECT_EQ(SortedEntries(m_saveDir.Path().string()),
              (std::vector<std::string>{"tool.zip", "tool.zip.previous"}));
}

TEST_F(DownloadChecks, SavedFileThatCannotBeReadBack)
{
    // No Save runs in this test, so the fields that CheckSavedUpdate reads are set by hand.
    m_rec.SaveFolder = m_saveDir.Path().string();
    m_rec.UpdateFileName = "tool.zip";
    m_rec.FileSizeBytes = 100;
    // A plain open of a FIFO for reading waits until a writer appears, so the check has to refuse
    // it by its type or the test would hang.
    mkfifo((m_saveDir / "tool.zip").c_str(), 0600);
    const freshen::DownloadChecks checks = freshen::CheckSavedUpdate(m_rec);
    EXPECT_EQ(checks.readError,
              "The saved file could not be read back to check it: Not a regular file.");
    EXPECT_EQ(checks.sha256, "");
    // 100 bytes were announced, but without a readable file there is no size to compare, so no
    // mismatch is claimed.
    EXPECT_EQ(checks.sizeLine, "");
}

TEST(FileDigest, KnownValues)
{
    const testsupport::TempDir dir;
    struct Case
    {
        std::string content;
        const char* sha256;
    };
    // The other tests compare with what Sha256Sum answers; these fixed values tie the digest to
    // the standard itself.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    for (const Case& c : cases) {
        testsupport::WriteWholeFile(dir / "file", c.content);
        std::string error;
        const auto digest = freshen::DigestFile(dir / "file", error);
        // Stops before the empty optional would be dereferenced below.
        ASSERT_TRUE(digest) << error;
        EXPECT_EQ(digest->sha256, c.sha256);
        EXPECT_EQ(digest->size, c.content.size());
    }
    std::string error;
    // A failure gives an empty result and puts the system's own text into the error argument.
    EXPECT_FALSE(freshen::DigestFile(dir / "missing", error));
    EXPECT_EQ(error, "No such file or directory");
}

} // namespace
